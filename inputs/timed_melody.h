#pragma once

// A melody as a file holds it, before its letters are told: its notes and
// words in ticks, and its bars where the file shows them. The readers of
// the melody formats make it; the letters are found in it by one piece of
// code for every format (inputs/melody_letters.h).

#include "channels/failure_kinds.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct TimedNote {
  // The tick where the note starts to sound and the one where it stops.
  std::uint64_t start;
  std::uint64_t end;
  // Its pitch as a MIDI key number: 60 for c', 62 for d'.
  int key;
};

// A character that passed through: a lyric of a MIDI file, a score's
// <words>.
struct TimedWords {
  std::uint64_t at;
  std::string text;
};

struct TimedMelody {
  // The ticks of a quarter note.
  std::uint64_t quarter = 480;
  // The ticks of a second in a recording, which counts its time in
  // samples; 0 in a file that counts it in notes.
  std::uint64_t ticksASecond = 0;
  // The first tick of each bar, ascending, the first at 0; none where the
  // file shows no bars (a MIDI file without a time signature).
  std::vector<std::uint64_t> barStarts;
  // The end of the last bar, or of the melody's last event.
  std::uint64_t end = 0;
  // In the order of their start; where several start at once, all of them.
  std::vector<TimedNote> notes;
  std::vector<TimedWords> words;
  // Whether a note's end is where its written value ends, as in a score;
  // in a recording of it (a MIDI file) a note may sound shorter or longer
  // than its value, which its bar or the next note's start tells.
  bool endsAreValues = false;
};

// A file that is no melody of its format, or one past a limit: the one line
// that says why, without the file's name ("the MIDI file ends inside a
// track").
class MelodyFileRefused : public std::runtime_error {
public:
  explicit MelodyFileRefused(Failure failure);
  const Failure& Reason() const { return failure_; }

private:
  Failure failure_;
};

// The largest melody file that is read, and the largest score that a
// compressed one may inflate to.
inline constexpr std::size_t MostMelodyFileBytes = std::size_t{16} * 1024 * 1024;
// A recording is larger for the same melody: some 23 minutes of 48 kHz
// stereo.
inline constexpr std::size_t MostRecordingBytes = std::size_t{256} * 1024 * 1024;
