#include "melody/engraving.h"

#include "melody/glyph_shapes.h"
#include "melody/note_letter.h"
#include "melody/page.h"
#include "melody/text_font.h"
#include "melody/xml_text.h"

#include <algorithm>
#include <cmath>

using namespace engraving;

namespace {

// The staff glyphs of the font, as the shapes give them.
const StaffMeasures Staff = StaffOfShapes();
const double StaffScale = StaffHeight / 4 / Staff.space;
const double WordsSize = text_font::SizeForCapHeight(WordsHeight);
constexpr char Clef = '+';
constexpr double LineWidth = page::Width - 2 * Margin;

double StaffAdvance() { return ShapeAt(ShapeOfCharacter(Clef)).advance * StaffScale; }

Mark Shape(std::size_t shape, Point origin, double scale) {
  return {MarkKind::Shape, shape, origin, scale, 0, 0, 0, {}};
}

Mark Text(std::u32string text, Point origin, double capHeight) {
  return {MarkKind::Text, 0, origin, text_font::SizeForCapHeight(capHeight), 0, 0, 0,
          std::move(text)};
}

std::u32string Digits(std::uint64_t number) {
  std::u32string digits;
  do {
    digits.insert(digits.begin(), static_cast<char32_t>(U'0' + number % 10));
    number /= 10;
  } while (number != 0);
  return digits;
}

// Text centred on the page's middle, its baseline at `baseline`.
Mark CentredText(std::u32string text, double baseline, double capHeight) {
  const double width = text_font::Width(text, text_font::SizeForCapHeight(capHeight));
  return Text(std::move(text), {(page::Width - width) / 2, baseline}, capHeight);
}

// The title centred and the tempo mark, a quarter note "= N", at the left,
// from the top of the page.
SetLine HeadingMarks(const ScoreHeading& heading) {
  SetLine marks;
  if (!heading.title.empty()) {
    marks.push_back(CentredText(CharactersOf(heading.title), TitleBaseline, TitleHeight));
  }
  const double noteScale = StaffScale * 0.8;
  marks.push_back(Shape(QuarterNoteShape(), {Margin + 0.6, TempoBaseline - 0.4}, noteScale));
  marks.push_back(
      Text(U"= " + Digits(static_cast<std::uint64_t>(heading.tempo)),
           {Margin + 0.6 + ShapeAt(QuarterNoteShape()).advance * noteScale + 0.8, TempoBaseline},
           TempoHeight));
  return marks;
}

} // namespace

Engraving::Engraving(const std::vector<PictureDevice>& devices, const ScoreHeading& heading)
    : heading_(heading) {
  for (const PictureDevice& picture : devices) {
    devices_.push_back({picture});
  }
}

std::size_t Engraving::GlyphsPerLine() {
  return static_cast<std::size_t>(std::floor(LineWidth / StaffAdvance()));
}

std::size_t Engraving::LinesPerPage() {
  return static_cast<std::size_t>(
      std::floor((page::A4Height - 2 * Margin - HeadingHeight) / StaffDistance + 1e-9));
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

// A bar's words beyond what a line's width shows are left out: holding them
// could take any amount of memory.
void Engraving::Words(std::string_view text) {
  for (char32_t character : CharactersOf(text)) {
    if (text_font::Width(open_.words, WordsSize) +
            text_font::Advance(character) * WordsSize / 1000 >
        LineWidth) {
      return;
    }
    open_.words.push_back(character);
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

void Engraving::SetWords(const std::u32string& words, double centre, SetLine& line) {
  if (words.empty()) {
    return;
  }
  const double width = text_font::Width(words, WordsSize);
  const double x = std::clamp(centre - width / 2, Margin, page::Width - Margin - width);
  line.push_back(Text(words, {x, -WordsBaselineAboveStaff}, WordsHeight));
}

void Engraving::DrawMark(DrawingDevice& device, const Mark& mark, double top) {
  const Point origin{mark.origin.x, top + mark.origin.y};
  switch (mark.kind) {
  case MarkKind::Box:
    device.StrokeRectangle(origin, mark.width, mark.height, mark.scale);
    break;
  case MarkKind::Text:
    device.FillText(origin, mark.scale, mark.text);
    break;
  case MarkKind::Shape:
    if (mark.note != 0) {
      device.FillNote(mark.shape, origin, mark.scale, mark.note);
    } else {
      device.FillShape(mark.shape, origin, mark.scale);
    }
    break;
  }
}

// The first page opens with the heading; each A4 page after it shows its
// number below its lines.
void Engraving::BeginPage(Pages& pages) const {
  DrawingDevice& device = *pages.picture.device;
  device.BeginPage();
  pages.pageOpen = true;
  pages.linesOnPage = 0;
  ++pages.pageCount;
  if (pages.pageCount == 1) {
    for (const Mark& mark : HeadingMarks(heading_)) {
      DrawMark(device, mark, 0);
    }
  } else if (pages.picture.pagedA4) {
    DrawMark(device,
             CentredText(Digits(pages.pageCount), page::A4Height - PageNumberBaselineBelowPage,
                         PageNumberHeight),
             0);
  }
}

void Engraving::DrawOn(Pages& pages, const SetLine& line) const {
  if (!pages.pageOpen) {
    BeginPage(pages);
  }
  const double heading = pages.pageCount == 1 ? HeadingHeight : 0;
  const double staffTop =
      Margin + heading + AboveStaff + static_cast<double>(pages.linesOnPage) * StaffDistance;
  for (const Mark& mark : line) {
    DrawMark(*pages.picture.device, mark, staffTop);
  }
  ++pages.linesOnPage;
  if (pages.picture.pagedA4 && pages.linesOnPage == LinesPerPage()) {
    pages.picture.device->EndPage(page::A4Height);
    pages.pageOpen = false;
  }
}

double Engraving::PageHeight(const Pages& pages) {
  return pages.picture.pagedA4
             ? page::A4Height
             : 2 * Margin + HeadingHeight + static_cast<double>(pages.linesOnPage) * StaffDistance;
}
