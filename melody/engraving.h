#pragma once

// The notes set as an engraver would, from the events of the melody: lines
// of staff on A4 width, each opened by a treble clef and broken only at bar
// lines, the glyphs of the font side by side at their own advances, words
// above their bars in the text font, a half rest in every bar without a
// note and the final double bar at the end. The first page opens with the
// heading, the title centred and the tempo mark at the left; every A4 page
// after the first carries its number. It holds one line of bars at most and
// draws each line on the devices as soon as the next bar no longer fits on
// it.

#include "melody/drawing_device.h"
#include "melody/melody_sink.h"
#include "melody/score_heading.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The measures of the page, in millimetres.
namespace engraving {
inline constexpr double Margin = 20;
inline constexpr double StaffHeight = 7;
inline constexpr double StaffDistance = 17.5;
// Above each staff, within its distance: room for the words and the clef.
inline constexpr double AboveStaff = 7;
// The capitals of the words.
inline constexpr double WordsHeight = 3.5;
inline constexpr double WordsBaselineAboveStaff = 3;
// Above the first staff of the first page: the title and the tempo mark.
inline constexpr double HeadingHeight = 11.5;
inline constexpr double TitleHeight = 5;
inline constexpr double TitleBaseline = Margin + 5.5;
inline constexpr double TempoHeight = 2.5;
inline constexpr double TempoBaseline = Margin + 10.5;
inline constexpr double PageNumberHeight = 3;
inline constexpr double PageNumberBaselineBelowPage = Margin / 2;

enum class MarkKind { Shape, Box, Text };

// What a line draws, in order, placed across the page and from the top of
// its staff down: a shape of the font at its scale, the outline of a box
// whose scale is the width of its outline, or text whose scale is its size.
struct Mark {
  MarkKind kind;
  std::size_t shape;
  Point origin;
  double scale;
  double width;
  double height;
  // The note's number in the melody, from 1; 0 for a mark that is no note.
  std::uint64_t note = 0;
  std::u32string text;
};
using SetLine = std::vector<Mark>;
} // namespace engraving

// A device that the engraving draws on, and how its pages are cut: lines
// on A4 pages one after another, or all on one page as tall as they need.
struct PictureDevice {
  DrawingDevice* device;
  bool pagedA4;
};

class Engraving final : public MelodySink {
public:
  // Every line goes on each device: the lines and the places in them are
  // set once for all the devices.
  Engraving(const std::vector<PictureDevice>& devices, const ScoreHeading& heading);
  Engraving(DrawingDevice& device, bool pagedA4, const ScoreHeading& heading = {})
      : Engraving({{&device, pagedA4}}, heading) {}

  void Note(MelodyNote note) override;
  void Words(std::string_view text) override;
  void Rest() override { open_.rest = true; }
  void BarLine() override;
  // The line so far is drawn; the next bar starts the next.
  void LineBreak() override;
  void End() override;

  // The count of glyphs of the staff that a line holds, clef included.
  static std::size_t GlyphsPerLine();
  // The count of lines that an A4 page holds, the first below its heading
  // too.
  static std::size_t LinesPerPage();

private:
  struct Bar {
    // The font's letters of the notes.
    std::string notes;
    // The number of the bar's first note in the melody.
    std::uint64_t firstNote = 0;
    bool rest = false;
    // The characters above the bar, as many as the line's width shows.
    std::u32string words;
    // The glyph that ends the bar: '/' a bar line, '*' the final double
    // bar, none when a bar too long for a line goes on in the next.
    char closing = 0;
  };

  struct Pages {
    PictureDevice picture;
    bool pageOpen = false;
    std::size_t linesOnPage = 0;
    std::size_t pageCount = 0;
  };

  static std::size_t GlyphsOf(const Bar& bar);
  void AddBar(Bar bar);
  void DrawLine();
  engraving::SetLine SetTheLine() const;
  static double SetBar(const Bar& bar, double x, engraving::SetLine& line);
  static void SetWords(const std::u32string& words, double centre, engraving::SetLine& line);
  void BeginPage(Pages& pages) const;
  void DrawOn(Pages& pages, const engraving::SetLine& line) const;
  static void DrawMark(DrawingDevice& device, const engraving::Mark& mark, double top);
  static double PageHeight(const Pages& pages);

  ScoreHeading heading_;
  std::vector<Pages> devices_;
  std::vector<Bar> line_;
  std::size_t glyphsInLine_ = 1;
  Bar open_;
  std::uint64_t notesSoFar_ = 0;
};
