#pragma once

// The melody as a partwise MusicXML 3.1 score: one part, one measure for
// each bar, without a time signature, on the page and at the scale of the
// pictures. A score that follows the engraving's layout starts a system
// and a page where the A4 pages of the pictures do, and says so, so that a
// notation program shows the bars on the same lines: it holds the measures
// of a page until their systems are placed. Otherwise each part of the
// score is written as its event comes, and only the text's line breaks
// start systems.

#include "channels/output_target.h"
#include "melody/engraving.h"
#include "melody/melody_sink.h"
#include "melody/score_heading.h"
#include "melody/score_layout.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

class MusicXmlWriter final : public MelodySink, public LayoutListener {
public:
  // Writes the score's head at once: its title, the program that made it,
  // the page and the instrument. Where `layout` is given, the engraving
  // must have the melody's events before this writer: it places each
  // system before the writer meets its end.
  MusicXmlWriter(OutputTarget& target, const ScoreHeading& heading, Engraving* layout = nullptr);

  void Note(MelodyNote note) override;
  void Words(std::string_view text) override;
  void Rest() override;
  void BarLine() override;
  // Without a layout to follow, the next measure starts a new system.
  void LineBreak() override { newSystem_ = newSystem_ || !followsLayout_; }
  void End() override;

  void SystemStarts(std::uint64_t measure, bool newPage) override;

private:
  // Opens the measure of the coming bar, unless it is open already.
  void EnterBar();
  void OpenMeasure();
  // The score's text, held while the layout of its measures is not known.
  void Put(std::string_view text);

  OutputTarget& target_;
  int tempo_;
  bool followsLayout_;
  std::uint64_t measureNumber_ = 0;
  // The bar line of the last measure has come, but its end tag waits: the
  // last measure holds the final bar line.
  bool measureComplete_ = false;
  bool newSystem_ = false;
  bool newPage_ = false;
  // Following a layout: the text not yet written, from `heldStart_` on,
  // and where in it each held measure's content starts.
  std::string held_;
  std::size_t heldStart_ = 0;
  std::deque<std::pair<std::uint64_t, std::size_t>> heldMeasures_;
};
