// The layout rules of the engraving: a system set by its rules, as numbers
// (rooms by duration, the space after a bar line, the rest in the middle of
// its bar, one staff per system, beams and stems), and the engraving seen
// through a device that records what it is asked to draw (systems filled
// and justified, the heading, the pages); then the SVG and PDF writers on a
// target in memory.

#include "melody/engraving.h"
#include "melody/glyph_shapes.h"
#include "melody/page.h"
#include "melody/system_layout.h"
#include "melody/text_font.h"
#include "melody_events.h"
#include "picture_writers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace engraving;

constexpr double Sp = 1.75; // a staff space in millimetres
constexpr double RightMargin = 190;
const double HeadWidthMm = ShapeAt(ShapeNamed("part_head_black")).advance * Sp / 100;

// The bars of a melody in the letters of the notes: a note letter is a note,
// "/" ends a bar, any other character is words; each note with the beam and
// stem that the melody front-end gives it.
class BarCollector final : public MelodySink {
public:
  void Note(MelodyNote note) override {
    if (bar.notes.empty()) {
      bar.firstNote = ++notes;
    } else {
      ++notes;
    }
    bar.notes.push_back(note);
  }
  void Words(std::string_view text) override {
    for (char c : text) {
      bar.words.push_back(static_cast<unsigned char>(c));
    }
  }
  void Rest() override { bar.rest = true; }
  void BarLine() override {
    bar.closing = Closing::BarLine;
    bars.push_back(bar);
    bar = {};
  }
  void LineBreak() override {}
  void End() override { bars.back().closing = Closing::Final; }

  std::vector<EngravedBar> bars;
  EngravedBar bar;
  std::uint64_t notes = 0;
};

SetSystem SystemOf(std::string_view melody, double stretch = 1) {
  BarCollector collector;
  Play(collector, melody);
  return SetTheSystem(collector.bars, stretch);
}

std::vector<const Mark*> Parts(const SetSystem& system, std::string_view part) {
  std::vector<const Mark*> found;
  for (const Mark& mark : system.marks) {
    if ((mark.kind == MarkKind::Polygon || mark.kind == MarkKind::Rectangle) && mark.part == part) {
      found.push_back(&mark);
    }
  }
  return found;
}

std::vector<const Mark*> Heads(const SetSystem& system) {
  std::vector<const Mark*> found;
  for (const Mark& mark : system.marks) {
    if (mark.kind == MarkKind::Shape && mark.note != 0) {
      found.push_back(&mark);
    }
  }
  return found;
}

// The least or the greatest x or y of a polygon's corners.
double Extreme(const Mark& polygon, double Point::*axis, bool greatest) {
  double value = polygon.corners.front().*axis;
  for (const Point& corner : polygon.corners) {
    value = greatest ? std::max(value, corner.*axis) : std::min(value, corner.*axis);
  }
  return value;
}

double Left(const Mark& polygon) { return Extreme(polygon, &Point::x, false); }
double Right(const Mark& polygon) { return Extreme(polygon, &Point::x, true); }
double Top(const Mark& polygon) { return Extreme(polygon, &Point::y, false); }
double Bottom(const Mark& polygon) { return Extreme(polygon, &Point::y, true); }

// A note's room grows with its value, by √2 each doubling: a half's is twice
// an eighth's; a justified system widens them alike.
TEST(SystemLayout, ANotesRoomGrowsWithItsValue) {
  for (double stretch : {1.0, 1.37}) {
    const SetSystem system = SystemOf("dDd/", stretch);
    const auto heads = Heads(system);
    ASSERT_EQ(heads.size(), 3U);
    const double eighth = heads[1]->origin.x - heads[0]->origin.x;
    const double half = heads[2]->origin.x - heads[1]->origin.x;
    // The space after each head widens in proportion to the natural one.
    const double spaceRatio = (5.2 * Sp - HeadWidthMm) / (2.6 * Sp - HeadWidthMm);
    EXPECT_NEAR(half - HeadWidthMm, spaceRatio * (eighth - HeadWidthMm), 1e-9) << stretch;
    if (stretch == 1.0) {
      EXPECT_NEAR(eighth, 2.6 * Sp, 1e-9);
      EXPECT_NEAR(half, 2 * eighth, 1e-9);
    }
  }
}

// About one space after a bar line, and after the clef, before the next
// head; the bar line at the end of its bar's last room.
TEST(SystemLayout, OneSpaceAfterABarLine) {
  const SetSystem system = SystemOf("d/e/");
  const auto heads = Heads(system);
  const auto bars = Parts(system, "bar");
  ASSERT_EQ(heads.size(), 2U);
  ASSERT_EQ(bars.size(), 3U); // a bar line, then the final bar's two lines
  EXPECT_NEAR(heads[0]->origin.x, Margin + 3.2 * Sp + Sp, 1e-9);
  EXPECT_NEAR(heads[1]->origin.x, Right(*bars[0]) + Sp, 1e-9);
  EXPECT_NEAR(Left(*bars[0]), heads[0]->origin.x + 2.6 * Sp, 1e-9);
}

TEST(SystemLayout, AHalfRestStandsInTheMiddleOfItsBarOnTheMiddleLine) {
  const SetSystem system = SystemOf("d//e/");
  const auto rests = Parts(system, "rest");
  const auto bars = Parts(system, "bar");
  ASSERT_EQ(rests.size(), 1U);
  ASSERT_GE(bars.size(), 2U);
  EXPECT_NEAR((Left(*rests[0]) + Right(*rests[0])) / 2, (Right(*bars[0]) + Left(*bars[1])) / 2,
              1e-9);
  EXPECT_NEAR(Bottom(*rests[0]), 2 * Sp, 1e-9);
  EXPECT_NEAR(Bottom(*rests[0]) - Top(*rests[0]), 0.5 * Sp, 1e-9);
}

// Five staff lines, each drawn once from the system's start to its last bar
// line, which is the final double bar's thick line at the end.
TEST(SystemLayout, OneStaffFromTheStartToTheLastBarLine) {
  const SetSystem system = SystemOf("deN/,/kl/");
  const auto staff = Parts(system, "staff");
  const auto bars = Parts(system, "bar");
  ASSERT_EQ(staff.size(), 5U);
  for (std::size_t k = 0; k < staff.size(); ++k) {
    EXPECT_DOUBLE_EQ(Left(*staff[k]), Margin);
    EXPECT_DOUBLE_EQ(Right(*staff[k]), system.staffEnd);
    EXPECT_NEAR((Top(*staff[k]) + Bottom(*staff[k])) / 2, static_cast<double>(k) * Sp, 1e-9);
  }
  EXPECT_DOUBLE_EQ(Right(*bars.back()), system.staffEnd);
  EXPECT_NEAR(Right(*bars.back()) - Left(*bars.back()), 0.5 * Sp, 1e-9);
}

struct Stem {
  double x;
  double top;
  double bottom;
};

std::vector<Stem> StemsOf(const SetSystem& system) {
  std::vector<Stem> stems;
  for (const Mark* stem : Parts(system, "stem")) {
    stems.push_back({(Left(*stem) + Right(*stem)) / 2, Top(*stem), Bottom(*stem)});
  }
  return stems;
}

// The y of the beam's edge at x, along the edge from `a` to `b`.
double EdgeAt(Point a, Point b, double x) { return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x); }

// Every stem of a group reaches the beam's outer edge, on the side of the
// heads that the group's stems take; a group's stems are at least the
// standard three and a half spaces.
TEST(SystemLayout, BeamsJoinTheEighthsOfALetterAndMeetEveryStem) {
  const struct {
    const char* melody;
    bool down;
  } cases[] = {{"def/", false}, {"klm/", true},   {"dm/", false},
               {"en/", true},   {"dgdg/", false}, {"nanan/", true}};
  for (const auto& c : cases) {
    const SetSystem system = SystemOf(c.melody);
    const auto beams = Parts(system, "beam");
    ASSERT_EQ(beams.size(), 1U) << c.melody;
    const Mark& beam = *beams[0];
    const Point outerStart = beam.corners[0];
    const Point outerEnd = beam.corners[1];
    const auto heads = Heads(system);
    const auto stems = StemsOf(system);
    ASSERT_EQ(stems.size(), heads.size()) << c.melody;
    for (std::size_t k = 0; k < stems.size(); ++k) {
      const double headY = heads[k]->origin.y;
      const double outer = EdgeAt(outerStart, outerEnd, stems[k].x);
      if (c.down) {
        EXPECT_NEAR(stems[k].top, headY, 1e-9) << c.melody;
        EXPECT_NEAR(stems[k].bottom, outer, 1e-9) << c.melody;
        EXPECT_LT(stems[k].x, heads[k]->origin.x + HeadWidthMm / 2) << c.melody;
      } else {
        EXPECT_NEAR(stems[k].bottom, headY, 1e-9) << c.melody;
        EXPECT_NEAR(stems[k].top, outer, 1e-9) << c.melody;
        EXPECT_GT(stems[k].x, heads[k]->origin.x + HeadWidthMm / 2) << c.melody;
      }
      EXPECT_GE(stems[k].bottom - stems[k].top, 3.5 * Sp - 1e-9) << c.melody;
    }
    // No flags under a beam.
    for (const Mark& mark : system.marks) {
      EXPECT_FALSE(mark.kind == MarkKind::Shape && (mark.shape == ShapeNamed("part_flag_up") ||
                                                    mark.shape == ShapeNamed("part_flag_down")))
          << c.melody;
    }
  }
}

// A beam follows its notes up or down, at most one space from its first
// stem to its last; where an inner note comes nearer the beam than both
// ends, the beam lies level.
TEST(SystemLayout, ABeamsSlopeIsLimited) {
  const struct {
    const char* melody;
    double rise; // in spaces, up negative
  } cases[] = {{"de/", -0.25},
               {"dn/", -1.0},
               {"nd/", 1.0},
               {"gg/", 0.0},
               {"hk/", -0.25},
               {"dgdg/", -0.75},
               // Stems up, an inner note above both ends.
               {"dke/", 0.0},
               {"ddmf/", 0.0},
               // Stems down, an inner note below both ends.
               {"nfm/", 0.0}};
  for (const auto& c : cases) {
    const SetSystem system = SystemOf(c.melody);
    const auto beams = Parts(system, "beam");
    ASSERT_EQ(beams.size(), 1U) << c.melody;
    const Point a = beams[0]->corners[0];
    const Point b = beams[0]->corners[1];
    const double stemToStem = b.x - a.x - 0.13 * Sp;
    EXPECT_NEAR((b.y - a.y) * stemToStem / (b.x - a.x), c.rise * Sp, 1e-9) << c.melody;
  }
}

// A note that no beam joins is one shape: its head, its stem (up below the
// middle line, down from it) and an eighth's flag at the stem's free end,
// three and a half spaces from the head's centre.
TEST(SystemLayout, ALoneNoteIsItsHeadStemAndFlag) {
  const SetSystem system = SystemOf("d/n/D/");
  const auto heads = Heads(system);
  ASSERT_EQ(heads.size(), 3U);
  EXPECT_EQ(heads[0]->shape, LoneNoteShape(false, false));
  EXPECT_EQ(heads[1]->shape, LoneNoteShape(false, true));
  EXPECT_EQ(heads[2]->shape, LoneNoteShape(true, false));
  EXPECT_TRUE(Parts(system, "stem").empty());
  EXPECT_TRUE(Parts(system, "beam").empty());
  const ShapeBounds up = BoundsOf(LoneNoteShape(false, false));
  const ShapeBounds down = BoundsOf(LoneNoteShape(false, true));
  const ShapeBounds half = BoundsOf(LoneNoteShape(true, false));
  const int headRight = BoundsOf(ShapeNamed("part_head_white")).right;
  EXPECT_EQ(up.top, 350);
  EXPECT_GT(up.right, headRight + 50); // the flag
  EXPECT_EQ(down.bottom, -350);
  EXPECT_EQ(half.top, 350);
  EXPECT_EQ(half.right, headRight); // no flag
}

// The notes (a head with its flag), the rests and the bar lines of a system
// of every kind of bar stand apart.
TEST(SystemLayout, NoTwoGlyphsTouch) {
  const SetSystem system = SystemOf("dnd/NnD/d/klmn/e//ahah/F/");
  struct Box {
    double left;
    double right;
  };
  std::vector<Box> boxes;
  for (const Mark& mark : system.marks) {
    if (mark.kind == MarkKind::Shape && mark.note != 0) {
      boxes.push_back({mark.origin.x, mark.origin.x + HeadWidthMm});
    } else if (mark.kind == MarkKind::Shape && mark.shape == ShapeNamed("part_flag_up")) {
      // A flag belongs to the head just set: the note reaches as far.
      const ShapeBounds bounds = BoundsOf(mark.shape);
      boxes.back().right = std::max(boxes.back().right, mark.origin.x + bounds.right * Sp / 100);
    } else if (mark.kind == MarkKind::Rectangle &&
               (std::string_view(mark.part) == "bar" || std::string_view(mark.part) == "rest")) {
      boxes.push_back({Left(mark), Right(mark)});
    }
  }
  std::sort(boxes.begin(), boxes.end(), [](Box a, Box b) { return a.left < b.left; });
  for (std::size_t k = 1; k < boxes.size(); ++k) {
    EXPECT_GT(boxes[k].left, boxes[k - 1].right + 0.2 * Sp)
        << k << ": " << boxes[k - 1].left << " " << boxes[k - 1].right << " " << boxes[k].left;
  }
}

// Keeps what the engraving draws: each system from its clef on, its heads,
// polygons and texts; the pages and their heights.
class RecordingDevice final : public DrawingDevice {
public:
  struct System {
    double staffTop = 0;
    std::vector<Point> heads;
    std::vector<std::vector<Point>> staff;
    std::vector<std::vector<Point>> bars;
    std::size_t rests = 0;
    // How far up and down the page everything drawn in it reaches.
    double top = 1e9;
    double bottom = -1e9;
    // The texts drawn at its left margin: its bar number.
    std::vector<std::u32string> numbers;
  };
  struct Text {
    std::u32string text;
    Point origin;
    double size;
  };

  void BeginPage() override { pages.push_back({}); }
  void EndPage(double height) override { pageHeights.push_back(height); }
  void BeginSystem(double top) override {
    systemTop = top;
    pages.back().push_back({});
    pages.back().back().staffTop = top;
    inSystem = true;
  }
  void EndSystem() override {
    systemTop = 0;
    inSystem = false;
  }
  void FillShape(std::size_t shape, Point origin, double scale) override {
    origin.y += systemTop;
    if (shape == QuarterNoteShape()) {
      tempoNotes.push_back(origin);
      tempoNoteHeight = (BoundsOf(shape).top - BoundsOf(shape).bottom) * scale;
    }
    const ShapeBounds bounds = BoundsOf(shape);
    Reach(origin.y - bounds.top * scale, origin.y - bounds.bottom * scale);
  }
  void FillNote(std::size_t shape, Point origin, double scale, std::uint64_t number) override {
    FillShape(shape, origin, scale);
    origin.y += systemTop;
    pages.back().back().heads.push_back(origin);
    numbers.push_back(number);
  }
  void FillText(Point origin, double size, std::u32string_view text) override {
    origin.y += systemTop;
    texts.push_back({std::u32string(text), origin, size});
    const bool ascii = std::all_of(text.begin(), text.end(), [](char32_t c) { return c < 0x80; });
    Reach(origin.y - (ascii ? AsciiAscent : TextAscent) * size, origin.y + TextDescent * size);
    if (inSystem && origin.x == Margin) {
      pages.back().back().numbers.emplace_back(text);
    }
  }
  void FillPolygon(std::span<const Point> corners, std::string_view part) override {
    System& system = pages.back().back();
    std::vector<Point> placed(corners.begin(), corners.end());
    for (Point& corner : placed) {
      corner.y += systemTop;
      Reach(corner.y, corner.y);
    }
    if (part == "staff") {
      system.staff.push_back(placed);
    } else if (part == "bar") {
      system.bars.push_back(placed);
    } else if (part == "rest") {
      ++system.rests;
    }
  }
  void FillRectangle(Point corner, double width, double height, std::string_view part) override {
    const std::array<Point, 4> corners{{{corner.x, corner.y},
                                        {corner.x + width, corner.y},
                                        {corner.x + width, corner.y + height},
                                        {corner.x, corner.y + height}}};
    FillPolygon(corners, part);
  }
  void Finish() override { finished = true; }

  std::vector<System> Systems() const {
    std::vector<System> all;
    for (const auto& page : pages) {
      all.insert(all.end(), page.begin(), page.end());
    }
    return all;
  }

  std::vector<std::vector<System>> pages;
  std::vector<double> pageHeights;
  std::vector<Text> texts;
  std::vector<Point> tempoNotes;
  double tempoNoteHeight = 0;
  std::vector<std::uint64_t> numbers;
  double systemTop = 0;
  bool inSystem = false;
  bool finished = false;

private:
  void Reach(double top, double bottom) {
    if (inSystem) {
      System& system = pages.back().back();
      system.top = std::min(system.top, top);
      system.bottom = std::max(system.bottom, bottom);
    }
  }
};

double StaffEnd(const RecordingDevice::System& system) {
  double end = 0;
  for (const Point& corner : system.staff.front()) {
    end = std::max(end, corner.x);
  }
  return end;
}

std::u32string Digits(std::uint64_t number) {
  std::u32string digits;
  for (char c : std::to_string(number)) {
    digits.push_back(static_cast<char32_t>(c));
  }
  return digits;
}

std::string Repeated(std::string_view bar, int count) {
  std::string notes;
  for (int i = 0; i < count; ++i) {
    notes += bar;
  }
  return notes;
}

RecordingDevice Engrave(std::string_view notes, bool pagedA4 = false,
                        const ScoreHeading& heading = {}) {
  RecordingDevice device;
  Engraving engraving(device, pagedA4, heading);
  Play(engraving, notes);
  return device;
}

// Every system broken for want of room ends at the right margin, the last
// and one ended by a line break of the text at their natural width; each has
// its five staff lines.
TEST(EngravingSystems, BrokenForWantOfRoomAreJustified) {
  const std::string line = Repeated("defga/NM/", 8);
  const std::size_t systemsOfALine = Engrave(line).Systems().size();
  ASSERT_GE(systemsOfALine, 2U);
  const RecordingDevice device = Engrave(line + "|kD/kD/kD/|" + line);
  const auto systems = device.Systems();
  ASSERT_EQ(systems.size(), 2 * systemsOfALine + 1);
  for (std::size_t k = 0; k < systems.size(); ++k) {
    EXPECT_EQ(systems[k].staff.size(), 5U) << k;
    const bool endsALine =
        k + 1 == systemsOfALine || k == systemsOfALine || k + 1 == systems.size();
    if (endsALine) {
      EXPECT_LT(StaffEnd(systems[k]), RightMargin - 5) << k;
    } else {
      EXPECT_NEAR(StaffEnd(systems[k]), RightMargin, 0.1 * Sp) << k;
    }
  }
  EXPECT_EQ(systems[systemsOfALine].heads.size(), 6U);
}

// The next system starts at least two spaces below the lowest mark of the
// one above, and a staff distance at least; on the one tall page no further.
TEST(EngravingSystems, GoDownAsFarAsTheirMarksNeed) {
  for (const std::string& melody : {Repeated("DEFGA/", 10), Repeated("ddmf/nfm/", 12),
                                    Repeated("dndn/kD/", 12) + "|" + Repeated("NNNN/", 6)}) {
    const auto systems = Engrave(melody).Systems();
    ASSERT_GE(systems.size(), 3U) << melody;
    for (std::size_t k = 1; k < systems.size(); ++k) {
      const double gap = systems[k].top - systems[k - 1].bottom;
      const double distance = systems[k].staffTop - systems[k - 1].staffTop;
      EXPECT_GE(gap, 2 * Sp - 1e-9) << melody << " " << k;
      EXPECT_GE(distance, 17.5 - 1e-9) << melody << " " << k;
      EXPECT_TRUE(std::abs(distance - 17.5) < 1e-9 || std::abs(gap - 2 * Sp) < 1e-9)
          << melody << " " << k;
    }
  }
}

// Every system but the first shows the number of its first bar above its
// clef: the measure, of the MusicXML score too.
TEST(EngravingSystems, EverySystemAfterTheFirstNumbersItsFirstBar) {
  const std::string melody = Repeated("defga/NM/", 8) + "|kD/kD/kD/|" + Repeated("d/", 40);
  const auto systems = Engrave(melody).Systems();
  ASSERT_GE(systems.size(), 4U);
  EXPECT_TRUE(systems[0].numbers.empty());
  std::uint64_t bar = 1;
  for (std::size_t k = 0; k < systems.size(); ++k) {
    if (k > 0) {
      ASSERT_EQ(systems[k].numbers.size(), 1U) << k;
      EXPECT_EQ(systems[k].numbers[0], Digits(bar)) << k;
      EXPECT_LT(systems[k].staffTop - 4 * Sp, systems[k].top + 1e-9) << k;
    }
    // Each bar has one bar line: the final bar has two.
    bar += systems[k].bars.size() - (k + 1 == systems.size() ? 1 : 0);
  }
}

// The rests that end a paragraph never stand alone on a system: they take
// the bar of notes before them along, and the system they leave is still
// justified. A paragraph of rests alone is set as it comes.
TEST(EngravingSystems, NoSystemOfRestsAloneWhereTheParagraphHasNotes) {
  std::size_t taken = 0;
  for (int letters = 1; letters <= 40; ++letters) {
    for (const char* end : {"//", "/,/", "///"}) {
      const std::string paragraph = Repeated("defga/", letters) + end;
      const auto systems = Engrave(paragraph + "|dd/").Systems();
      ASSERT_GE(systems.size(), 2U);
      for (std::size_t k = 0; k + 1 < systems.size(); ++k) {
        EXPECT_FALSE(systems[k].heads.empty()) << paragraph << " " << k;
        const bool lastOfParagraph = k + 2 == systems.size();
        if (!lastOfParagraph) {
          EXPECT_NEAR(StaffEnd(systems[k]), RightMargin, 0.1 * Sp) << paragraph << " " << k;
        }
      }
      taken += systems.size() >= 3 && systems[systems.size() - 2].heads.size() <= 5;
    }
  }
  // Some of these paragraphs would end on a system of rests without the rule.
  EXPECT_GT(taken, 0U);
  const auto rests = Engrave(Repeated("/", 60)).Systems();
  ASSERT_GE(rests.size(), 2U);
  std::size_t restBars = 0;
  for (const auto& system : rests) {
    EXPECT_TRUE(system.heads.empty());
    restBars += system.rests;
  }
  EXPECT_EQ(restBars, 60U);
}

TEST(EngravingSystems, ABarLongerThanASystemIsTheOnlyOneBrokenInside) {
  const RecordingDevice device = Engrave(std::string(60, 'k') + "/");
  const auto systems = device.Systems();
  ASSERT_EQ(systems.size(), 2U);
  EXPECT_TRUE(systems[0].bars.empty());
  EXPECT_EQ(systems[0].heads.size() + systems[1].heads.size(), 60U);
  EXPECT_NEAR(StaffEnd(systems[0]), RightMargin, 0.01);
  std::vector<std::uint64_t> expected(60);
  for (std::size_t k = 0; k < expected.size(); ++k) {
    expected[k] = k + 1;
  }
  EXPECT_EQ(device.numbers, expected);
}

TEST(EngravingBars, EmptyBarsHoldAHalfRestAndTheLastBarLineIsTheFinalBar) {
  const struct {
    std::string_view notes;
    std::size_t heads;
    std::size_t rests;
    std::size_t barLines;
  } cases[] = {
      {"", 0, 1, 2},     // no bar at all: one bar with a half rest, the final bar
      {"/", 0, 1, 2},    // one empty bar
      {"dd/", 2, 0, 2},  // the final bar closes the last bar
      {"dd", 2, 0, 2},   // a bar the melody leaves open
      {"dd//", 2, 1, 3}, // the word's end leaves an empty bar
      {"ddm/FFK/", 6, 0, 3},
  };
  for (const auto& c : cases) {
    const auto systems = Engrave(c.notes).Systems();
    ASSERT_EQ(systems.size(), 1U) << c.notes;
    EXPECT_EQ(systems[0].heads.size(), c.heads) << c.notes;
    EXPECT_EQ(systems[0].rests, c.rests) << c.notes;
    EXPECT_EQ(systems[0].bars.size(), c.barLines) << c.notes;
  }
}

// A bar's words are one text in the text font's widths, its capitals 3.5 mm
// tall, centred over the bar, its baseline 3 mm above the staff; a bar
// widens to hold them.
TEST(EngravingWords, StandAboveTheMiddleOfTheirBar) {
  RecordingDevice device;
  Engraving engraving(device, false);
  LetterMelody melody(engraving);
  melody.Note('d');
  melody.BarLine();
  melody.Words(",");
  melody.BarLine();
  melody.Words("\xC3\xA9");
  melody.Words("\xFF");
  melody.BarLine();
  melody.End();
  const auto systems = device.Systems();
  ASSERT_EQ(systems.size(), 1U);
  const double size = 3.5 * 1000 / 688;
  ASSERT_EQ(device.texts.size(), 3U);
  EXPECT_EQ(device.texts[0].text, U"= 120");
  const auto& bars = systems[0].bars;
  ASSERT_EQ(bars.size(), 4U);
  auto middleOf = [&](std::size_t bar) { return (bars[bar][1].x + bars[bar + 1][0].x) / 2; };
  const auto& comma = device.texts[1];
  EXPECT_EQ(comma.text, U",");
  EXPECT_NEAR(comma.size, size, 1e-9);
  EXPECT_NEAR(comma.origin.x, middleOf(0) - 278 * size / 1000 / 2, 1e-9);
  EXPECT_NEAR(comma.origin.y, systems[0].staffTop - 3, 1e-9);
  // A byte of a one-byte code page is its Windows-1252 character.
  const auto& letters = device.texts[2];
  EXPECT_EQ(letters.text, U"\u00E9\u00FF");
  EXPECT_NEAR(letters.origin.x, middleOf(1) - (556 + 500) * size / 1000 / 2, 1e-9);
}

TEST(EngravingWords, ABarWidensToHoldItsWords) {
  RecordingDevice device;
  Engraving engraving(device, false);
  LetterMelody melody(engraving);
  melody.Words("\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94"); // three em dashes
  melody.BarLine();
  melody.End();
  const auto systems = device.Systems();
  ASSERT_EQ(systems.size(), 1U);
  const auto& bars = systems[0].bars;
  const double size = 3.5 * 1000 / 688;
  EXPECT_GE(bars[0][0].x - (Margin + 3.2 * Sp), 3 * 1000 * size / 1000 + Sp - 1e-9);
}

// The title, when there is one, centred on the page, and the tempo mark at
// the left margin, both above the first staff; the pages after the first
// have no heading and show their number centred below their systems.
TEST(EngravingHeading, TitleTempoMarkAndPageNumbers) {
  ScoreHeading heading;
  heading.tempo = 96;
  heading.title = "Vzkaz";
  const RecordingDevice device = Engrave(Repeated("defga/", 90), true, heading);
  ASSERT_EQ(device.pages.size(), 2U);
  ASSERT_GE(device.texts.size(), 3U);
  const auto& title = device.texts[0];
  EXPECT_EQ(title.text, U"Vzkaz");
  const double titleSize = 5 * 1000.0 / 688;
  const double titleWidth = (667 + 500 + 500 + 556 + 500) * titleSize / 1000;
  EXPECT_NEAR(title.origin.x, (210 - titleWidth) / 2, 1e-9);
  EXPECT_NEAR(title.origin.y, 26.5, 1e-9);
  EXPECT_EQ(device.texts[1].text, U"= 96");
  ASSERT_EQ(device.tempoNotes.size(), 1U);
  EXPECT_GT(device.texts[1].origin.x, device.tempoNotes[0].x);
  EXPECT_LT(device.texts[1].origin.y, device.pages[0][0].staffTop - 3 - 3.5);
  EXPECT_NEAR(device.pages[1].front().staffTop, 20 + 7, 1e-9);
  const auto pageNumber = std::find_if(device.texts.begin(), device.texts.end(),
                                       [](const auto& text) { return text.origin.y == 297 - 10; });
  ASSERT_NE(pageNumber, device.texts.end());
  const auto& number = *pageNumber;
  EXPECT_EQ(number.text, U"2");
  EXPECT_NEAR(number.origin.x, (210 - 556 * (3 * 1000.0 / 688) / 1000) / 2, 1e-9);
  EXPECT_NEAR(number.origin.y, 297 - 10, 1e-9);
}

// A title that does not fit between the margins is broken at a blank into
// two lines, and only then made smaller, down to two thirds of its size; it
// never passes a margin, and the tempo mark stands below it, its note as
// tall as a capital and a half of the text beside it.
TEST(EngravingHeading, ALongTitleBreaksAtABlankThenShrinks) {
  const double fullSize = text_font::SizeForCapHeight(5);
  const struct {
    std::size_t length;
    std::size_t lines;
    bool fullSized;
  } cases[] = {{10, 1, true}, {60, 2, true}, {120, 2, false}, {400, 3, false}};
  for (const auto& c : cases) {
    ScoreHeading heading;
    std::string title;
    while (title.size() < c.length) {
      title += "Meet me at the mill by the river, ";
    }
    heading.title = title.substr(0, c.length);
    const RecordingDevice device = Engrave("d/", true, heading);
    std::vector<RecordingDevice::Text> lines;
    for (const auto& text : device.texts) {
      if (text.origin.y < device.Systems().front().top && text.text != U"= 120") {
        lines.push_back(text);
      }
    }
    ASSERT_EQ(lines.size(), c.lines) << c.length;
    for (const auto& line : lines) {
      EXPECT_GE(line.origin.x, 20 - 1e-9) << c.length;
      EXPECT_LE(line.origin.x + text_font::Width(line.text, line.size), 190 + 1e-9) << c.length;
      EXPECT_GE(line.size, fullSize * 2 / 3 - 1e-9) << c.length;
      EXPECT_EQ(line.size == fullSize, c.fullSized) << c.length;
    }
    const auto tempo = std::find_if(device.texts.begin(), device.texts.end(),
                                    [](const auto& text) { return text.text == U"= 120"; });
    ASSERT_NE(tempo, device.texts.end());
    EXPECT_GT(tempo->origin.y - 2.5, lines.back().origin.y + 0.22 * lines.back().size) << c.length;
    EXPECT_NEAR(device.tempoNoteHeight, 1.5 * 2.5, 1e-9);
    EXPECT_LT(tempo->origin.y, device.Systems().front().top) << c.length;
  }
}

// An A4 page takes systems while their marks, set as the tall page sets
// them, stay above its bottom margin; a full page spreads them down to the
// margin, the last page keeps the natural distances.
TEST(EngravingPages, FillEachA4PageAndSpreadItsSystems) {
  constexpr double PageBottom = 297 - 20;
  for (int count : {1, 12, 13, 30}) {
    const std::string melody = Repeated(std::string(28, 'd') + "/", count);
    const RecordingDevice paged = Engrave(melody, true);
    const auto natural = Engrave(melody).Systems();
    ASSERT_EQ(paged.Systems().size(), static_cast<std::size_t>(count));
    EXPECT_EQ(paged.pageHeights, std::vector<double>(paged.pages.size(), 297.0)) << count;
    EXPECT_TRUE(paged.finished);
    std::size_t first = 0;
    for (std::size_t p = 0; p < paged.pages.size(); ++p) {
      const auto& page = paged.pages[p];
      // Where the natural layout puts the page's systems, from its first.
      const double firstTop =
          p == 0 ? natural[0].staffTop
                 : 20 + std::max(7.0, natural[first].staffTop - natural[first].top);
      std::size_t fitting = 0;
      while (
          first + fitting < natural.size() &&
          (fitting == 0 || firstTop + natural[first + fitting].bottom - natural[first].staffTop <=
                               PageBottom + 1e-9)) {
        ++fitting;
      }
      EXPECT_EQ(page.size(), fitting) << count << " " << p;
      EXPECT_LE(page.back().bottom, PageBottom + 1e-9) << count << " " << p;
      for (std::size_t k = 1; k < page.size(); ++k) {
        const double distance = page[k].staffTop - page[k - 1].staffTop;
        const double naturalDistance =
            natural[first + k].staffTop - natural[first + k - 1].staffTop;
        if (p + 1 == paged.pages.size()) {
          EXPECT_NEAR(distance, naturalDistance, 1e-9) << count << " " << p;
        } else {
          EXPECT_GE(distance, naturalDistance - 1e-9) << count << " " << p;
        }
      }
      if (p + 1 < paged.pages.size() && page.size() > 1) {
        EXPECT_NEAR(page.back().bottom, PageBottom, 1e-9) << count << " " << p;
      }
      first += page.size();
    }
  }
}

TEST(EngravingPages, OneTallPageIsAsHighAsItsSystemsAndMargins) {
  for (int systems : {1, 2, 15}) {
    const RecordingDevice device = Engrave(Repeated(std::string(28, 'd') + "/", systems));
    EXPECT_EQ(device.pages.size(), 1U);
    ASSERT_EQ(device.pageHeights.size(), 1U);
    EXPECT_EQ(device.pageHeights[0], std::ceil(device.Systems().back().bottom + 20 - 1e-9))
        << systems;
  }
}

// Bytes in memory; a refusal throws.
class MemoryTarget final : public OutputTarget {
public:
  void Put(std::string_view bytes) override { data += bytes; }
  void PutAt(std::uint64_t offset, std::string_view bytes) override {
    ASSERT_LE(offset + bytes.size(), data.size());
    data.replace(offset, bytes.size(), bytes);
  }
  std::uint64_t Size() const override { return data.size(); }
  [[noreturn]] void Refuse(std::string_view reason) override {
    throw std::runtime_error(std::string(reason));
  }

  std::string data;
};

std::string Between(const std::string& text, std::string_view before, std::string_view after) {
  const std::size_t start = text.find(before);
  if (start == std::string::npos) {
    return {};
  }
  const std::size_t from = start + before.size();
  return text.substr(from, text.find(after, from) - from);
}

TEST(SvgWriter, WritesItsHeightIntoTheFieldsReservedAtTheStart) {
  MemoryTarget target;
  {
    SvgWriter writer(target);
    Play(writer, Repeated("defga/", 8));
  }
  const double height = Engrave(Repeated("defga/", 8)).pageHeights.at(0);
  EXPECT_NEAR(std::stod(Between(target.data, "height=\"", "mm\"")), height, 0.005);
  const std::string viewBox = Between(target.data, "viewBox=\"", "\"");
  EXPECT_EQ(viewBox.size(), std::string("0 0 210 000000000089.5").size());
  EXPECT_NEAR(std::stod(viewBox.substr(8)), height, 0.005);
  EXPECT_EQ(target.data.substr(target.data.size() - 7), "</svg>\n");
}

TEST(SvgWriter, DefinesEachShapeOnceAndUsesItAfterThat) {
  MemoryTarget target;
  SvgWriter writer(target);
  Play(writer, Repeated("dd/", 3) + "d/");
  std::size_t definitions = 0;
  for (std::size_t at = target.data.find("<path id="); at != std::string::npos;
       at = target.data.find("<path id=", at + 1)) {
    ++definitions;
  }
  std::size_t uses = 0;
  for (std::size_t at = target.data.find("<use "); at != std::string::npos;
       at = target.data.find("<use ", at + 1)) {
    ++uses;
  }
  // The tempo's note, the clef, the black head, the lone eighth.
  EXPECT_EQ(definitions, 4U);
  EXPECT_EQ(uses, 1U + 1U + 7U);
}

// Each note, and nothing else, carries its number in the melody, across bars
// and lines: "n1", "n2", and so on, in melody order.
TEST(SvgWriter, EachNoteCarriesItsNumberInMelodyOrder) {
  MemoryTarget target;
  {
    SvgWriter writer(target);
    Play(writer, Repeated("dE/,/", 20) + "//f/");
  }
  std::vector<std::string> ids;
  std::size_t uses = 0;
  for (std::size_t at = target.data.find("<use "); at != std::string::npos;
       at = target.data.find("<use ", at + 1)) {
    ++uses;
    const std::string use = target.data.substr(at, target.data.find('>', at) - at);
    if (use.find("id=") != std::string::npos) {
      ids.push_back(Between(use, "id=\"", "\""));
    }
  }
  std::vector<std::string> expected;
  for (int note = 1; note <= 41; ++note) {
    expected.push_back("n" + std::to_string(note));
  }
  EXPECT_EQ(ids, expected);
  // The other uses (the clefs, the flags, the tempo's note) carry none.
  EXPECT_GT(uses, ids.size());
}

// The objects of a PDF file as its offset table gives them.
std::map<int, std::size_t> ObjectOffsets(const std::string& pdf) {
  const std::size_t table = std::stoul(Between(pdf, "startxref\n", "\n"));
  EXPECT_EQ(pdf.compare(table, 5, "xref\n"), 0);
  const int count = std::stoi(Between(pdf.substr(table), "xref\n0 ", "\n"));
  std::map<int, std::size_t> offsets;
  const std::size_t entries = pdf.find('\n', table + 5) + 1;
  for (int object = 1; object < count; ++object) {
    const std::string entry = pdf.substr(entries + 20 * static_cast<std::size_t>(object), 20);
    EXPECT_EQ(entry.substr(10), " 00000 n \n") << "object " << object;
    offsets[object] = std::stoul(entry.substr(0, 10));
  }
  return offsets;
}

// The narrower page that the web page sets for a phone's screen: every
// system between its margins, broken and justified for its width, every text
// inside them and the title centred, the one tall page's margin and the
// SVG's width its own.
TEST(EngravingNarrowPage, SetsEverySystemBetweenItsMargins) {
  struct Narrow {
    Narrow() { page::Pictures = {90, 4}; }
    ~Narrow() { page::Pictures = {}; }
  } narrow;
  ScoreHeading heading;
  heading.title = "Vzkaz";
  const std::string melody = Repeated("defga/NM/,/", 6);
  RecordingDevice device;
  Engraving engraving(device, false, heading);
  Play(engraving, melody);
  const auto systems = device.Systems();
  ASSERT_GE(systems.size(), 4U);
  for (std::size_t k = 0; k < systems.size(); ++k) {
    ASSERT_EQ(systems[k].staff.size(), 5U) << k;
    EXPECT_DOUBLE_EQ(systems[k].staff.front().front().x, 4) << k;
    EXPECT_NEAR(StaffEnd(systems[k]), 86, k + 1 < systems.size() ? 0.1 * Sp : 30) << k;
  }
  for (const auto& text : device.texts) {
    EXPECT_GE(text.origin.x, 4);
    EXPECT_LE(text.origin.x + text_font::Width(text.text, text.size), 86 + 1e-9);
  }
  EXPECT_NEAR(device.texts[0].origin.x + text_font::Width(U"Vzkaz", device.texts[0].size) / 2, 45,
              1e-9);
  EXPECT_EQ(device.pageHeights.at(0), std::ceil(systems.back().bottom + 4 - 1e-9));
  MemoryTarget target;
  {
    SvgWriter writer(target);
    Play(writer, melody);
  }
  EXPECT_EQ(Between(target.data, " width=\"", "\""), "90mm");
  EXPECT_EQ(Between(target.data, "viewBox=\"0 0 ", " "), "90");
}

TEST(PdfWriter, EveryObjectStartsWhereTheOffsetTableSays) {
  for (const int bars : {0, 100}) {
    MemoryTarget target;
    {
      PdfWriter writer(target);
      Play(writer, Repeated("defga/", bars));
    }
    const std::string& pdf = target.data;
    EXPECT_EQ(pdf.substr(0, 9), "%PDF-1.4\n");
    EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
    const auto offsets = ObjectOffsets(pdf);
    ASSERT_FALSE(offsets.empty());
    for (const auto& [object, offset] : offsets) {
      const std::string start = std::to_string(object) + " 0 obj\n";
      EXPECT_EQ(pdf.compare(offset, start.size(), start), 0) << "object " << object;
    }
    const std::size_t pages = bars == 0 ? 1 : 2;
    EXPECT_NE(pdf.find("/Count " + std::to_string(pages) + " >>"), std::string::npos);
  }
}

TEST(PdfWriter, EachContentStreamHasTheLengthItsObjectGives) {
  MemoryTarget target;
  PdfWriter writer(target);
  Play(writer, Repeated("DEFGA/", 60));
  const std::string& pdf = target.data;
  const auto offsets = ObjectOffsets(pdf);
  int streams = 0;
  for (std::size_t at = pdf.find("<< /Length "); at != std::string::npos;
       at = pdf.find("<< /Length ", at + 1)) {
    const std::string length = Between(pdf.substr(at), "<< /Length ", " ");
    const std::size_t data = pdf.find("stream\n", at) + 7;
    std::size_t expected = 0;
    if (pdf.compare(at + 11 + length.size(), 5, " 0 R ") == 0) {
      const std::size_t object = offsets.at(std::stoi(length));
      expected = std::stoul(Between(pdf.substr(object), "obj\n", "\n"));
    } else {
      expected = std::stoul(length);
    }
    // An end of line, which the length leaves out, stands between the data
    // and "endstream".
    EXPECT_EQ(pdf.compare(data + expected, 11, "\nendstream\n"), 0) << "the stream at " << at;
    ++streams;
  }
  // The page's, the shape's, and the text font's program, its map of codes
  // to glyphs and its map of codes to characters.
  EXPECT_EQ(streams, 5);
}

} // namespace
