#pragma once

// The melody as a partwise MusicXML 3.1 score: one part, one measure for
// each bar, without a time signature. Each part of the score is written as
// its event comes; the writer keeps only where it is in the score.

#include "channels/output_target.h"
#include "melody/melody_sink.h"
#include "melody/score_heading.h"

#include <cstdint>
#include <string_view>

class MusicXmlWriter : public MelodySink {
public:
  // Writes the score's head at once: its title, the program that made it
  // and the instrument.
  MusicXmlWriter(OutputTarget& target, const ScoreHeading& heading);

  void Note(MelodyNote note) override;
  void Words(std::string_view text) override;
  void Rest() override;
  void BarLine() override;
  // The next measure starts a new system.
  void LineBreak() override { newSystem_ = true; }
  void End() override;

private:
  // Opens the measure of the coming bar, unless it is open already.
  void EnterBar();
  void OpenMeasure();

  OutputTarget& target_;
  int tempo_;
  std::uint64_t measureNumber_ = 0;
  // The bar line of the last measure has come, but its end tag waits: the
  // last measure holds the final bar line.
  bool measureComplete_ = false;
  bool newSystem_ = false;
};
