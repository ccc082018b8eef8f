#pragma once

// The notes set as an engraver would, from the events of the melody: systems
// on A4 width (see system_layout.h), each opened by a treble clef and broken
// at bar lines, the text's line breaks and the width of the page; a bar
// longer than a whole system is the one broken inside. The first page opens
// with the heading, the title centred and the tempo mark at the left; every
// A4 page after the first carries its number. It holds one system of bars at
// most and draws it on the devices as soon as the next bar no longer fits.

#include "melody/drawing_device.h"
#include "melody/melody_sink.h"
#include "melody/score_heading.h"
#include "melody/system_layout.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace engraving {
// Above the first staff of the first page: the title and the tempo mark.
// The marks above the title's capitals (Š, Ř, Ů) stay below the margin.
inline constexpr double HeadingHeight = 11.5;
inline constexpr double TitleHeight = 5;
inline constexpr double TitleBaseline = Margin + 6.5;
inline constexpr double TempoHeight = 2.5;
inline constexpr double TempoBaseline = Margin + 10.5;
inline constexpr double PageNumberHeight = 3;
inline constexpr double PageNumberBaselineBelowPage = Margin / 2;
// The stems and beams below a staff reach down as far as this past the room
// that every system has below its staff: the last system of a page needs it
// too, so that nothing reaches into the bottom margin.
inline constexpr double LastSystemExtra = 3;
} // namespace engraving

// A device that the engraving draws on, and how its pages are cut: systems
// on A4 pages one after another, or all on one page as tall as they need.
struct PictureDevice {
  DrawingDevice* device;
  bool pagedA4;
};

class Engraving final : public MelodySink {
public:
  // Every system goes on each device: the systems and the places in them
  // are set once for all the devices.
  Engraving(const std::vector<PictureDevice>& devices, const ScoreHeading& heading);
  Engraving(DrawingDevice& device, bool pagedA4, const ScoreHeading& heading = {})
      : Engraving({{&device, pagedA4}}, heading) {}

  void Note(MelodyNote note) override;
  void Words(std::string_view text) override;
  void Rest() override { open_.rest = true; }
  void BarLine() override;
  // The system so far is drawn at its natural width; the next bar starts
  // the next.
  void LineBreak() override;
  void End() override;

  // The count of systems that an A4 page holds: the first page below its
  // heading, the others from the top margin.
  static std::size_t LinesPerPage(bool firstPage);

private:
  struct Pages {
    PictureDevice picture;
    bool pageOpen = false;
    std::size_t linesOnPage = 0;
    std::size_t pageCount = 0;
  };

  bool Fits(const engraving::BarWidths& widths) const;
  void AddBar(engraving::EngravedBar bar);
  // Draws the system; a justified one is widened to the right margin.
  void DrawLine(bool justified);
  void BeginPage(Pages& pages) const;
  void DrawOn(Pages& pages, const engraving::SetLine& line) const;
  static void DrawMark(DrawingDevice& device, const engraving::Mark& mark, double top);
  static double PageHeight(const Pages& pages);

  ScoreHeading heading_;
  std::vector<Pages> devices_;
  std::vector<engraving::EngravedBar> line_;
  // The natural widths of the system so far, its clef included.
  engraving::BarWidths lineWidths_;
  engraving::EngravedBar open_;
  // The natural rooms of the open bar's notes.
  double openRooms_ = 0;
  std::uint64_t notesSoFar_ = 0;
};
