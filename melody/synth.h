#pragma once

// The melody's own synthesizer: a note is a few sine partials of its key,
// each fading at its own pace toward a share that it holds, under a
// raised-cosine rise and a fall of some 5 ms, so that no note clicks.
//
// Every sample comes of integer arithmetic alone (no floating point, no
// library's sine), so that a melody gives the same samples with every
// compiler and on every platform, and depends only on the notes and on its
// own place: a stretch rendered in one piece or in many is the same.
//
// One note sounds at a time, so the loudest sample of a note is that of
// the file: each key's level is set before the first sample, so that every
// note's loudest sample is PeakLevel. All of a note's partials crest
// together at the end of its rise and fade from then on, so none of its
// later samples can be louder than those of its rise, which are measured.

#include "melody/melody_sink.h"
#include "melody/sound_plan.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

enum class Timbre : std::uint8_t { Piano, Organ, Flute, Plucked, Bell };

struct NamedTimbre {
  std::string_view name;
  // A General MIDI program that it plays, to name it by.
  int program;
};

// Each timbre by its name, in the order of Timbre.
inline constexpr std::array<NamedTimbre, 5> Timbres{{
    {"piano", 1},    // struck and fading, the upper partials first
    {"organ", 20},   // a few harmonics, held
    {"flute", 74},   // nearly a sine, rising softly
    {"plucked", 25}, // bright at first and fading fast
    {"bell", 15},    // partials apart from the harmonics, ringing long
}};

// The timbre of the General MIDI programs from `first` up to the next
// row's first; the last row goes on to 128.
struct ProgramRun {
  int first;
  Timbre timbre;
};

inline constexpr std::array<ProgramRun, 18> ProgramTimbres{{
    {1, Timbre::Piano},     // 1-8 pianos
    {9, Timbre::Bell},      // 9-16 chromatic percussion
    {17, Timbre::Organ},    // 17-24 organs
    {25, Timbre::Plucked},  // 25-40 guitars and basses
    {41, Timbre::Organ},    // 41-45 bowed strings
    {46, Timbre::Plucked},  // 46-47 pizzicato strings, harp
    {48, Timbre::Bell},     // 48 timpani
    {49, Timbre::Organ},    // 49-72 ensembles, brass, reeds
    {73, Timbre::Flute},    // 73-80 pipes
    {81, Timbre::Organ},    // 81-88 synth leads
    {89, Timbre::Flute},    // 89-96 synth pads
    {97, Timbre::Bell},     // 97-104 synth effects
    {105, Timbre::Plucked}, // 105-108 sitar, banjo, shamisen, koto
    {109, Timbre::Bell},    // 109 kalimba
    {110, Timbre::Organ},   // 110-112 bagpipe, fiddle, shanai
    {113, Timbre::Bell},    // 113-115 tinkle bell, agogo, steel drums
    {116, Timbre::Plucked}, // 116-119 woodblock, taiko drum, toms, synth drum
    {120, Timbre::Flute},   // 120-128 reverse cymbal, sound effects
}};

constexpr Timbre TimbreOfProgram(int program) {
  Timbre timbre = ProgramTimbres.front().timbre;
  for (const ProgramRun& run : ProgramTimbres) {
    if (run.first <= program) {
      timbre = run.timbre;
    }
  }
  return timbre;
}

struct Voice;

class Synth {
public:
  // -1 dBFS: 32767 * 10^(-1/20).
  static constexpr std::int32_t PeakLevel = 29204;
  // The fall that ends every note, and the shortest rise.
  static constexpr std::uint32_t RampSamples = 220;
  static constexpr std::size_t MostPartials = 8;

  explicit Synth(Timbre timbre);

  // The samples from `from` on, as many as `samples` holds: those of the
  // notes among them, silence elsewhere. The notes are in order, none
  // reaching into the next; a key that no degree of the scale has is
  // refused (std::out_of_range).
  void Render(std::span<const SoundedNote> notes, std::uint64_t from,
              std::span<std::int16_t> samples) const;

private:
  static constexpr int LowestKey = MidiKeyOfDegree.front();
  static constexpr int HighestKey = MidiKeyOfDegree.back();
  static constexpr std::size_t KeyCount = HighestKey - LowestKey + 1;

  struct KeySound {
    // Each partial's phase at the note's start and its step a sample, in
    // 2^-32 of a cycle.
    std::array<std::uint32_t, MostPartials> phase{};
    std::array<std::uint32_t, MostPartials> step{};
    // Scales the note's samples to PeakLevel at their loudest, in 2^-40.
    std::int64_t gain = 0;
  };

  const KeySound& SoundOf(int key) const;
  // Partial `p`'s level `t` samples into the note, in 2^-16.
  std::int64_t Level(std::size_t p, std::uint64_t t) const;
  // Gives `take` the note's samples from `first` to before `last`, counted
  // from its start, before they are scaled.
  template <typename Take>
  void Shape(const SoundedNote& note, std::uint32_t first, std::uint32_t last, Take take) const;

  const Voice* voice_;
  // Each partial's fading, in 2^-32 octaves a sample.
  std::array<std::uint64_t, MostPartials> fade_{};
  std::array<KeySound, KeyCount> keys_{};
};
