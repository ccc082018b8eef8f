#pragma once

// The heading of the first page: the title centred, on one line at its
// size where it fits between the margins, otherwise on two broken at a
// blank, and only then smaller, down to two thirds of its size; then the
// tempo mark at the left margin, a quarter note as tall as a capital and a
// half of the text beside it, and "= N". Nothing of it passes the margins.

#include "melody/score_heading.h"
#include "melody/system_layout.h"

#include <string>
#include <vector>

namespace engraving {

// The title's lines at their size, each as wide as the margins allow.
struct TitleLines {
  std::vector<std::u32string> lines;
  double capHeight = 0;
};
TitleLines SetTitle(std::u32string title);

struct SetHeading {
  // From the top of the page.
  SetLine marks;
  // How far down the page the heading reaches.
  double bottom = 0;
};
SetHeading SetTheHeading(const ScoreHeading& heading);

} // namespace engraving
