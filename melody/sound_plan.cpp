/*
 * Runs a tick count over notes and bar lines and turns it into samples. A note is held until the
 * next note or bar line settles its length, then goes to the sink. Bar lines then report the end
 * reached.
 */
#include "melody/sound_plan.h"

#include <cstddef>

namespace {

constexpr std::uint32_t TicksPerQuarter = 480;
constexpr std::uint32_t EighthTicks = TicksPerQuarter / 2;
constexpr std::uint32_t HalfTicks = TicksPerQuarter * 2;

// A dot's 240 ticks sound for 210, or for 120 at the end of a bar.
constexpr std::uint32_t SoundedTicks(std::uint32_t ticks, bool lastOfBar) {
  return lastOfBar ? ticks / 2 : ticks / 8 * 7;
}

// A tick is 60 / (480 * tempo) seconds: 44100 * 60 / 480 = 11025 / 2
// samples at a tempo of 1.
constexpr std::uint64_t SamplesTimesTempo = 11025;
constexpr std::uint64_t TicksTimesTempo = 2;

} // namespace

SoundPlan::SoundPlan(SoundSink& sink, int tempo)
    : sink_(sink), tempo_(static_cast<std::uint64_t>(tempo)) {}

// At tempo 120, tick 480 is sample 480 * 11025 / 240 = 22050.
std::uint64_t SoundPlan::SampleAt(std::uint64_t tick) const {
  return tick * SamplesTimesTempo / (TicksTimesTempo * tempo_);
}

void SoundPlan::Note(MelodyNote note) {
  if (held_) {
    SoundHeld(false);
  }
  const std::uint32_t ticks = note.half ? HalfTicks : EighthTicks;
  held_ = HeldNote{tick_, ticks, MidiKeyOfDegree.at(static_cast<std::size_t>(note.degree))};
  // Moves by the full value, so the silence after the note is kept.
  tick_ += ticks;
}

void SoundPlan::SoundHeld(bool lastOfBar) {
  const std::uint64_t start = SampleAt(held_->tick);
  const std::uint64_t end = SampleAt(held_->tick + SoundedTicks(held_->ticks, lastOfBar));
  sink_.Sound({start, static_cast<std::uint32_t>(end - start), held_->key});
  held_.reset();
}

void SoundPlan::BarLine() {
  if (held_) {
    SoundHeld(true);
  } else {
    tick_ += HalfTicks;
  }
  sink_.Through(SampleAt(tick_));
}
