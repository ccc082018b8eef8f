#include "melody/engraving.h"

#include "melody/glyph_shapes.h"
#include "melody/note_letter.h"
#include "melody/page.h"

#include <algorithm>
#include <cmath>

using namespace engraving;

namespace {

// The staff glyphs of the font, as the shapes give them.
const StaffMeasures Staff = StaffOfShapes();
const double StaffScale = StaffHeight / 4 / Staff.space;
// The capitals of the font's letters are 620 units tall.
constexpr double WordsScale = WordsHeight / 620;
// The outline of the font's box for a character it lacks, in font units.
constexpr double BoxLine = 56;
constexpr char Clef = '+';
constexpr double LineWidth = page::Width - 2 * Margin;

double StaffAdvance() { return ShapeAt(ShapeOfCharacter(Clef)).advance * StaffScale; }

double WordAdvance() { return ShapeAt(ShapeOfCharacter(' ')).advance * WordsScale; }

// The words that the width of a line can show above one bar; a bar's
// further words are left out.
std::size_t WordsPerBar() { return static_cast<std::size_t>(LineWidth / WordAdvance()); }

Mark Shape(std::size_t shape, Point origin, double scale) {
  return {false, shape, origin, scale, 0, 0};
}

bool IsPrintableAscii(std::string_view text) {
  return text.size() == 1 && text[0] >= ' ' && text[0] <= '~';
}

} // namespace

Engraving::Engraving(const std::vector<PictureDevice>& devices) {
  for (const PictureDevice& picture : devices) {
    devices_.push_back({picture});
  }
}

std::size_t Engraving::GlyphsPerLine() {
  return static_cast<std::size_t>(std::floor(LineWidth / StaffAdvance()));
}

std::size_t Engraving::LinesPerPage() {
  return static_cast<std::size_t>(std::floor((page::A4Height - 2 * Margin) / StaffDistance));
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
  if (open_.notes.empty()) {
    open_.firstNote = notesSoFar_ + 1;
  }
  open_.notes += LetterOfNote(note);
  ++notesSoFar_;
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

void Engraving::LineBreak() {
  if (!line_.empty()) {
    DrawLine();
  }
}

void Engraving::End() {
  line_.back().closing = '*';
  DrawLine();
  for (Pages& pages : devices_) {
    if (pages.pageOpen) {
      pages.picture.device->EndPage(PageHeight(pages));
    }
    pages.picture.device->Finish();
  }
}

void Engraving::AddBar(Bar bar) {
  if (glyphsInLine_ + GlyphsOf(bar) > GlyphsPerLine() && !line_.empty()) {
    DrawLine();
  }
  glyphsInLine_ += GlyphsOf(bar);
  line_.push_back(std::move(bar));
}

void Engraving::DrawLine() {
  const SetLine line = SetTheLine();
  for (Pages& pages : devices_) {
    DrawOn(pages, line);
  }
  line_.clear();
  glyphsInLine_ = 1;
}

// The line's marks, from the top of its staff down.
SetLine Engraving::SetTheLine() const {
  SetLine line;
  const double baseline = Staff.topLine * StaffScale;
  line.push_back(Shape(ShapeOfCharacter(Clef), {Margin, baseline}, StaffScale));
  double x = Margin + StaffAdvance();
  for (const Bar& bar : line_) {
    const double start = x;
    x = SetBar(bar, x, line);
    SetWords(bar.words, (start + x) / 2, line);
    if (bar.closing != 0) {
      line.push_back(Shape(ShapeOfCharacter(bar.closing), {x, baseline}, StaffScale));
      x += StaffAdvance();
    }
  }
  return line;
}

// Sets the notes of the bar, or its half rest, from x; gives the x after
// them.
double Engraving::SetBar(const Bar& bar, double x, SetLine& line) {
  const double baseline = Staff.topLine * StaffScale;
  if (bar.rest) {
    line.push_back(Shape(HalfRestShape(), {x, baseline}, StaffScale));
    return x + ShapeAt(HalfRestShape()).advance * StaffScale;
  }
  std::uint64_t note = bar.firstNote;
  for (const char letter : bar.notes) {
    const std::size_t shape = ShapeOfCharacter(letter);
    line.push_back(Shape(shape, {x, baseline}, StaffScale));
    line.back().note = note++;
    x += ShapeAt(shape).advance * StaffScale;
  }
  return x;
}

void Engraving::SetWords(const std::vector<std::string>& words, double centre, SetLine& line) {
  const double width = static_cast<double>(words.size()) * WordAdvance();
  double x = std::clamp(centre - width / 2, Margin, page::Width - Margin - width);
  const double baseline = -WordsBaselineAboveStaff;
  const ShapeBounds box = BoundsOf(MissingCharacterShape());
  for (const std::string& text : words) {
    if (IsPrintableAscii(text)) {
      line.push_back(Shape(ShapeOfCharacter(text[0]), {x, baseline}, WordsScale));
    } else {
      const double stroke = BoxLine * WordsScale;
      line.push_back(
          {true,
           0,
           {x + box.left * WordsScale + stroke / 2, baseline - box.top * WordsScale + stroke / 2},
           stroke,
           (box.right - box.left) * WordsScale - stroke,
           (box.top - box.bottom) * WordsScale - stroke});
    }
    x += WordAdvance();
  }
}

void Engraving::DrawOn(Pages& pages, const SetLine& line) {
  DrawingDevice& device = *pages.picture.device;
  if (!pages.pageOpen) {
    device.BeginPage();
    pages.pageOpen = true;
    pages.linesOnPage = 0;
  }
  const double staffTop =
      Margin + AboveStaff + static_cast<double>(pages.linesOnPage) * StaffDistance;
  for (const Mark& mark : line) {
    const Point origin{mark.origin.x, staffTop + mark.origin.y};
    if (mark.box) {
      device.StrokeRectangle(origin, mark.width, mark.height, mark.scale);
    } else if (mark.note != 0) {
      device.FillNote(mark.shape, origin, mark.scale, mark.note);
    } else {
      device.FillShape(mark.shape, origin, mark.scale);
    }
  }
  ++pages.linesOnPage;
  if (pages.picture.pagedA4 && pages.linesOnPage == LinesPerPage()) {
    device.EndPage(page::A4Height);
    pages.pageOpen = false;
  }
}

double Engraving::PageHeight(const Pages& pages) {
  return pages.picture.pagedA4
             ? page::A4Height
             : 2 * Margin + static_cast<double>(pages.linesOnPage) * StaffDistance;
}
