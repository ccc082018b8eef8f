#include "melody/system_layout.h"

#include "melody/glyph_shapes.h"
#include "melody/page.h"
#include "melody/text_font.h"

#include <algorithm>
#include <utility>

namespace engraving {

namespace {

const StaffMeasures Staff = StaffOfShapes();
// Millimetres a font unit, at the staff's size.
const double UnitScale = Space / Staff.space;
const double WordsSize = text_font::SizeForCapHeight(WordsHeight);

const std::size_t ClefShape = ShapeNamed("part_clef");
const std::size_t BlackHead = ShapeNamed("part_head_black");
const std::size_t FlagUp = ShapeNamed("part_flag_up");
const std::size_t FlagDown = ShapeNamed("part_flag_down");

// Worked out at the first use: the table of shapes is built only for a run
// that draws.
double HeadWidth() {
  static const double width = ShapeAt(BlackHead).advance * UnitScale;
  return width;
}

double RoomOf(const MelodyNote& note) { return (note.half ? HalfRoom : EighthRoom) * Space; }

double WordsWidth(const EngravedBar& bar) {
  return bar.words.empty() ? 0 : text_font::Width(bar.words, WordsSize) + WordsPadding * Space;
}

double ClosingWidth(Closing closing) {
  switch (closing) {
  case Closing::Continues:
    return 0;
  case Closing::BarLine:
    return BarLineThickness * Space;
  case Closing::Final:
    return BarLineThickness * Space + FinalExtraWidth();
  }
  return 0;
}

Mark Polygon(std::array<Point, 4> corners, const char* part) {
  Mark mark;
  mark.kind = MarkKind::Polygon;
  mark.corners = corners;
  mark.part = part;
  return mark;
}

Mark Rectangle(double left, double top, double right, double bottom, const char* part) {
  Mark mark = Polygon({{{left, top}, {right, top}, {right, bottom}, {left, bottom}}}, part);
  mark.kind = MarkKind::Rectangle;
  return mark;
}

Mark ShapeMark(std::size_t shape, Point origin, std::uint64_t note = 0) {
  Mark mark;
  mark.shape = shape;
  mark.origin = origin;
  mark.scale = UnitScale;
  mark.note = note;
  return mark;
}

// A note whose head is set, waiting for its stem: alone, or with the rest of
// its beamed group.
struct PlacedNote {
  double headLeft;
  double headY;
  bool stemDown;
  bool half;
};

double StemX(const PlacedNote& note) {
  return note.stemDown ? note.headLeft + StemThickness * Space / 2
                       : note.headLeft + HeadWidth() - StemThickness * Space / 2;
}

void SetStem(double x, double from, double to, SetLine& marks) {
  const double half = StemThickness * Space / 2;
  marks.push_back(Rectangle(x - half, std::min(from, to), x + half, std::max(from, to), "stem"));
}

// The stem of a note that a beamed group left alone at the end of a system,
// with its flag at the stem's free end.
void SetLoneStem(const PlacedNote& note, SetLine& marks) {
  const double end = note.headY + (note.stemDown ? 1 : -1) * StemLength * Space;
  SetStem(StemX(note), note.headY, end, marks);
  if (!note.half) {
    const double right = StemX(note) + StemThickness * Space / 2;
    marks.push_back(ShapeMark(note.stemDown ? FlagDown : FlagUp, {right, end}));
  }
}

// A group whose inner note comes nearer the beam than both its ends: its
// beam lies level, as engravers set it, so that no stem of the middle is
// cut short.
bool IsConcave(std::span<const PlacedNote> group, bool down) {
  const double first = group.front().headY;
  const double last = group.back().headY;
  return std::any_of(group.begin() + 1, group.end() - 1, [&](const PlacedNote& note) {
    return down ? note.headY > first && note.headY > last : note.headY < first && note.headY < last;
  });
}

// The beam follows the group from its first note to its last, its rise
// limited, as far from the heads as the shortest stem of standard length
// allows; every stem is lengthened to meet the beam's outer edge.
void SetBeamedGroup(std::span<const PlacedNote> group, SetLine& marks) {
  if (group.size() == 1) {
    SetLoneStem(group.front(), marks);
    return;
  }
  const bool down = group.front().stemDown;
  const double firstX = StemX(group.front());
  const double lastX = StemX(group.back());
  const double rise = IsConcave(group, down)
                          ? 0
                          : std::clamp((group.back().headY - group.front().headY) / 2,
                                       -MostBeamRise * Space, MostBeamRise * Space);
  const double slope = lastX > firstX ? rise / (lastX - firstX) : 0;
  const double sign = down ? 1 : -1;
  // The outer edge where it meets the first stem.
  double edge = group.front().headY + sign * StemLength * Space;
  for (const PlacedNote& note : group) {
    const double wanted = note.headY + sign * StemLength * Space - slope * (StemX(note) - firstX);
    edge = down ? std::max(edge, wanted) : std::min(edge, wanted);
  }
  auto outerAt = [&](double x) { return edge + slope * (x - firstX); };
  for (const PlacedNote& note : group) {
    SetStem(StemX(note), note.headY, outerAt(StemX(note)), marks);
  }
  const double half = StemThickness * Space / 2;
  const double left = firstX - half;
  const double right = lastX + half;
  const double inner = -sign * BeamThickness * Space;
  marks.push_back(Polygon({{{left, outerAt(left)},
                            {right, outerAt(right)},
                            {right, outerAt(right) + inner},
                            {left, outerAt(left) + inner}}},
                          "beam"));
}

class SystemSetter {
public:
  // About six marks a bar: its notes, stems, beam and bar line.
  SystemSetter(double stretch, std::size_t bars) : stretch_(stretch) {
    marks_.reserve(8 * bars + 8);
  }

  void SetClef() {
    marks_.push_back(ShapeMark(ClefShape, {PictureMargin(), Staff.topLine * UnitScale}));
    x_ = PictureMargin() + ClefWidth();
  }

  void SetBar(const EngravedBar& bar) {
    const double start = x_;
    const BarWidths widths = WidthsOf(bar);
    const double end = start + widths.fixed + widths.stretch * stretch_ - ClosingWidth(bar.closing);
    x_ += AfterBarLine * Space * stretch_;
    std::uint64_t number = bar.firstNote;
    for (const MelodyNote& note : bar.notes) {
      SetNote(note, number++);
    }
    EndGroup();
    if (bar.rest) {
      const double middle = (start + end) / 2;
      const double line = 2 * Space;
      marks_.push_back(Rectangle(middle - HalfRestWidth * Space / 2, line - HalfRestHeight * Space,
                                 middle + HalfRestWidth * Space / 2, line, "rest"));
    }
    SetWords(bar.words, (start + end) / 2);
    x_ = end;
    SetClosing(bar.closing);
  }

  // Digits above the clef, their left edge at the clef's.
  void SetBarNumber(std::uint64_t number) {
    std::u32string digits;
    do {
      digits.insert(digits.begin(), static_cast<char32_t>(U'0' + number % 10));
      number /= 10;
    } while (number != 0);
    const double clefTop = (Staff.topLine - BoundsOf(ClefShape).top) * UnitScale;
    Mark mark;
    mark.kind = MarkKind::Text;
    mark.origin = {PictureMargin(), clefTop - BarNumberAboveClef};
    mark.scale = text_font::SizeForCapHeight(BarNumberHeight);
    mark.text = std::move(digits);
    marks_.push_back(std::move(mark));
  }

  SetSystem Finish() {
    EndGroup();
    const double half = StaffLineThickness * Space / 2;
    for (int k = 0; k < 5; ++k) {
      const double y = k * Space;
      marks_.push_back(Rectangle(PictureMargin(), y - half, x_, y + half, "staff"));
    }
    SetSystem system{std::move(marks_), x_, 0, 0};
    for (const Mark& mark : system.marks) {
      const Reach reach = ReachOf(mark);
      system.top = std::min(system.top, reach.top);
      system.bottom = std::max(system.bottom, reach.bottom);
    }
    return system;
  }

private:
  void SetNote(const MelodyNote& note, std::uint64_t number) {
    const PlacedNote placed{x_, HeadHeight(note.degree), note.stemDown, note.half};
    x_ += HeadWidth() + (RoomOf(note) - HeadWidth()) * stretch_;
    if (note.beam == Beam::None) {
      EndGroup();
      marks_.push_back(ShapeMark(LoneNoteShape(note.half, note.stemDown),
                                 {placed.headLeft, placed.headY}, number));
      return;
    }
    marks_.push_back(ShapeMark(BlackHead, {placed.headLeft, placed.headY}, number));
    if (note.beam == Beam::Begin) {
      EndGroup();
    }
    group_.push_back(placed);
    if (note.beam == Beam::End) {
      EndGroup();
    }
  }

  // A group that a line break cut is set with the notes that this system
  // holds.
  void EndGroup() {
    if (!group_.empty()) {
      SetBeamedGroup(group_, marks_);
      group_.clear();
    }
  }

  void SetWords(const std::u32string& words, double centre) {
    if (words.empty()) {
      return;
    }
    const double width = text_font::Width(words, WordsSize);
    Mark mark;
    mark.kind = MarkKind::Text;
    mark.origin = {
        std::clamp(centre - width / 2, PictureMargin(), PictureMargin() + LineWidth() - width),
        -WordsBaselineAboveStaff};
    mark.scale = WordsSize;
    mark.text = words;
    marks_.push_back(std::move(mark));
  }

  void SetClosing(Closing closing) {
    if (closing == Closing::Continues) {
      return;
    }
    const double top = -StaffLineThickness * Space / 2;
    const double bottom = 4 * Space + StaffLineThickness * Space / 2;
    marks_.push_back(Rectangle(x_, top, x_ + BarLineThickness * Space, bottom, "bar"));
    x_ += BarLineThickness * Space;
    if (closing == Closing::Final) {
      x_ += FinalGap * Space;
      marks_.push_back(Rectangle(x_, top, x_ + FinalThickness * Space, bottom, "bar"));
      x_ += FinalThickness * Space;
    }
  }

  double stretch_;
  double x_ = PictureMargin();
  SetLine marks_;
  std::vector<PlacedNote> group_;
};

} // namespace

double HeadHeight(int degree) { return (4.5 - 0.5 * degree) * Space; }

double ClefWidth() { return ClefRoom * Space; }

double NoteRoom(const MelodyNote& note) { return RoomOf(note); }

double BarFrameWidth() { return (AfterBarLine + BarLineThickness) * Space; }

double FinalExtraWidth() { return (FinalGap + FinalThickness) * Space; }

// A bar's words need their width and some room about them: where the notes
// take less, the bar's spaces grow.
BarWidths WidthsOf(const EngravedBar& bar) {
  BarWidths widths{ClosingWidth(bar.closing), AfterBarLine * Space};
  for (const MelodyNote& note : bar.notes) {
    widths.fixed += HeadWidth();
    widths.stretch += RoomOf(note) - HeadWidth();
  }
  if (bar.rest) {
    widths.fixed += HalfRestWidth * Space;
    widths.stretch += (RestBarRoom - HalfRestWidth) * Space;
  }
  const double content = widths.fixed - ClosingWidth(bar.closing) + widths.stretch;
  widths.stretch += std::max(0.0, WordsWidth(bar) - content);
  return widths;
}

Reach ReachOf(const Mark& mark) {
  switch (mark.kind) {
  case MarkKind::Shape: {
    const ShapeBounds bounds = BoundsOf(mark.shape);
    return {mark.origin.y - bounds.top * mark.scale, mark.origin.y - bounds.bottom * mark.scale};
  }
  case MarkKind::Text: {
    const bool ascii = std::all_of(mark.text.begin(), mark.text.end(),
                                   [](char32_t character) { return character < 0x80; });
    return {mark.origin.y - (ascii ? AsciiAscent : TextAscent) * mark.scale,
            mark.origin.y + TextDescent * mark.scale};
  }
  case MarkKind::Rectangle:
  case MarkKind::Polygon:
    break;
  }
  Reach reach{mark.corners[0].y, mark.corners[0].y};
  for (const Point& corner : mark.corners) {
    reach.top = std::min(reach.top, corner.y);
    reach.bottom = std::max(reach.bottom, corner.y);
  }
  return reach;
}

SetSystem SetTheSystem(std::span<const EngravedBar> bars, double stretch, std::uint64_t barNumber) {
  SystemSetter setter(stretch, bars.size());
  setter.SetClef();
  if (barNumber != 0) {
    setter.SetBarNumber(barNumber);
  }
  for (const EngravedBar& bar : bars) {
    setter.SetBar(bar);
  }
  return setter.Finish();
}

} // namespace engraving
