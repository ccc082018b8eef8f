#pragma once

// What the fuzz targets of the melody files' readers check of every read:
// the timed melody keeps its order, its letters are Morse that the decoder
// reads, and a refusal is one short line.

#include "inputs/timed_melody.h"

#include <string_view>

// Notes by their start, each ending no sooner than it starts, with a MIDI
// key; bars ascending from 0; words by their time, none empty; nothing
// starting after the end; a quarter of at least one tick.
void CheckTimedMelody(const TimedMelody& melody);
// One line that starts in lower case, without the file's bytes past a
// short name.
void CheckRefusalLine(std::string_view line);
// The letters found in the melody, as the program finds them in a file of
// its format (a score's notes end with their values): each bar a letter of
// at most 9 signs, words or nothing, each ended by its "/"; or a refusal of
// one line, which is thrown on.
void CheckLettersOf(TimedMelody melody, bool endsAreValues);
// Two reads of the same bytes give the same melody.
void RequireSameMelody(const TimedMelody& first, const TimedMelody& second);
