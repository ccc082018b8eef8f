#include "melody/engraving.h"

#include "melody/glyph_shapes.h"
#include "melody/note_letter.h"

#include <algorithm>
#include <cmath>

using namespace engraving;

namespace {

// The staff glyphs of the font: a staff space of 100 units, the top line
// 500 units above the baseline.
constexpr double UnitsPerSpace = 100;
constexpr double TopLineUnits = 500;
constexpr double StaffScale = StaffHeight / 4 / UnitsPerSpace;
// The capitals of the font's letters are 620 units tall.
constexpr double WordsScale = WordsHeight / 620;
// The box for a character that the font lacks, in font units.
constexpr double BoxLeft = 60;
constexpr double BoxWidth = 400;
constexpr double BoxHeight = 620;
constexpr double BoxLine = 56;
constexpr char Clef = '+';
constexpr double LineWidth = PageWidth - 2 * Margin;

double StaffAdvance() { return ShapeAt(ShapeOfCharacter(Clef)).advance * StaffScale; }

double WordAdvance() { return ShapeAt(ShapeOfCharacter(' ')).advance * WordsScale; }

// The words that the width of a line can show above one bar; a bar's
// further words are left out.
std::size_t WordsPerBar() { return static_cast<std::size_t>(LineWidth / WordAdvance()); }

bool IsPrintableAscii(std::string_view text) {
  return text.size() == 1 && text[0] >= ' ' && text[0] <= '~';
}

} // namespace

Engraving::Engraving(DrawingDevice& device, bool pagedA4) : device_(device), pagedA4_(pagedA4) {}

std::size_t Engraving::GlyphsPerLine() {
  return static_cast<std::size_t>(std::floor(LineWidth / StaffAdvance()));
}

std::size_t Engraving::LinesPerPage() {
  return static_cast<std::size_t>(std::floor((A4Height - 2 * Margin) / StaffDistance));
}

std::size_t Engraving::GlyphsOf(const Bar& bar) {
  return std::max<std::size_t>(bar.notes.size(), 1) + 1;
}

void Engraving::Note(MelodyNote note) {
  // A bar longer than a whole line is the one place where a line breaks
  // inside a bar: holding it whole could take any amount of memory.
  const std::size_t clefAndBarWithTheNote = 1 + GlyphsOf(open_) + 1;
  if (clefAndBarWithTheNote > GlyphsPerLine() && !open_.notes.empty()) {
    AddBar(std::move(open_));
    open_ = Bar{};
  }
  open_.notes += LetterOfNote(note);
}

void Engraving::Words(std::string_view text) {
  if (open_.words.size() < WordsPerBar()) {
    open_.words.emplace_back(text);
  }
}

void Engraving::BarLine() {
  open_.closing = '/';
  AddBar(std::move(open_));
  open_ = Bar{};
}

void Engraving::End() {
  line_.back().closing = '*';
  DrawLine();
  if (pageOpen_) {
    device_.EndPage(PageHeight());
  }
  device_.Finish();
}

void Engraving::AddBar(Bar bar) {
  if (glyphsInLine_ + GlyphsOf(bar) > GlyphsPerLine() && !line_.empty()) {
    DrawLine();
  }
  glyphsInLine_ += GlyphsOf(bar);
  line_.push_back(std::move(bar));
}

void Engraving::DrawLine() {
  if (!pageOpen_) {
    device_.BeginPage();
    pageOpen_ = true;
    linesOnPage_ = 0;
  }
  const double staffTop = Margin + AboveStaff + static_cast<double>(linesOnPage_) * StaffDistance;
  const double baseline = staffTop + TopLineUnits * StaffScale;
  device_.FillShape(ShapeOfCharacter(Clef), {Margin, baseline}, StaffScale);
  double x = Margin + StaffAdvance();
  for (const Bar& bar : line_) {
    const double start = x;
    x = DrawBar(bar, x, baseline);
    DrawWords(bar.words, (start + x) / 2, staffTop);
    if (bar.closing != 0) {
      device_.FillShape(ShapeOfCharacter(bar.closing), {x, baseline}, StaffScale);
      x += StaffAdvance();
    }
  }
  line_.clear();
  glyphsInLine_ = 1;
  ++linesOnPage_;
  if (pagedA4_ && linesOnPage_ == LinesPerPage()) {
    device_.EndPage(A4Height);
    pageOpen_ = false;
  }
}

// Draws the notes of the bar, or its half rest, from x; gives the x after them.
double Engraving::DrawBar(const Bar& bar, double x, double baseline) {
  if (bar.rest) {
    device_.FillShape(HalfRestShape(), {x, baseline}, StaffScale);
    return x + ShapeAt(HalfRestShape()).advance * StaffScale;
  }
  for (const char letter : bar.notes) {
    const std::size_t shape = ShapeOfCharacter(letter);
    device_.FillShape(shape, {x, baseline}, StaffScale);
    x += ShapeAt(shape).advance * StaffScale;
  }
  return x;
}

void Engraving::DrawWords(const std::vector<std::string>& words, double centre, double staffTop) {
  const double width = static_cast<double>(words.size()) * WordAdvance();
  double x = std::clamp(centre - width / 2, Margin, PageWidth - Margin - width);
  const double baseline = staffTop - WordsBaselineAboveStaff;
  for (const std::string& text : words) {
    if (IsPrintableAscii(text)) {
      device_.FillShape(ShapeOfCharacter(text[0]), {x, baseline}, WordsScale);
    } else {
      const double line = BoxLine * WordsScale;
      device_.StrokeRectangle(
          {x + BoxLeft * WordsScale + line / 2, baseline - BoxHeight * WordsScale + line / 2},
          BoxWidth * WordsScale - line, BoxHeight * WordsScale - line, line);
    }
    x += WordAdvance();
  }
}

double Engraving::PageHeight() const {
  return pagedA4_ ? A4Height : 2 * Margin + static_cast<double>(linesOnPage_) * StaffDistance;
}
