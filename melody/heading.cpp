#include "melody/heading.h"

#include "melody/glyph_shapes.h"
#include "melody/page.h"
#include "melody/text_font.h"
#include "melody/xml_text.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace engraving {

namespace {

// The capitals of the title at its size, and the least share of that size
// that a long title is made.
constexpr double TitleHeight = 5;
constexpr double SmallestTitleShare = 2.0 / 3;
// A title that even so needs more lines is cut after these, with an
// ellipsis: the file's own title keeps it whole.
constexpr std::size_t MostTitleLines = 3;
// From the top margin to the first baseline, and from one baseline to the
// next, in capitals of the title: the marks above its capitals (Š, Ř, Ů)
// stay below the margin.
constexpr double TitleFirstBaseline = 1.3;
constexpr double TitleLineDistance = 1.6;
constexpr double TempoHeight = 2.5;
constexpr double TempoNoteHeight = 1.5 * TempoHeight;
constexpr double TempoBaselineBelowTitle = 5;
constexpr double TempoBaselineWithoutTitle = 10.5;
constexpr double TempoNoteGap = 0.8;
constexpr double HeadingBelowTempo = 1;

double WidthAt(std::u32string_view text, double capHeight) {
  return text_font::Width(text, text_font::SizeForCapHeight(capHeight));
}

bool FitsTheLine(std::u32string_view text, double capHeight) {
  return WidthAt(text, capHeight) <= LineWidth();
}

// The split at a blank that leaves the longer of the two lines shortest;
// none where the title has no blank.
std::vector<std::u32string> TwoLines(const std::u32string& title) {
  std::vector<std::u32string> best;
  double bestWidth = 0;
  for (std::size_t blank = title.find(U' '); blank != std::u32string::npos;
       blank = title.find(U' ', blank + 1)) {
    std::u32string first = title.substr(0, blank);
    std::u32string second = title.substr(blank + 1);
    const double width = std::max(WidthAt(first, TitleHeight), WidthAt(second, TitleHeight));
    if (best.empty() || width < bestWidth) {
      best = {std::move(first), std::move(second)};
      bestWidth = width;
    }
  }
  return best;
}

// Lines filled word by word; a word longer than a line is broken where it
// reaches the margin.
std::vector<std::u32string> Wrapped(std::u32string_view title, double capHeight) {
  std::vector<std::u32string> lines;
  std::u32string line;
  auto addWord = [&](std::u32string_view word) {
    std::u32string joined =
        line.empty() ? std::u32string(word) : line + U" " + std::u32string(word);
    if (FitsTheLine(joined, capHeight)) {
      line = std::move(joined);
      return;
    }
    if (!line.empty()) {
      lines.push_back(std::move(line));
    }
    line = word;
    while (!FitsTheLine(line, capHeight)) {
      std::size_t fits = 1;
      while (fits < line.size() &&
             FitsTheLine(std::u32string_view(line).substr(0, fits + 1), capHeight)) {
        ++fits;
      }
      lines.push_back(line.substr(0, fits));
      line.erase(0, fits);
    }
  };
  std::size_t start = 0;
  for (std::size_t blank = title.find(U' '); blank != std::u32string_view::npos;
       blank = title.find(U' ', start)) {
    addWord(title.substr(start, blank - start));
    start = blank + 1;
  }
  addWord(title.substr(start));
  if (!line.empty()) {
    lines.push_back(std::move(line));
  }
  return lines;
}

void CutWithEllipsis(std::u32string& line, double capHeight) {
  while (!line.empty() && !FitsTheLine(line + U"\u2026", capHeight)) {
    line.pop_back();
  }
  line += U"\u2026";
}

Mark TextMark(std::u32string text, Point origin, double capHeight) {
  Mark mark;
  mark.kind = MarkKind::Text;
  mark.origin = origin;
  mark.scale = text_font::SizeForCapHeight(capHeight);
  mark.text = std::move(text);
  return mark;
}

std::u32string Digits(std::uint64_t number) {
  std::u32string digits;
  do {
    digits.insert(digits.begin(), static_cast<char32_t>(U'0' + number % 10));
    number /= 10;
  } while (number != 0);
  return digits;
}

// A quarter note whose head sits on the baseline, its left edge at the
// margin, and "= N" after it.
void SetTempoMark(int tempo, double baseline, SetLine& marks) {
  const ShapeBounds bounds = BoundsOf(QuarterNoteShape());
  const double scale = TempoNoteHeight / (bounds.top - bounds.bottom);
  Mark note;
  note.shape = QuarterNoteShape();
  note.origin = {PictureMargin() - bounds.left * scale, baseline + bounds.bottom * scale};
  note.scale = scale;
  marks.push_back(note);
  marks.push_back(
      TextMark(U"= " + Digits(static_cast<std::uint64_t>(tempo)),
               {PictureMargin() + (bounds.right - bounds.left) * scale + TempoNoteGap, baseline},
               TempoHeight));
}

} // namespace

TitleLines SetTitle(std::u32string title) {
  // Where the width of a line is exactly the margins', rounding must not
  // take it past them.
  constexpr double Shrink = 1 - 1e-9;
  if (FitsTheLine(title, TitleHeight)) {
    return {{std::move(title)}, TitleHeight};
  }
  std::vector<std::u32string> two = TwoLines(title);
  if (two.empty()) {
    two = {title};
  }
  double widest = 0;
  for (const std::u32string& line : two) {
    widest = std::max(widest, WidthAt(line, TitleHeight));
  }
  const double capHeight = TitleHeight * LineWidth() / widest * Shrink;
  if (capHeight >= TitleHeight * SmallestTitleShare) {
    return {std::move(two), std::min(capHeight, TitleHeight)};
  }
  const double smallest = TitleHeight * SmallestTitleShare;
  std::vector<std::u32string> lines = Wrapped(title, smallest);
  if (lines.size() > MostTitleLines) {
    lines.resize(MostTitleLines);
    CutWithEllipsis(lines.back(), smallest);
  }
  return {std::move(lines), smallest};
}

SetHeading SetTheHeading(const ScoreHeading& heading) {
  SetHeading set;
  double tempoBaseline = PictureMargin() + TempoBaselineWithoutTitle;
  if (!heading.title.empty()) {
    const TitleLines title = SetTitle(CharactersOf(heading.title));
    double baseline = PictureMargin() + TitleFirstBaseline * title.capHeight;
    for (const std::u32string& line : title.lines) {
      const double width = WidthAt(line, title.capHeight);
      set.marks.push_back(
          TextMark(line, {(page::Pictures.width - width) / 2, baseline}, title.capHeight));
      baseline += TitleLineDistance * title.capHeight;
    }
    tempoBaseline = baseline - TitleLineDistance * title.capHeight + TempoBaselineBelowTitle;
  }
  SetTempoMark(heading.tempo, tempoBaseline, set.marks);
  set.bottom = tempoBaseline + HeadingBelowTempo;
  return set;
}

} // namespace engraving
