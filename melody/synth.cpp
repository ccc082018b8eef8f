#include "melody/synth.h"

#include <algorithm>
#include <cstdlib>

struct Partial {
  // The partial's frequency over the key's, in ten-thousandths.
  std::uint32_t ratio;
  // In 2^-16, at the note's start.
  std::int64_t amplitude;
  // Of the share that fades, in milliseconds.
  std::uint32_t halfLife;
};

struct Voice {
  // The samples of the raised-cosine rise.
  std::uint32_t rise;
  // The share of each partial that never fades, in 2^-16.
  std::int64_t held;
  std::size_t partialCount;
  std::array<Partial, Synth::MostPartials> partials;
};

namespace {

constexpr int FractionBits = 16;
constexpr std::int64_t One = std::int64_t{1} << FractionBits;

// In the order of Timbre. A piano's partials stand a little wider than the
// harmonics, as a stiff string's do; a bell's are the modes of a free bar,
// its first doubled a little apart so that it beats.
constexpr std::array<Voice, Timbres.size()> Voices{{
    {220,
     0,
     7,
     {{{10000, 65536, 700},
       {20016, 32768, 450},
       {30054, 20972, 300},
       {40128, 13107, 220},
       {50250, 8520, 160},
       {60432, 5243, 120},
       {70686, 3277, 90}}}},
    {441,
     52429,
     6,
     {{{10000, 65536, 40},
       {20000, 45875, 40},
       {30000, 26214, 40},
       {40000, 22938, 40},
       {60000, 13107, 40},
       {80000, 7864, 40}}}},
    {662, 55706, 3, {{{10000, 65536, 80}, {20000, 6554, 80}, {30000, 2621, 80}}}},
    {220,
     0,
     8,
     {{{10000, 65536, 250},
       {20000, 39322, 170},
       {30000, 27525, 120},
       {40000, 19661, 90},
       {50000, 14418, 70},
       {60000, 9830, 55},
       {70000, 6554, 42},
       {80000, 4588, 32}}}},
    {220,
     0,
     5,
     {{{10000, 65536, 1200},
       {10020, 22938, 1000},
       {27560, 36045, 500},
       {54040, 19661, 220},
       {89330, 9830, 100}}}},
}};

// The shortest note, a bar's last eighth at tempo 400, sounds 1653 samples:
// every rise is over before a fall can start, so that every note reaches
// its loudest sample.
constexpr std::uint32_t ShortestNote = 1653;
static_assert(std::all_of(Voices.begin(), Voices.end(), [](const Voice& voice) {
  std::int64_t amplitudes = 0;
  for (std::size_t p = 0; p < voice.partialCount; ++p) {
    amplitudes += voice.partials[p].amplitude;
  }
  return voice.rise >= Synth::RampSamples && voice.rise + Synth::RampSamples <= ShortestNote &&
         voice.partialCount <= Synth::MostPartials && amplitudes <= 4 * One;
}));

// The tables are worked out by the series of sin and exp in 30-bit fixed
// point, in integers, at compile time.
constexpr int SeriesBits = 30;
constexpr std::int64_t SeriesOne = std::int64_t{1} << SeriesBits;
constexpr std::int64_t HalfPi = 1686629713; // pi / 2 in 2^-30
constexpr std::int64_t Ln2 = 744261118;     // ln 2 in 2^-30

// sin x for x from 0 to pi / 2.
constexpr std::int64_t SeriesSine(std::int64_t x) {
  const std::int64_t square = x * x >> SeriesBits;
  std::int64_t sum = SeriesOne;
  for (std::int64_t n = 10; n >= 1; --n) {
    sum = SeriesOne - (square * sum >> SeriesBits) / (2 * n * (2 * n + 1));
  }
  return x * sum >> SeriesBits;
}

// e^-y for y from 0 to ln 2.
constexpr std::int64_t SeriesFall(std::int64_t y) {
  std::int64_t sum = SeriesOne;
  for (std::int64_t n = 14; n >= 1; --n) {
    sum = SeriesOne - (y * sum >> SeriesBits) / n;
  }
  return sum;
}

constexpr std::int64_t RoundedToTable(std::int64_t series) {
  constexpr int drop = SeriesBits - FractionBits;
  return (series + (std::int64_t{1} << (drop - 1))) >> drop;
}

// A cycle in 2^11 steps, and one more to interpolate the last one to.
constexpr int SineStepBits = 11;
constexpr std::size_t SineSteps = std::size_t{1} << SineStepBits;
constexpr std::array<std::int32_t, SineSteps + 1> SineTable = [] {
  constexpr std::size_t quarter = SineSteps / 4;
  std::array<std::int32_t, SineSteps + 1> table{};
  for (std::size_t i = 0; i <= quarter; ++i) {
    const auto x =
        (static_cast<std::int64_t>(i) * HalfPi + static_cast<std::int64_t>(quarter / 2)) /
        static_cast<std::int64_t>(quarter);
    const auto value = static_cast<std::int32_t>(RoundedToTable(SeriesSine(x)));
    table[i] = value;
    table[2 * quarter - i] = value;
    table[2 * quarter + i] = -value;
    table[SineSteps - i] = -value;
  }
  table[SineSteps] = 0;
  return table;
}();
static_assert(SineTable[0] == 0 && SineTable[256] == 46341 && SineTable[512] == One &&
              SineTable[1536] == -One && SineTable[2048] == 0);

// 2^(-j/256) for j from 0 to 256.
constexpr int HalvingStepBits = 8;
constexpr std::array<std::int64_t, (1 << HalvingStepBits) + 1> HalvingTable = [] {
  std::array<std::int64_t, (1 << HalvingStepBits) + 1> table{};
  for (std::size_t j = 0; j < table.size(); ++j) {
    table[j] = RoundedToTable(SeriesFall(
        (static_cast<std::int64_t>(j) * Ln2 + (1 << (HalvingStepBits - 1))) >> HalvingStepBits));
  }
  return table;
}();
static_assert(HalvingTable[0] == One && HalvingTable[128] == 46341 && HalvingTable[256] == One / 2);

constexpr int PhaseBits = 32;
constexpr std::uint32_t QuarterCycle = std::uint32_t{1} << (PhaseBits - 2);

std::int32_t Sine(std::uint32_t phase) {
  constexpr int indexShift = PhaseBits - SineStepBits;
  const std::uint32_t i = phase >> indexShift;
  const auto within = static_cast<std::int32_t>((phase >> (indexShift - FractionBits)) & 0xFFFF);
  return SineTable[i] + (((SineTable[i + 1] - SineTable[i]) * within) >> FractionBits);
}

// The raised cosine, (1 - cos(pi t / length)) / 2, in 2^-16: from 0 at
// t = 0 to 1 at t = length.
std::int64_t Rise(std::uint32_t t, std::uint32_t length) {
  const auto phase =
      static_cast<std::uint32_t>((std::uint64_t{t} << (PhaseBits - 2)) / std::uint64_t{length});
  const std::int64_t sine = Sine(phase);
  return sine * sine >> FractionBits;
}

// A4, key 69, sounds 440 Hz: 440 / 44100 of a cycle a sample, in 2^-32.
constexpr std::int64_t A4Step = 42852282;
constexpr int A4 = 69;

// 440 * 2^((key - 69) / 12) Hz: a semitone is ln 2 / 12 in the exponent.
constexpr std::uint32_t StepOfKey(int key) {
  int octaves = 0;
  int semitones = A4 - key;
  while (semitones < 0) {
    semitones += 12;
    ++octaves;
  }
  const std::int64_t fall = SeriesFall((semitones * Ln2 + 6) / 12);
  return static_cast<std::uint32_t>(((A4Step << octaves) * fall + SeriesOne / 2) >> SeriesBits);
}
static_assert(StepOfKey(A4) == A4Step && StepOfKey(A4 + 12) == 2 * A4Step &&
              StepOfKey(A4 - 12) == A4Step / 2);

constexpr int BlockBits = 5;
constexpr std::uint32_t Block = std::uint32_t{1} << BlockBits;

// The scaled samples are in 2^-40: 40 bits leave the gain some millions of
// steps and the product of the loudest sum and the gain below 2^63.
constexpr int GainBits = 40;

} // namespace

Synth::Synth(Timbre timbre) : voice_(&Voices.at(static_cast<std::size_t>(timbre))) {
  for (std::size_t p = 0; p < voice_->partialCount; ++p) {
    fade_[p] = (std::uint64_t{1} << PhaseBits) * 1000 /
               (std::uint64_t{voice_->partials[p].halfLife} * SampleRate);
  }
  for (std::size_t k = 0; k < KeyCount; ++k) {
    KeySound& key = keys_[k];
    const std::uint64_t step = StepOfKey(LowestKey + static_cast<int>(k));
    for (std::size_t p = 0; p < voice_->partialCount; ++p) {
      key.step[p] = static_cast<std::uint32_t>(step * voice_->partials[p].ratio / 10000);
      key.phase[p] = QuarterCycle - voice_->rise * key.step[p];
    }
    const SoundedNote probe{0, voice_->rise + RampSamples + 1, LowestKey + static_cast<int>(k)};
    std::int64_t peak = 1;
    Shape(probe, 0, voice_->rise + 1,
          [&peak](std::int64_t value) { peak = std::max(peak, std::abs(value)); });
    key.gain = (std::int64_t{PeakLevel} << GainBits) / peak;
  }
}

const Synth::KeySound& Synth::SoundOf(int key) const {
  return keys_.at(static_cast<std::size_t>(key - LowestKey));
}

// The partial holds its share and fades in the rest, halving it every
// half-life: 2^-x by the table of 2^(-j/256), interpolated, and shifted by
// the whole octaves.
std::int64_t Synth::Level(std::size_t p, std::uint64_t t) const {
  const std::uint64_t octaves = t * fade_[p];
  const std::uint64_t whole = octaves >> PhaseBits;
  std::int64_t faded = 0;
  if (whole <= FractionBits) {
    const auto fraction = static_cast<std::uint32_t>(octaves);
    const std::size_t j = fraction >> (PhaseBits - HalvingStepBits);
    const auto within = static_cast<std::int64_t>(
        (fraction >> (PhaseBits - HalvingStepBits - FractionBits)) & 0xFFFF);
    faded =
        (HalvingTable[j] - (((HalvingTable[j] - HalvingTable[j + 1]) * within) >> FractionBits)) >>
        whole;
  }
  const std::int64_t held = voice_->held;
  return voice_->partials[p].amplitude * (held + (((One - held) * faded) >> FractionBits)) >>
         FractionBits;
}

// The levels are worked out every Block samples of the note and followed
// in a straight line in between, each partial's phase by its step: the
// same integers from whatever sample a piece starts.
template <typename Take>
void Synth::Shape(const SoundedNote& note, std::uint32_t first, std::uint32_t last,
                  Take take) const {
  const KeySound& key = SoundOf(note.key);
  const Voice& voice = *voice_;
  std::array<std::int64_t, Block> sums{};
  for (std::uint64_t block = std::uint64_t{first / Block} * Block; block < last; block += Block) {
    const auto from = static_cast<std::uint32_t>(std::max<std::uint64_t>(first, block));
    const auto to = static_cast<std::uint32_t>(std::min<std::uint64_t>(last, block + Block));
    const std::size_t count = to - from;
    std::fill_n(sums.begin(), count, 0);
    for (std::size_t p = 0; p < voice.partialCount; ++p) {
      const std::int64_t start = Level(p, block);
      const std::int64_t slope = Level(p, block + Block) - start;
      std::int64_t level = start * Block + slope * static_cast<std::int64_t>(from - block);
      const std::uint32_t step = key.step[p];
      std::uint32_t phase = key.phase[p] + from * step;
      for (std::size_t j = 0; j < count; ++j) {
        sums[j] += Sine(phase) * (level >> BlockBits);
        phase += step;
        level += slope;
      }
    }
    for (std::size_t j = 0; j < count; ++j) {
      const auto t = static_cast<std::uint32_t>(from + j);
      std::int64_t value = sums[j];
      if (t < voice.rise) {
        value = value * Rise(t, voice.rise) >> FractionBits;
      }
      const std::uint32_t left = note.length - t;
      if (left < RampSamples) {
        value = value * Rise(left, RampSamples) >> FractionBits;
      }
      take(value);
    }
  }
}

void Synth::Render(std::span<const SoundedNote> notes, std::uint64_t from,
                   std::span<std::int16_t> samples) const {
  std::fill(samples.begin(), samples.end(), std::int16_t{0});
  const std::uint64_t to = from + samples.size();
  for (const SoundedNote& note : notes) {
    const std::uint64_t end = note.start + note.length;
    if (note.start >= to || end <= from) {
      continue;
    }
    const auto first = static_cast<std::uint32_t>(std::max(from, note.start) - note.start);
    const auto last = static_cast<std::uint32_t>(std::min(to, end) - note.start);
    const std::int64_t gain = SoundOf(note.key).gain;
    std::int16_t* out = samples.data() + (note.start + first - from);
    Shape(note, first, last, [&out, gain](std::int64_t value) {
      const std::int64_t scaled = (value * gain + (std::int64_t{1} << (GainBits - 1))) >> GainBits;
      *out++ = static_cast<std::int16_t>(std::clamp<std::int64_t>(scaled, -32768, 32767));
    });
  }
}
