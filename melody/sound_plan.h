#pragma once

// The melody as it sounds: each note's first sample, the samples it sounds
// for and its key, at 44,100 samples a second, timed as the MIDI file plays
// it (melody/midi_writer.h): 480 ticks a quarter, an eighth for a dot and a
// half for a dash, each note sounding 7/8 of its value and a bar's last
// note half of it, an empty bar a half rest, the words silent.
//
// A note's samples are taken from its absolute tick with one integer
// division, so that no rounding adds up however long the melody is.

#include "melody/melody_sink.h"

#include <cstdint>
#include <optional>
#include <string_view>

inline constexpr std::uint32_t SampleRate = 44100;

struct SoundedNote {
  // Counted from the melody's first sample.
  std::uint64_t start;
  // The silence after the note is not counted.
  std::uint32_t length;
  // The MIDI key.
  int key;

  friend bool operator==(const SoundedNote&, const SoundedNote&) = default;
};

// Takes the notes of a plan in order, none reaching into the next.
class SoundSink {
public:
  virtual ~SoundSink() = default;

  // A note, once its length is known: at the next note or at its bar line.
  virtual void Sound(const SoundedNote& note) = 0;
  // At each bar line: the melody so far ends at `sample`, and every note
  // before it has come.
  virtual void Through(std::uint64_t sample) = 0;
};

class SoundPlan : public MelodySink {
public:
  // `tempo`: quarter notes a minute, 20 to 400.
  SoundPlan(SoundSink& sink, int tempo);

  void Note(MelodyNote note) override;
  void Words(std::string_view) override {}
  // A bar that holds no note is a half rest of silence anyway.
  void Rest() override {}
  void BarLine() override;
  void LineBreak() override {}
  void End() override {}

  // The sample that sounds `tick` ticks after the start.
  std::uint64_t SampleAt(std::uint64_t tick) const;

private:
  // The bar's latest note, whose length waits until it is known whether it
  // is the bar's last.
  struct HeldNote {
    std::uint64_t tick;
    std::uint32_t ticks;
    int key;
  };

  void SoundHeld(bool lastOfBar);

  SoundSink& sink_;
  std::uint64_t tempo_;
  // Where the next note or bar starts.
  std::uint64_t tick_ = 0;
  std::optional<HeldNote> held_;
};
