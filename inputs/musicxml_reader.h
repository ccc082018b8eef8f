#pragma once

// A partwise MusicXML score as a timed melody: the measures of its first
// part are the bars, and its notes of one voice, the first that a note of
// the part names (a note that names none is in voice 1), are the notes;
// the other voices move time but add no note, so that a second voice adds
// no letter. A tick is the smallest unit that holds every <divisions> of
// the part: where they change, all the times are counted in the least
// common multiple of the divisions seen. Chords are kept whole, each note
// of a chord starting with the chord's first; grace notes are left out; a
// note tied from the one before lengthens it; an unpitched note is a note
// of key 60, a cue note a rest. Each <words> of a direction is words at
// the time where the direction stands.

#include "inputs/timed_melody.h"

#include <string_view>

// The most ticks a quarter note that the divisions may come to.
inline constexpr std::uint64_t MostTicksAQuarter = std::uint64_t{1} << 20;
// The longest duration of one note, rest, backup or forward, in quarters.
inline constexpr std::uint64_t MostQuartersOfADuration = 1024;

// Throws MelodyFileRefused where the bytes are no such score, or one past
// the limits above or MostMelodyFileBytes.
TimedMelody ReadMusicXml(std::string_view bytes);
