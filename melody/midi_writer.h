#pragma once

// The melody as a Standard MIDI File: format 0, one track on the first
// channel, 480 ticks a quarter note, named by the title (or "Morse") and
// played by the heading's instrument. Each note sounds for 7/8 of its value
// and is silent for the rest, so that repeated pitches stay apart; each
// empty bar is a half rest of silence, and words make no sound.

#include "channels/output_target.h"
#include "melody/melody_sink.h"
#include "melody/score_heading.h"

#include <cstdint>
#include <string_view>

class MidiWriter : public MelodySink {
public:
  // A track chunk's length has 32 bits.
  static constexpr std::uint64_t MostTrackBytes = 0xFFFFFFFF;

  // Writes the header, the track's name, the tempo and the instrument at
  // once. A melody whose track would pass `mostTrackBytes` (at most
  // MostTrackBytes) is refused.
  MidiWriter(OutputTarget& target, const ScoreHeading& heading,
             std::uint64_t mostTrackBytes = MostTrackBytes);

  void Note(MelodyNote note) override;
  void Words(std::string_view) override {}
  // A half rest of silence.
  void Rest() override;
  void BarLine() override {}
  void LineBreak() override {}
  void End() override;

private:
  void PutTrackEvent(std::string_view bytes);
  void PutTrackName(std::string_view name);
  OutputTarget& target_;
  std::uint64_t trackLengthOffset_;
  std::uint64_t mostTrackBytes_;
  // The bytes of the track's events so far.
  std::uint64_t trackLength_ = 0;
  // The silence since the last event, to be carried by the next one: the
  // rests, and the unsounded eighth of the last note.
  std::uint32_t pendingTicks_ = 0;
};
