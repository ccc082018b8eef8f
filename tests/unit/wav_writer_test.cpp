// The WAV file: its header and sizes; its notes, found in the samples by
// where the sound starts and stops, where the MIDI file of the same melody
// has them; no click at any note's edge; every note's loudest sample at
// -1 dBFS in every timbre; the pitches of the keys; the same samples
// however a stretch is cut into pieces; and the refusal of a melody too
// long for the format.

#include "melody/midi_writer.h"
#include "melody/sound_plan.h"
#include "melody/synth.h"
#include "melody/wav_writer.h"
#include "melody_events.h"
#include "memory_target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

// A failing case names its timbre.
void PrintTo(const NamedTimbre& timbre, std::ostream* out) { *out << timbre.name; }

namespace {

using namespace std::string_literals;

constexpr std::size_t HeaderSize = 44;

std::string WavOf(std::string_view melody, const ScoreHeading& heading = {}) {
  MemoryTarget target;
  WavWriter writer(target, heading);
  Play(writer, melody);
  return target.Bytes();
}

std::uint32_t LittleEndianAt(const std::string& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int k = count - 1; k >= 0; --k) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
  }
  return value;
}

std::vector<std::int16_t> SamplesOf(const std::string& wav) {
  std::vector<std::int16_t> samples;
  for (std::size_t at = HeaderSize; at + 1 < wav.size(); at += 2) {
    samples.push_back(static_cast<std::int16_t>(LittleEndianAt(wav, at, 2)));
  }
  return samples;
}

class NoteList : public SoundSink {
public:
  void Sound(const SoundedNote& note) override { notes.push_back(note); }
  void Through(std::uint64_t sample) override { end = sample; }

  std::vector<SoundedNote> notes;
  std::uint64_t end = 0;
};

NoteList PlanOf(std::string_view melody, int tempo) {
  NoteList list;
  SoundPlan plan(list, tempo);
  Play(plan, melody);
  return list;
}

// A sound's first and last sample and its key, in seconds where it comes
// from the MIDI file.
struct Heard {
  double start;
  double end;
  int key;
};

// The notes of the MIDI writer's track, each from its note-on to its
// note-off, at the heading's exact tempo.
std::vector<Heard> MidiNotesOf(std::string_view melody, int tempo) {
  MemoryTarget target;
  MidiWriter writer(target, {tempo, 1, ""});
  Play(writer, melody);
  const std::string& file = target.Bytes();
  std::vector<Heard> notes;
  std::uint64_t tick = 0;
  std::size_t at = 22;
  const double secondsATick = 60.0 / (480.0 * tempo);
  auto quantity = [&] {
    std::uint32_t value = 0;
    unsigned char byte = 0;
    do {
      byte = static_cast<unsigned char>(file.at(at++));
      value = value << 7 | (byte & 0x7Fu);
    } while (byte & 0x80u);
    return value;
  };
  while (at < file.size()) {
    tick += quantity();
    const auto status = static_cast<unsigned char>(file[at++]);
    if (status == 0xFF) {
      ++at;
      at += quantity();
    } else if (status == 0xC0) {
      ++at;
    } else {
      const int key = static_cast<unsigned char>(file[at]);
      at += 2;
      if (status == 0x90) {
        notes.push_back({static_cast<double>(tick) * secondsATick, 0, key});
      } else {
        notes.back().end = static_cast<double>(tick) * secondsATick;
      }
    }
  }
  return notes;
}

// The stretches of sound between silences of at least a millisecond, in
// samples: from the first sample that is not 0 to after the last.
std::vector<std::pair<std::size_t, std::size_t>>
SoundsIn(const std::vector<std::int16_t>& samples) {
  constexpr std::size_t silence = 44;
  std::vector<std::pair<std::size_t, std::size_t>> sounds;
  std::size_t quiet = silence;
  for (std::size_t k = 0; k < samples.size(); ++k) {
    if (samples[k] == 0) {
      ++quiet;
      continue;
    }
    if (quiet >= silence) {
      sounds.push_back({k, k + 1});
    }
    sounds.back().second = k + 1;
    quiet = 0;
  }
  return sounds;
}

TEST(WavWriter, HeaderAndSizes) {
  // One eighth at 120 quarters a minute is 1/4 s: 11025 samples.
  const std::string wav = WavOf("d/");
  ASSERT_EQ(wav.size(), HeaderSize + 2 * 11025);
  EXPECT_EQ(wav.substr(0, HeaderSize), "RIFF"s + "\x46\x56\x00\x00"s + "WAVEfmt "s +
                                           "\x10\x00\x00\x00\x01\x00\x01\x00"s +
                                           "\x44\xAC\x00\x00\x88\x58\x01\x00\x02\x00\x10\x00"s +
                                           "data"s + "\x22\x56\x00\x00"s);
  struct Case {
    std::string melody;
    int tempo;
    std::uint32_t samples;
  };
  const Case cases[] = {
      // The empty melody: a half rest.
      {"", 120, 44100},
      {"", 400, 13230},
      // A half and an eighth, 1200 ticks, at 70: 1200 * 44100 * 60 / (480 * 70).
      {"D/d/", 70, 94500},
      // A bar of words only is a rest; the words take no time.
      {"!/d?/", 20, 264600 + 66150},
  };
  for (const Case& c : cases) {
    const std::string file = WavOf(c.melody, {c.tempo, 1, ""});
    EXPECT_EQ(file.size(), HeaderSize + 2 * c.samples) << c.melody;
    EXPECT_EQ(LittleEndianAt(file, 4, 4), 36 + 2 * c.samples) << c.melody;
    EXPECT_EQ(LittleEndianAt(file, 40, 4), 2 * c.samples) << c.melody;
  }
}

// Each sound starts and ends within 0.2 ms of its MIDI
// note: the breath after a letter's last note, the gaps inside a letter,
// the rests and the silent words, at tempos whose ticks are no whole number
// of samples, far into a long melody too.
TEST(WavWriter, TheSoundsAreTheMidiFilesNotes) {
  struct Case {
    std::string melody;
    int tempo;
  };
  std::string long_melody;
  for (int k = 0; k < 25; ++k) {
    long_melody += "dE/fgh//K/,/";
  }
  const Case cases[] = {
      {"dE/fgh//K/,/m/", 120},
      {"dE/fgh//K/,/m/", 400},
      {"Nnn/a.a//dddd/", 130},
      {long_melody, 70},
  };
  constexpr double tolerance = 8.0 / SampleRate;
  for (const Case& c : cases) {
    const std::vector<Heard> expected = MidiNotesOf(c.melody, c.tempo);
    const auto sounds = SoundsIn(SamplesOf(WavOf(c.melody, {c.tempo, 1, ""})));
    ASSERT_EQ(sounds.size(), expected.size()) << c.melody;
    for (std::size_t k = 0; k < sounds.size(); ++k) {
      EXPECT_NEAR(static_cast<double>(sounds[k].first) / SampleRate, expected[k].start, tolerance)
          << c.tempo << " note " << k;
      EXPECT_NEAR(static_cast<double>(sounds[k].second) / SampleRate, expected[k].end, tolerance)
          << c.tempo << " note " << k;
    }
    const std::vector<SoundedNote> planned = PlanOf(c.melody, c.tempo).notes;
    ASSERT_EQ(planned.size(), expected.size());
    for (std::size_t k = 0; k < planned.size(); ++k) {
      EXPECT_EQ(planned[k].key, expected[k].key) << k;
    }
  }
}

// Every key at the frequency of its MIDI key, counted by the flute's
// upward zero crossings over two seconds.
TEST(WavWriter, EachKeySoundsItsPitch) {
  const Synth flute(Timbre::Flute);
  for (int key : MidiKeyOfDegree) {
    const SoundedNote note{0, 2 * SampleRate, key};
    std::vector<std::int16_t> samples(note.length);
    flute.Render({&note, 1}, 0, samples);
    int crossings = 0;
    for (std::size_t k = 1; k < samples.size(); ++k) {
      crossings += samples[k - 1] < 0 && samples[k] >= 0;
    }
    const double hertz = 440.0 * std::pow(2.0, (key - 69) / 12.0);
    EXPECT_NEAR(crossings / 2.0, hertz, 1.0) << key;
  }
}

double RaisedCosine(std::size_t t) {
  return 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(t) / Synth::RampSamples);
}

class EveryTimbre : public testing::TestWithParam<NamedTimbre> {
protected:
  ScoreHeading Heading(int tempo) const { return {tempo, GetParam().program, ""}; }
};

// No note starts or stops with a step: at its edges the sound stays under a
// raised cosine of 5 ms from silence at the loudest level (a tenth more at
// the start, where the partials have not yet begun to fade).
TEST_P(EveryTimbre, NoNoteClicks) {
  const std::string melody = "dE/fgh//K/Nnn/a.a//dddd/";
  for (int tempo : {20, 120, 400}) {
    const std::vector<std::int16_t> samples = SamplesOf(WavOf(melody, Heading(tempo)));
    for (const SoundedNote& note : PlanOf(melody, tempo).notes) {
      const auto start = static_cast<std::size_t>(note.start);
      const std::size_t end = start + note.length;
      for (std::size_t t = 0; t < Synth::RampSamples; ++t) {
        EXPECT_LE(std::abs(samples[start + t]), 1.1 * Synth::PeakLevel * RaisedCosine(t) + 2)
            << tempo << " " << start << " + " << t;
        EXPECT_LE(std::abs(samples[end - 1 - t]), Synth::PeakLevel * RaisedCosine(t + 1) + 2)
            << tempo << " " << end << " - " << t + 1;
      }
      EXPECT_EQ(samples[end], 0);
    }
  }
}

// Each note's loudest sample is -1 dBFS, at every key, for an eighth at
// the fastest tempo and a half at the slowest; no later sample is louder.
TEST_P(EveryTimbre, EveryNotePeaksAtMinusOneDecibel) {
  const std::string melody = "DEFGAHKLMN/defgahklmn/";
  for (int tempo : {20, 400}) {
    const std::vector<std::int16_t> samples = SamplesOf(WavOf(melody, Heading(tempo)));
    for (const SoundedNote& note : PlanOf(melody, tempo).notes) {
      const auto start = samples.begin() + static_cast<std::ptrdiff_t>(note.start);
      int loudest = 0;
      std::for_each(start, start + note.length, [&loudest](std::int16_t sample) {
        loudest = std::max(loudest, std::abs(sample));
      });
      EXPECT_EQ(loudest, Synth::PeakLevel) << tempo << " key " << note.key;
    }
  }
}

// The writer's blocks and any other cut give the samples of one piece.
TEST_P(EveryTimbre, PiecesAreTheWhole) {
  const std::string melody = "dE/fgh//K/,/Nnn/a.a//dddd/";
  const NoteList plan = PlanOf(melody, 180);
  const Synth synth(TimbreOfProgram(GetParam().program));
  std::vector<std::int16_t> whole(plan.end);
  synth.Render(plan.notes, 0, whole);
  EXPECT_EQ(SamplesOf(WavOf(melody, Heading(180))), whole);
  for (std::size_t piece : {1U, 31U, 32U, 33U, 1000U, 4097U}) {
    std::vector<std::int16_t> pieces(whole.size());
    for (std::size_t from = 0; from < pieces.size(); from += piece) {
      const std::size_t count = std::min(piece, pieces.size() - from);
      synth.Render(plan.notes, from, std::span(pieces).subspan(from, count));
    }
    EXPECT_EQ(pieces, whole) << piece;
  }
}

std::string NameOf(const testing::TestParamInfo<NamedTimbre>& info) {
  return std::string(info.param.name);
}

INSTANTIATE_TEST_SUITE_P(Timbres, EveryTimbre, testing::ValuesIn(Timbres), NameOf);

TEST(Synth, TheProgramsOfEachFamilyShareATimbre) {
  struct Case {
    int first;
    int last;
    Timbre timbre;
  };
  const Case cases[] = {
      {1, 8, Timbre::Piano},     {9, 16, Timbre::Bell},    {17, 24, Timbre::Organ},
      {25, 40, Timbre::Plucked}, {41, 45, Timbre::Organ},  {46, 47, Timbre::Plucked},
      {49, 72, Timbre::Organ},   {73, 80, Timbre::Flute},  {81, 88, Timbre::Organ},
      {89, 96, Timbre::Flute},   {97, 104, Timbre::Bell},  {105, 108, Timbre::Plucked},
      {110, 112, Timbre::Organ}, {113, 115, Timbre::Bell}, {116, 119, Timbre::Plucked},
      {120, 128, Timbre::Flute},
  };
  for (const Case& c : cases) {
    for (int program = c.first; program <= c.last; ++program) {
      EXPECT_EQ(TimbreOfProgram(program), c.timbre) << program;
    }
  }
  for (std::size_t k = 0; k < Timbres.size(); ++k) {
    EXPECT_EQ(TimbreOfProgram(Timbres[k].program), static_cast<Timbre>(k)) << Timbres[k].name;
  }
}

TEST(Synth, AKeyOffTheScaleIsRefused) {
  const Synth piano(Timbre::Piano);
  const SoundedNote note{0, 1000, 60};
  std::vector<std::int16_t> samples(1000);
  EXPECT_THROW(piano.Render({&note, 1}, 0, samples), std::out_of_range);
}

// A bound on the data, small here in place of what the RIFF sizes hold:
// "d/" at 120 is 22050 bytes of data, and a melody that would pass the
// bound is refused before a sample past it is put, in a note or in a rest.
TEST(WavWriter, AMelodyLongerThanAllowedIsRefused) {
  static_assert(WavWriter::MostDataBytes % 2 == 0 && WavWriter::MostDataBytes + 36 <= 0xFFFFFFFF);
  constexpr std::uint64_t data = 22050;
  MemoryTarget fits;
  WavWriter written(fits, {}, data);
  Play(written, "d/");
  EXPECT_EQ(fits.Size(), HeaderSize + data);
  for (const std::string melody : {"dd/", "d//"}) {
    MemoryTarget target;
    WavWriter writer(target, {}, data);
    EXPECT_THROW(
        {
          try {
            Play(writer, melody);
          } catch (const Refusal& refusal) {
            EXPECT_STREQ(refusal.what(), "the melody is too long for a WAV file");
            throw;
          }
        },
        Refusal)
        << melody;
    EXPECT_LE(target.Size(), HeaderSize + data) << melody;
  }
}

} // namespace
