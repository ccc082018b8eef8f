#pragma once

// One system of the pictures, set as engraving practice sets it: the clef,
// then each bar's notes at a room that grows with their value, a half rest
// centred in a bar without a note, the eighths of a group under one beam,
// the words centred above their bar, and the five staff lines drawn once,
// from the system's start to its last bar line. A system broken for want of
// room is justified: its spaces widen in proportion until its last bar line
// meets the right margin.

#include "melody/drawing_device.h"
#include "melody/melody_sink.h"
#include "melody/page.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engraving {

// The measures of the page, in millimetres: the A4 page's margin, and the
// margin round the page that the pictures are set on and the width between
// its sides' margins.
inline constexpr double Margin = page::A4Margin;
inline double PictureMargin() { return page::Pictures.margin; }
inline double LineWidth() { return page::Pictures.width - 2 * page::Pictures.margin; }
inline constexpr double StaffHeight = 7;
inline constexpr double Space = StaffHeight / 4;
inline constexpr double StaffDistance = 17.5;
// Above each staff, within its distance: room for the words and the clef.
inline constexpr double AboveStaff = 7;
// The decimals of the pictures' positions: a hundredth of a millimetre.
inline constexpr int PositionDecimals = 2;
// The capitals of the words.
inline constexpr double WordsHeight = 3.5;
inline constexpr double WordsBaselineAboveStaff = 3;
// The number of a system's first bar, above its clef.
inline constexpr double BarNumberHeight = 1.8;
inline constexpr double BarNumberAboveClef = 0.4;
// Text reaches this far above and below its baseline, in ems: the accents
// of capitals above, the tails of letters below; text of plain ASCII only
// as far as its tallest letters.
inline constexpr double TextAscent = 0.93;
inline constexpr double AsciiAscent = 0.76;
inline constexpr double TextDescent = 0.22;

// The measures of a system, in staff spaces. A note's room, its head and
// the space after it, grows by √2 with each doubling of its value, the
// proportion of the classic spacing tables (Ross, "The Art of Music
// Engraving"; Gould, "Behind Bars") that MuseScore's spacing follows too:
// a half note, two doublings longer, takes twice an eighth's room.
inline constexpr double ClefRoom = 3.2;
inline constexpr double AfterBarLine = 1.0;
inline constexpr double EighthRoom = 2.6;
inline constexpr double HalfRoom = 2 * EighthRoom;
// A bar without a note is as wide as a half note's, its rest in the middle.
inline constexpr double RestBarRoom = HalfRoom;
inline constexpr double HalfRestWidth = 1.2;
inline constexpr double HalfRestHeight = 0.5;
inline constexpr double WordsPadding = 1.0;
inline constexpr double StaffLineThickness = 0.14;
inline constexpr double BarLineThickness = 0.16;
inline constexpr double FinalGap = 0.4;
inline constexpr double FinalThickness = 0.5;
inline constexpr double StemThickness = 0.13;
inline constexpr double StemLength = 3.5;
inline constexpr double BeamThickness = 0.5;
// A beam rises or falls at most this much from its first stem to its last.
inline constexpr double MostBeamRise = 1.0;

enum class MarkKind { Shape, Text, Rectangle, Polygon };

// What a system draws, placed across the page and from the top of its staff
// down: a shape of the font at its scale (a note's with its number in the
// melody), text whose scale is its size, or a filled rectangle (its corners from the
// top left on, clockwise) or quadrilateral.
struct Mark {
  MarkKind kind = MarkKind::Shape;
  std::size_t shape = 0;
  Point origin{};
  double scale = 0;
  std::uint64_t note = 0;
  std::u32string text;
  std::array<Point, 4> corners{};
  // What a rectangle or quadrilateral is: "staff", "stem", "beam", "bar",
  // "rest".
  const char* part = "";
};
using SetLine = std::vector<Mark>;

enum class Closing { Continues, BarLine, Final };

// A bar as the engraving holds it until its system is set.
struct EngravedBar {
  std::vector<MelodyNote> notes;
  // The number of the bar's first note in the melody.
  std::uint64_t firstNote = 0;
  bool rest = false;
  // The characters above the bar, as many as a line's width shows.
  std::u32string words;
  // A bar too long for a line continues in the next without a bar line.
  Closing closing = Closing::Continues;
  // The number of the measure that the bar is, or a piece of, from 1, and
  // whether it starts there.
  std::uint64_t measure = 0;
  bool measureStart = true;
};

// A bar's width in millimetres at its natural spacing: the part that a
// justified system widens and the part that stays.
struct BarWidths {
  double fixed = 0;
  double stretch = 0;
};

BarWidths WidthsOf(const EngravedBar& bar);
// A note's room at the natural spacing, its head and the space after it.
double NoteRoom(const MelodyNote& note);
// What a bar with a bar line takes besides its notes.
double BarFrameWidth();
// The clef's room at the start of every system.
double ClefWidth();
// What the final double bar adds to a bar line.
double FinalExtraWidth();

// The marks of one system of `bars`, its spaces widened by `stretch` (1 for
// the natural spacing), with the number of its first bar above the clef
// where `barNumber` is not 0; where its staff ends, and how far its marks
// reach above and below the top of its staff.
struct SetSystem {
  SetLine marks;
  double staffEnd = 0;
  double top = 0;
  double bottom = 0;
};
SetSystem SetTheSystem(std::span<const EngravedBar> bars, double stretch,
                       std::uint64_t barNumber = 0);
// How far a mark reaches up and down, from the top of its staff.
struct Reach {
  double top;
  double bottom;
};
Reach ReachOf(const Mark& mark);

// The places of a note's parts, from the top of its staff: its head's
// centre line.
double HeadHeight(int degree);

} // namespace engraving
