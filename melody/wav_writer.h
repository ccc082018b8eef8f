#pragma once

// The melody as a WAV file: RIFF, 16-bit PCM, one channel at 44,100
// samples a second, timed as the MIDI file plays it (melody/sound_plan.h)
// and played by the synthesizer's timbre of the heading's instrument
// (melody/synth.h). The samples go out as the melody comes, each note's
// once its length is known, a block at a time; the two sizes of the header
// are written back at the end.

#include "channels/output_target.h"
#include "melody/melody_sink.h"
#include "melody/score_heading.h"
#include "melody/sound_plan.h"
#include "melody/synth.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

class WavWriter : public MelodySink, private SoundSink {
public:
  // The RIFF chunk's size, 36 bytes and the data, has 32 bits, and the data
  // is whole samples.
  static constexpr std::uint64_t MostDataBytes = 0xFFFFFFFF - 36 - 1;
  static constexpr std::size_t BlockBytes = std::size_t{64} * 1024;

  // Writes the header at once. A melody whose data would pass
  // `mostDataBytes` (at most MostDataBytes) is refused.
  WavWriter(OutputTarget& target, const ScoreHeading& heading,
            std::uint64_t mostDataBytes = MostDataBytes);

  void Note(MelodyNote note) override { plan_.Note(note); }
  void Words(std::string_view text) override { plan_.Words(text); }
  void Rest() override { plan_.Rest(); }
  void BarLine() override { plan_.BarLine(); }
  void LineBreak() override { plan_.LineBreak(); }
  void End() override;

private:
  static constexpr std::size_t BlockSamples = BlockBytes / 2;

  void Sound(const SoundedNote& note) override;
  void Through(std::uint64_t sample) override;
  // Renders up to `sample`, where only `notes` may sound.
  void RenderTo(std::uint64_t sample, std::span<const SoundedNote> notes);
  void PutBlock();

  OutputTarget& target_;
  std::uint64_t headerOffset_;
  std::uint64_t mostSamples_;
  Synth synth_;
  SoundPlan plan_;
  // The samples rendered so far, those of the block among them.
  std::uint64_t rendered_ = 0;
  std::array<std::int16_t, BlockSamples> samples_{};
  std::size_t blockSamples_ = 0;
  std::array<char, BlockBytes> bytes_{};
};
