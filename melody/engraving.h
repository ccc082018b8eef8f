#pragma once

// The notes set as an engraver would, from the events of the melody: systems
// on A4 width (or page.h's narrower one for a screen), each opened by a
// treble clef, every system after the first with the number of its first
// bar, broken at bar lines, the text's line breaks and the width of the page
// (see line_breaking.h); a bar longer than a whole system is the one broken
// inside. The first page opens with the heading (see heading.h); every A4
// page after the first carries its number. Systems go down the page as far
// apart as their marks need: the next starts at least two spaces below the
// lowest mark of the one above, and a full A4 page spreads its systems down
// to its bottom margin. It holds the lines of a paragraph and the systems of
// a page at most, and draws them once they are placed for good.

#include "melody/drawing_device.h"
#include "melody/heading.h"
#include "melody/line_breaking.h"
#include "melody/melody_sink.h"
#include "melody/score_heading.h"
#include "melody/score_layout.h"
#include "melody/system_layout.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace engraving {
// The least room between the marks of one system and those of the next.
inline constexpr double SystemGap = 2 * Space;
inline constexpr double PageNumberHeight = 3;
inline constexpr double PageNumberBaselineBelowPage = Margin / 2;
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
  Engraving(const Engraving&) = delete;
  Engraving& operator=(const Engraving&) = delete;

  // A score that keeps the layout of the A4 pages learns where each of
  // their systems and pages starts.
  void Follow(LayoutListener& listener) { listeners_.push_back(&listener); }

  void Note(MelodyNote note) override;
  void Words(std::string_view text) override;
  void Rest() override { open_.rest = true; }
  void BarLine() override;
  // The paragraph's last system is set at its natural width; the next bar
  // starts the next.
  void LineBreak() override;
  void End() override;

private:
  // A system set, and where its staff's top line stands on its page.
  struct Placed {
    engraving::SetSystem system;
    double staffTop = 0;
    // The measure that it starts, 0 where it starts inside one.
    std::uint64_t measure = 0;
  };

  void AddBar(engraving::EngravedBar bar);
  void SetLine(engraving::EngravedLine line);
  void PlaceOnPages(Placed placed);
  void PlaceOnSheet(Placed& placed);
  // Draws the A4 page held so far, its systems spread to the bottom margin
  // where `spread` says so.
  void DrawPage(bool spread);
  void BeginPage(DrawingDevice& device, std::size_t number, bool numbered) const;
  static void DrawSystem(DrawingDevice& device, const Placed& placed);
  static void DrawMark(DrawingDevice& device, const engraving::Mark& mark, double top);
  // Where the staff of `system` stands below a system whose staff stands
  // at `aboveTop` and whose marks reach down to `aboveBottom`, or as the
  // first of a page whose room starts at `roomTop`.
  static double StaffTopBelow(double aboveTop, double aboveBottom,
                              const engraving::SetSystem& system);
  static double FirstStaffTop(double roomTop, const engraving::SetSystem& system);

  engraving::SetHeading heading_;
  std::vector<DrawingDevice*> paged_;
  std::vector<DrawingDevice*> sheets_;
  std::vector<LayoutListener*> listeners_;
  engraving::LineBreaker lines_;
  engraving::EngravedBar open_;
  // The natural rooms of the open bar's notes.
  double openRooms_ = 0;
  std::uint64_t notesSoFar_ = 0;
  std::uint64_t measure_ = 1;
  std::uint64_t systemsSet_ = 0;
  // The A4 page being filled, and the count of pages drawn before it.
  std::vector<Placed> page_;
  std::size_t pagesDrawn_ = 0;
  // The one page of the devices that are not cut into A4 pages: where its
  // last system stands, and how far down its marks reach.
  bool sheetOpen_ = false;
  double sheetStaffTop_ = 0;
  double sheetBottom_ = 0;
};
