/*
 * Checks a melody that a reader returned and the letters found in it, and reports the first broken
 * rule through FailProperty, which does not return. CheckTimedMelody holds notes, bars and words
 * each against the melody's end and the entry before. Description writes a melody as text, both
 * for those failures and for RequireSameMelody, which compares nothing but that text.
 */
#include "fuzz/timed_melody_check.h"

#include "fuzz/property_check.h"
#include "inputs/melody_letters.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// The longest failure line of the readers: a prefix, a line number and a
// name of 40 bytes cut with "...".
constexpr std::size_t MostLineBytes = 160;

// A field has to be written here for RequireSameMelody to compare it.
std::string Description(const TimedMelody& melody) {
  std::string text =
      "quarter " + std::to_string(melody.quarter) + " end " + std::to_string(melody.end) + "\nbars";
  for (std::uint64_t start : melody.barStarts) {
    text += " " + std::to_string(start);
  }
  text += "\nnotes";
  for (const TimedNote& note : melody.notes) {
    text += " " + std::to_string(note.start) + "-" + std::to_string(note.end) + ":" +
            std::to_string(note.key);
  }
  text += "\nwords";
  for (const TimedWords& words : melody.words) {
    text += " " + std::to_string(words.at) + ":" + words.text;
  }
  return text;
}

} // namespace

void CheckTimedMelody(const TimedMelody& melody) {
  if (melody.quarter == 0) {
    FailProperty("a quarter lasts a tick or more", "1 or more", "0");
  }
  for (std::size_t k = 0; k < melody.notes.size(); ++k) {
    const TimedNote& note = melody.notes[k];
    if (note.end < note.start || note.key < 0 || note.key > 127 || note.start > melody.end) {
      FailProperty("a note ends after it starts, within the melody, with a MIDI key",
                   "note " + std::to_string(k), Description(melody));
    }
    // Equal starts pass: 0, 480, 480 is in order, while 480, 240 fails at note 1.
    if (k > 0 && note.start < melody.notes[k - 1].start) {
      FailProperty("the notes in the order of their start", "note " + std::to_string(k),
                   Description(melody));
    }
  }
  for (std::size_t k = 0; k < melody.barStarts.size(); ++k) {
    const std::uint64_t start = melody.barStarts[k];
    // An empty list passes, but a first bar at any tick other than 0 fails. The entry before is
    // read only for k above 0.
    if ((k == 0 && start != 0) || (k > 0 && start < melody.barStarts[k - 1]) ||
        start > melody.end) {
      FailProperty("the bars ascending from 0 within the melody", "bar " + std::to_string(k),
                   Description(melody));
    }
  }
  for (std::size_t k = 0; k < melody.words.size(); ++k) {
    const TimedWords& words = melody.words[k];
    if (words.text.empty() || words.at > melody.end ||
        (k > 0 && words.at < melody.words[k - 1].at)) {
      FailProperty("words in the order of their time, within the melody, never empty",
                   "words " + std::to_string(k), Description(melody));
    }
  }
}

void CheckRefusalLine(std::string_view line) {
  // The test for an empty line comes first, so that line[0] exists when it is read.
  if (line.empty() || line.size() > MostLineBytes || line[0] < 'a' || line[0] > 'z' ||
      line.find('\n') != std::string_view::npos || line.find('\r') != std::string_view::npos) {
    FailProperty("a refusal is one short line in lower case", "a line", line);
  }
}

void RequireSameMelody(const TimedMelody& first, const TimedMelody& second) {
  RequireEqual("two reads of the same bytes give the same melody", Description(first),
               Description(second));
}

// The melody is a copy, so setting its flag and moving it away leave the caller's own untouched.
void CheckLettersOf(TimedMelody melody, bool endsAreValues) {
  melody.endsAreValues = endsAreValues;
  const std::vector<ReadBar> bars = LettersOf(std::move(melody));
  const std::string morse = SlashMorseOf(bars);
  // A lower bound: three bars pass with three slashes or more and fail with two.
  if (std::count(morse.begin(), morse.end(), '/') < static_cast<std::ptrdiff_t>(bars.size())) {
    FailProperty("each bar ends with its \"/\"", std::to_string(bars.size()) + " bars", morse);
  }
  for (const ReadBar& bar : bars) {
    // Nine is the limit because the reference decoder stops at a token of ten. A bar without signs
    // passes if it has no keys either.
    if (bar.signs.size() > 9 || bar.signs.size() != bar.keys.size() ||
        bar.signs.find_first_not_of(".-") != std::string::npos) {
      FailProperty("a letter is at most 9 dots and dashes, a key each", "a letter", bar.signs);
    }
  }
}
