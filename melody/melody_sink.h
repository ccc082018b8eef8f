#pragma once

// The notes as music, as every melody output receives them from the melody
// front-end (melody/melody_front_end.h), which applies the bar rules once:
// Note and Words calls in each bar (each note with its beam and stem), a
// Rest in every bar that holds no note,
// each bar closed by BarLine, a LineBreak between two bars where the text
// breaks its line, then End once. A melody has at least one bar.

#include <array>
#include <string_view>

// Where a note stands in a beam: an eighth beamed with the eighths next to
// it, from the first of the group to the last, or none.
enum class Beam { None, Begin, Continue, End };

// A note of the melody: its pitch as a step of the scale, 0 for d' up to 9
// for f'', and its length, a half note or an eighth; as the melody
// front-end hands it on, its place in a beam and the way of its stem.
struct MelodyNote {
  int degree;
  bool half;
  Beam beam = Beam::None;
  bool stemDown = false;
};

// The MIDI key of each step of the scale: D4 (62) up to F5 (77).
inline constexpr std::array<int, 10> MidiKeyOfDegree{62, 64, 65, 67, 69, 71, 72, 74, 76, 77};

class MelodySink {
public:
  virtual ~MelodySink() = default;

  virtual void Note(MelodyNote note) = 0;
  // A character that passed through, as its UTF-8 bytes (or the one byte
  // it was in the input): words above the staff in the current bar.
  virtual void Words(std::string_view text) = 0;
  // The half rest of a bar that holds no note, just before its BarLine.
  virtual void Rest() = 0;
  virtual void BarLine() = 0;
  // A line break of the text, after a bar line and before the next bar:
  // where a score shows lines, the next bar starts a new one.
  virtual void LineBreak() = 0;
  // The final double bar; the output is complete once this returns.
  virtual void End() = 0;
};
