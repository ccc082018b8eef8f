#include "melody/engraving.h"

#include "melody/page.h"
#include "melody/text_font.h"
#include "melody/xml_text.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace engraving;

namespace {

const double WordsSize = text_font::SizeForCapHeight(WordsHeight);

std::u32string Digits(std::uint64_t number) {
  std::u32string digits;
  do {
    digits.insert(digits.begin(), static_cast<char32_t>(U'0' + number % 10));
    number /= 10;
  } while (number != 0);
  return digits;
}

// A page's number, centred below its systems.
Mark PageNumber(std::size_t number) {
  Mark mark;
  mark.kind = MarkKind::Text;
  mark.text = Digits(number);
  mark.scale = text_font::SizeForCapHeight(PageNumberHeight);
  const double width = text_font::Width(mark.text, mark.scale);
  mark.origin = {(page::Width - width) / 2, page::A4Height - PageNumberBaselineBelowPage};
  return mark;
}

// The lowest a system's marks may reach: the top of the bottom margin.
constexpr double PageBottom = page::A4Height - Margin;

} // namespace

Engraving::Engraving(const std::vector<PictureDevice>& devices, const ScoreHeading& heading)
    : heading_(SetTheHeading(heading)),
      lines_([this](EngravedLine line) { SetLine(std::move(line)); }) {
  for (const PictureDevice& picture : devices) {
    (picture.pagedA4 ? paged_ : sheets_).push_back(picture.device);
  }
}

// A bar's words beyond what a line's width shows are left out: holding them
// could take any amount of memory.
void Engraving::Words(std::string_view text) {
  for (char32_t character : CharactersOf(text)) {
    if (text_font::Width(open_.words, WordsSize) +
            text_font::Advance(character) * WordsSize / 1000 >
        LineWidth()) {
      return;
    }
    open_.words.push_back(character);
  }
}

// A bar longer than a whole system is the one place where a system breaks
// inside a bar: holding it whole could take any amount of memory.
void Engraving::Note(MelodyNote note) {
  const double withTheNote = openRooms_ + NoteRoom(note);
  if (ClefWidth() + BarFrameWidth() + withTheNote + FinalExtraWidth() > LineWidth() &&
      !open_.notes.empty()) {
    open_.closing = Closing::Continues;
    AddBar(std::move(open_));
    open_ = EngravedBar{};
    open_.measureStart = false;
    openRooms_ = 0;
  }
  openRooms_ += NoteRoom(note);
  if (open_.notes.empty()) {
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
  ++measure_;
}

void Engraving::AddBar(EngravedBar bar) {
  bar.measure = measure_;
  lines_.Add(std::move(bar));
}

void Engraving::LineBreak() { lines_.EndParagraph(); }

void Engraving::End() {
  lines_.EndMelody();
  if (!paged_.empty() || !listeners_.empty()) {
    DrawPage(false);
  }
  for (DrawingDevice* device : sheets_) {
    if (sheetOpen_) {
      // A whole number of millimetres, so that no viewer shows a row of
      // pixels half on the page.
      device->EndPage(std::ceil(sheetStaffTop_ + sheetBottom_ + PictureMargin() - 1e-9));
    }
    device->Finish();
  }
  for (DrawingDevice* device : paged_) {
    device->Finish();
  }
}

// The first system of the melody shows no bar number: its first bar is the
// first.
void Engraving::SetLine(EngravedLine line) {
  double stretch = 1;
  if (line.justified) {
    BarWidths widths{ClefWidth(), 0};
    for (const EngravedBar& bar : line.bars) {
      const BarWidths bar_widths = WidthsOf(bar);
      widths.fixed += bar_widths.fixed;
      widths.stretch += bar_widths.stretch;
    }
    if (widths.stretch > 0) {
      stretch = std::max(1.0, (LineWidth() - widths.fixed) / widths.stretch);
    }
  }
  const EngravedBar& first = line.bars.front();
  Placed placed;
  placed.system = SetTheSystem(line.bars, stretch, systemsSet_ > 0 ? first.measure : 0);
  placed.measure = first.measureStart ? first.measure : 0;
  ++systemsSet_;
  if (!sheets_.empty()) {
    PlaceOnSheet(placed);
  }
  if (!paged_.empty() || !listeners_.empty()) {
    PlaceOnPages(std::move(placed));
  }
}

double Engraving::FirstStaffTop(double roomTop, const SetSystem& system) {
  return roomTop + std::max(AboveStaff, -system.top);
}

double Engraving::StaffTopBelow(double aboveTop, double aboveBottom, const SetSystem& system) {
  return aboveTop + std::max(StaffDistance, aboveBottom + SystemGap - system.top);
}

void Engraving::PlaceOnSheet(Placed& placed) {
  if (!sheetOpen_) {
    placed.staffTop = FirstStaffTop(heading_.bottom, placed.system);
    for (DrawingDevice* device : sheets_) {
      BeginPage(*device, 1, false);
    }
    sheetOpen_ = true;
  } else {
    placed.staffTop = StaffTopBelow(sheetStaffTop_, sheetBottom_, placed.system);
  }
  for (DrawingDevice* device : sheets_) {
    DrawSystem(*device, placed);
  }
  sheetStaffTop_ = placed.staffTop;
  sheetBottom_ = placed.system.bottom;
}

// A system that does not reach the page's bottom margin goes on the page;
// the first of a page goes there whatever it needs.
void Engraving::PlaceOnPages(Placed placed) {
  const double roomTop = pagesDrawn_ == 0 ? heading_.bottom : Margin;
  placed.staffTop = page_.empty() ? FirstStaffTop(roomTop, placed.system)
                                  : StaffTopBelow(page_.back().staffTop, page_.back().system.bottom,
                                                  placed.system);
  if (!page_.empty() && placed.staffTop + placed.system.bottom > PageBottom) {
    DrawPage(true);
    placed.staffTop = FirstStaffTop(Margin, placed.system);
  }
  page_.push_back(std::move(placed));
}

void Engraving::DrawPage(bool spread) {
  if (page_.empty()) {
    return;
  }
  if (spread && page_.size() > 1) {
    const Placed& last = page_.back();
    const double room = PageBottom - (last.staffTop + last.system.bottom);
    const double gaps = static_cast<double>(page_.size() - 1);
    for (std::size_t k = 0; k < page_.size(); ++k) {
      page_[k].staffTop += room * static_cast<double>(k) / gaps;
    }
  }
  ++pagesDrawn_;
  for (std::size_t k = 0; k < page_.size(); ++k) {
    if (page_[k].measure != 0 && (pagesDrawn_ > 1 || k > 0)) {
      for (LayoutListener* listener : listeners_) {
        listener->SystemStarts(page_[k].measure, k == 0);
      }
    }
  }
  for (DrawingDevice* device : paged_) {
    BeginPage(*device, pagesDrawn_, true);
    for (const Placed& placed : page_) {
      DrawSystem(*device, placed);
    }
    device->EndPage(page::A4Height);
  }
  page_.clear();
}

// The first page opens with the heading; each A4 page after it shows its
// number below its systems.
void Engraving::BeginPage(DrawingDevice& device, std::size_t number, bool numbered) const {
  device.BeginPage();
  if (number == 1) {
    for (const Mark& mark : heading_.marks) {
      DrawMark(device, mark, 0);
    }
  } else if (numbered) {
    DrawMark(device, PageNumber(number), 0);
  }
}

void Engraving::DrawSystem(DrawingDevice& device, const Placed& placed) {
  device.BeginSystem(placed.staffTop);
  for (const Mark& mark : placed.system.marks) {
    DrawMark(device, mark, 0);
  }
  device.EndSystem();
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
