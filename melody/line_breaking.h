#pragma once

// Which bars share a system: whole bars while they fit on the line with the
// final bar's room, a line of the text starting a system of its own. A
// system broken for want of room is justified, the last of a paragraph set
// at its natural width. No system of a paragraph holds rests alone when the
// paragraph has notes: the rests that end it join the system before where
// they fit, and otherwise take that system's last bar of notes along.

#include "melody/system_layout.h"

#include <functional>
#include <optional>
#include <vector>

namespace engraving {

struct EngravedLine {
  std::vector<EngravedBar> bars;
  bool justified = false;
};

class LineBreaker {
public:
  // `take` receives each line once its bars are known for good.
  explicit LineBreaker(std::function<void(EngravedLine)> take) : take_(std::move(take)) {}

  void Add(EngravedBar bar);
  // A line break of the text.
  void EndParagraph();
  // The end of the melody: its last bar takes the final double bar.
  void EndMelody();

private:
  struct Line {
    EngravedLine line;
    // Its natural widths, its clef included.
    BarWidths widths;
  };

  static bool Fits(const BarWidths& line, const BarWidths& more);
  static void Append(Line& line, EngravedBar bar);
  // The rests that end the paragraph join the held line, or take its last
  // bar of notes along, where either fits; only the melody's last line
  // needs the room of the final double bar.
  void KeepRestsWithNotes(bool last);
  void EndParagraph(bool last);
  void HandOn(Line& line);

  std::function<void(EngravedLine)> take_;
  // The last line of the paragraph broken for want of room, held until it
  // is known whether the rests at the paragraph's end need it.
  std::optional<Line> held_;
  Line open_;
};

} // namespace engraving
