/*
 * Gathers notes and words into bars, bars into lines, and draws each finished line as one system
 * on all devices. Note and Words fill `open_`; BarLine, or a bar that outgrows a system, passes it
 * to AddBar, which draws the waiting `line_` first when the new bar does not fit. DrawLine sets
 * the system once, and DrawOn places it by each device's own page state, so paged and unpaged
 * devices can share one layout. Call BarLine before End: End draws only `line_`, which must hold a
 * bar.
 */
#include "melody/engraving.h"

#include "melody/glyph_shapes.h"
#include "melody/page.h"
#include "melody/text_font.h"
#include "melody/xml_text.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace engraving;

namespace {

const StaffMeasures Staff = StaffOfShapes();
// Turns font units into millimetres: a length of Staff.space units comes out as Space. Staff has
// to stay defined above it, as these are initialised in order.
const double StaffScale = Space / Staff.space;
const double WordsSize = text_font::SizeForCapHeight(WordsHeight);

Mark Shape(std::size_t shape, Point origin, double scale) {
  Mark mark;
  mark.shape = shape;
  mark.origin = origin;
  mark.scale = scale;
  return mark;
}

// For text, `scale` holds the em size that gives the wanted capital height, not millimetres per
// font unit as for shapes.
Mark Text(std::u32string text, Point origin, double capHeight) {
  Mark mark;
  mark.kind = MarkKind::Text;
  mark.origin = origin;
  mark.scale = text_font::SizeForCapHeight(capHeight);
  mark.text = std::move(text);
  return mark;
}

std::u32string Digits(std::uint64_t number) {
  std::u32string digits;
  // The test comes last so that 0 still gives "0". For 120 the loop collects 0, 2, 1, which the
  // reversal puts right.
  do {
    digits.push_back(static_cast<char32_t>(U'0' + number % 10));
    number /= 10;
  } while (number != 0);
  std::reverse(digits.begin(), digits.end());
  return digits;
}

// Text centred on the page's middle, its baseline at `baseline`.
Mark CentredText(std::u32string text, double baseline, double capHeight) {
  // Measured before the text is moved from in the next statement.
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
  // The text starts 0.8 mm past the note's scaled advance, so it follows the note if that size
  // changes.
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

std::size_t Engraving::LinesPerPage(bool firstPage) {
  const double room =
      page::A4Height - 2 * Margin - LastSystemExtra - (firstPage ? HeadingHeight : 0);
  // The small addend keeps a room of exactly five distances, computed as 4.9999999999, from being
  // floored to 4.
  return static_cast<std::size_t>(std::floor(room / StaffDistance + 1e-9));
}

// A bar's words beyond what a line's width shows are left out: holding them
// could take any amount of memory.
void Engraving::Words(std::string_view text) {
  for (char32_t character : CharactersOf(text)) {
    // Advances are in thousandths of the em: an advance of 500 at size 4 adds 2 mm. The first
    // character that would pass LineWidth drops the rest of this call's text.
    if (text_font::Width(open_.words, WordsSize) +
            text_font::Advance(character) * WordsSize / 1000 >
        LineWidth) {
      return;
    }
    open_.words.push_back(character);
  }
}

// Measures the line unstretched. FinalExtraWidth is reserved for every bar because any of them may
// turn out to be the last, and End changes its closing without measuring again.
bool Engraving::Fits(const BarWidths& widths) const {
  return lineWidths_.fixed + lineWidths_.stretch + widths.fixed + widths.stretch +
             FinalExtraWidth() <=
         LineWidth + 1e-9;
}

// A bar longer than a whole system is the one place where a system breaks
// inside a bar: holding it whole could take any amount of memory.
void Engraving::Note(MelodyNote note) {
  const double withTheNote = openRooms_ + NoteRoom(note);
  // The frame, clef and final closing are counted as if the bar stood alone on its system. A bar
  // without notes is not split, so a note is accepted even if it alone is too wide.
  if (ClefWidth() + BarFrameWidth() + withTheNote + FinalExtraWidth() > LineWidth &&
      !open_.notes.empty()) {
    open_.closing = Closing::Continues;
    AddBar(std::move(open_));
    open_ = EngravedBar{};
    openRooms_ = 0;
  }
  openRooms_ += NoteRoom(note);
  if (open_.notes.empty()) {
    // Notes are numbered from 1 across the melody: after 12 notes, the next bar or continued part
    // starts at 13.
    open_.firstNote = notesSoFar_ + 1;
  }
  open_.notes.push_back(note);
  ++notesSoFar_;
}

void Engraving::BarLine() {
  open_.closing = Closing::BarLine;
  AddBar(std::move(open_));
  open_ = EngravedBar{};
  openRooms_ = 0;
}

// Only closed bars are drawn, unstretched; notes still in `open_` go to a later line.
void Engraving::LineBreak() {
  if (!line_.empty()) {
    DrawLine(false);
  }
}

void Engraving::End() {
  line_.back().closing = Closing::Final;
  DrawLine(false);
  for (Pages& pages : devices_) {
    // A paged device whose last page was just filled has already ended it in DrawOn, so it must
    // not be ended twice.
    if (pages.pageOpen) {
      pages.picture.device->EndPage(PageHeight(pages));
    }
    pages.picture.device->Finish();
  }
}

void Engraving::AddBar(EngravedBar bar) {
  const BarWidths widths = WidthsOf(bar);
  // An empty line takes a bar of any width, so an overlong bar cannot cause empty systems.
  if (!line_.empty() && !Fits(widths)) {
    DrawLine(true);
  }
  if (line_.empty()) {
    lineWidths_ = {ClefWidth(), 0};
  }
  lineWidths_.fixed += widths.fixed;
  lineWidths_.stretch += widths.stretch;
  line_.push_back(std::move(bar));
}

void Engraving::DrawLine(bool justified) {
  double stretch = 1;
  if (justified && lineWidths_.stretch > 0) {
    // Only the stretchable part grows: with LineWidth 180, fixed 40 and stretch 100 the factor is
    // 1.4. It does not go below 1, so notes are never squeezed.
    stretch = std::max(1.0, (LineWidth - lineWidths_.fixed) / lineWidths_.stretch);
  }
  const SetSystem system = SetTheSystem(line_, stretch);
  for (Pages& pages : devices_) {
    DrawOn(pages, system.marks);
  }
  line_.clear();
  lineWidths_ = {};
}

// `top` shifts the mark down the page. System marks come with 0, because BeginSystem has already
// told the device the offset.
void Engraving::DrawMark(DrawingDevice& device, const Mark& mark, double top) {
  const Point origin{mark.origin.x, top + mark.origin.y};
  switch (mark.kind) {
  case MarkKind::Text:
    device.FillText(origin, mark.scale, mark.text);
    break;
  case MarkKind::Rectangle:
    // Relies on the corner order top left, top right, bottom right: width comes from the first
    // two, height from the first and third.
    device.FillRectangle({mark.corners[0].x, mark.corners[0].y + top},
                         mark.corners[1].x - mark.corners[0].x,
                         mark.corners[2].y - mark.corners[0].y, mark.part);
    break;
  case MarkKind::Polygon: {
    std::array<Point, 4> corners = mark.corners;
    for (Point& corner : corners) {
      corner.y += top;
    }
    device.FillPolygon(corners, mark.part);
    break;
  }
  case MarkKind::Shape:
    // Note numbers start at 1, so 0 marks a shape that is no note.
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
  // Counted before the test below, so the first page is 1; DrawOn relies on this too when it makes
  // room for the heading.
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
  // The count is of lines already drawn, so the third line of a later page lies two StaffDistances
  // below the first.
  const double staffTop =
      Margin + heading + AboveStaff + static_cast<double>(pages.linesOnPage) * StaffDistance;
  DrawingDevice& device = *pages.picture.device;
  device.BeginSystem(staffTop);
  for (const Mark& mark : line) {
    DrawMark(device, mark, 0);
  }
  device.EndSystem();
  ++pages.linesOnPage;
  // A full page is closed at once but the next opens only with another line, so no blank page
  // trails the melody.
  if (pages.picture.pagedA4 && pages.linesOnPage == LinesPerPage(pages.pageCount == 1)) {
    pages.picture.device->EndPage(page::A4Height);
    pages.pageOpen = false;
  }
}

// An unpaged picture is one page that always has the heading and grows by StaffDistance per line,
// so its height is settled only in End.
double Engraving::PageHeight(const Pages& pages) {
  return pages.picture.pagedA4 ? page::A4Height
                               : 2 * Margin + HeadingHeight + LastSystemExtra +
                                     static_cast<double>(pages.linesOnPage) * StaffDistance;
}
