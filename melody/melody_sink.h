#pragma once

// The notes as music. The conversion hands every melody output the same
// stream of events as it writes the notes, so that no output reads the RTF
// back and every output shows the same melody.
//
// The stream of one run: Note and Words calls, each bar closed by BarLine
// (one for every "/" that the conversion writes), then End once. A bar that
// holds no note (the "/" that ends a word, the one a full stop leaves, a bar
// of words only) is a half rest in every output. A melody with no bar at all
// (an empty or blank text) is shown as one bar holding a half rest.

#include <string_view>

class MelodySink {
public:
  virtual ~MelodySink() = default;

  // A note letter of the font: one of "defgahklmn" for an eighth note, the
  // same letter in upper case for a half note.
  virtual void Note(char letter) = 0;
  // A character that passed through, as its UTF-8 bytes (or the one byte
  // it was in the input): words above the staff in the current bar.
  virtual void Words(std::string_view text) = 0;
  virtual void BarLine() = 0;
  // The final double bar; the output is complete once this returns.
  virtual void End() = 0;
};
