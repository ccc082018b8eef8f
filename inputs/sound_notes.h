#pragma once

// The notes of a recording of the melody, found in its samples as they come:
// each note's start, the end of its sound and its pitch, in ticks of one
// sample. A note starts where the level at a pitch rises, and ends where it
// falls to half of what it was, or its partials to 0.6 of theirs, or where
// another pitch takes over; an echo
// or a note far softer than the ones just before it is no note. The quarter
// note is told by the notes' values, which fall into short and long ones.
//
// The analysis holds a few hundred milliseconds of the sound and the notes
// found, whatever the recording's length.

#include "inputs/timed_melody.h"

#include <cstdint>
#include <memory>
#include <span>

inline constexpr std::uint32_t LeastSoundRate = 8000;
inline constexpr std::uint32_t MostSoundRate = 96000;

class SoundNotes {
public:
  // A rate from LeastSoundRate to MostSoundRate.
  explicit SoundNotes(std::uint32_t rate);
  ~SoundNotes();
  SoundNotes(const SoundNotes&) = delete;
  SoundNotes& operator=(const SoundNotes&) = delete;

  // Mono samples from -1 to 1; those past it are clipped, and those of no
  // number are silence.
  void Add(std::span<const float> samples);
  // The melody without bars; a recording whose notes all have one length
  // is refused (MelodyFileRefused).
  TimedMelody Finish();

private:
  class Analysis;
  std::unique_ptr<Analysis> analysis_;
};
