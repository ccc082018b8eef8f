#pragma once

// The letters of a melody, one bar each, as the melody outputs write them:
// a bar of notes is a letter, its notes its signs, a bar of words the
// character that passed through, and a bar of neither a "/" more (a word's
// end or a sentence mark).
//
// A note is a dot or a dash by its value against the other notes of the
// melody, not by its ticks, so that any tempo, division or quantisation
// reads alike: the values fall into a short and a long group where the
// long ones are at least twice the short ones; where they do not, every
// note has one length, and its value against the quarter note decides. In
// a file without bars the letters are found by the breath after each
// letter's last note, which sounds for half its value where the others
// sound for most of theirs.

#include "inputs/timed_melody.h"

#include <string>
#include <vector>

struct ReadBar {
  // "." and "-", one a note.
  std::string signs;
  // The MIDI key of each note.
  std::vector<int> keys;
  std::string words;
  // Its first tick.
  std::uint64_t start = 0;
};

// The bars of the melody; a bar of more than 9 notes, a word of more than
// 48 letters and a melody whose letters cannot be told are refused
// (MelodyFileRefused, the line naming the bar).
std::vector<ReadBar> LettersOf(TimedMelody melody);

// The Morse of the bars as the decoder reads it: each letter's signs and a
// "/", each bar of words its character and a "/" (as the key has it), each
// empty bar one "/".
std::string SlashMorseOf(const std::vector<ReadBar>& bars);

// Where a bar is, as a failure line names it: "bar 12", or in a recording
// the time of its start, "0:42.5".
FailurePlace PlaceOfBar(std::size_t bar, std::uint64_t start, std::uint64_t ticksASecond);

// A MIDI key as a score names it: "D4", "F#5".
std::string KeyName(int key);
