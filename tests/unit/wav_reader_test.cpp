// The WAV reader on files built here: the hostile ones refused, each with its
// line; tones of known pitch and length, in every sample format and at every
// rate, read to their notes; and the notes' own rules (a pitch that changes
// without a gap, an echo, one length of note) on samples given directly.

#include "inputs/melody_letters.h"
#include "inputs/wav_reader.h"
#include "melody/sound_plan.h"
#include "melody/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Writes the lowest byte first and keeps just the low `count` bytes of the value, so
// LittleEndian(1000, 4) gives E8 03 00 00. Pcm relies on the higher bytes being dropped when it
// passes negative samples.
std::string LittleEndian(std::uint64_t value, int count) {
  std::string bytes;
  for (int k = 0; k < count; ++k) {
    bytes += static_cast<char>((value >> (8 * k)) & 0xFF);
  }
  return bytes;
}

// The size field counts the body without its padding. An odd body gets one zero byte after it, so
// that the next chunk starts at an even offset: a body of "x" gives a size of 1 and a chunk of 4 +
// 4 + 1 + 1 = 10 bytes.
std::string Chunk(const std::string& type, const std::string& body) {
  std::string chunk = type + LittleEndian(body.size(), 4) + body;
  return body.size() % 2 == 1 ? chunk + '\0' : chunk;
}

// The RIFF size counts what follows the size field: the 4 bytes of WAVE and the chunks, but not
// the 8 bytes before them.
std::string Riff(const std::string& chunks) {
  return "RIFF" + LittleEndian(chunks.size() + 4, 4) + "WAVE" + chunks;
}

// A plain fmt chunk's body.
std::string Format(std::uint64_t tag, std::uint64_t channels, std::uint64_t rate,
                   std::uint64_t bits) {
  // The bytes of one sample of each channel: 6 channels of 24 bits give 18. The division drops a
  // remainder, so one channel of 12 bits gives 1, and one of 4 bits gives 0.
  const std::uint64_t block = channels * bits / 8;
  // The body has 16 bytes, with the block size at offset 12 and the bits at 14. The refusal cases
  // cut the string at these offsets, so the order and widths here must stay as they are.
  return LittleEndian(tag, 2) + LittleEndian(channels, 2) + LittleEndian(rate, 4) +
         LittleEndian(rate * block, 4) + LittleEndian(block, 2) + LittleEndian(bits, 2);
}

// These 14 bytes follow the two-byte subformat to complete a GUID of 16. The s suffix keeps the
// zero bytes; without it the string would end at the first of them and be empty.
const std::string GuidTail = "\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71"s;

// Adds 24 bytes to the plain 16 to make the 40 of an extensible chunk. The 22 counts what comes
// after its own field: 2 for the bits, 4 for the channel mask and 16 for the GUID, whose last byte
// therefore stands at offset 39.
std::string Extensible(std::uint64_t subformat, std::uint64_t channels, std::uint64_t rate,
                       std::uint64_t bits) {
  return Format(0xFFFE, channels, rate, bits) + LittleEndian(22, 2) + LittleEndian(bits, 2) +
         LittleEndian(channels == 1 ? 4 : 3, 4) + LittleEndian(subformat, 2) + GuidTail;
}

// The file as a stream gives it, `piece` bytes at a time.
TimedMelody ReadInPieces(const std::string& file, std::size_t piece) {
  // Lives outside the callback and is captured by reference, so each call goes on where the one
  // before it stopped.
  std::size_t given = 0;
  return ReadWav([&](char* buffer, std::size_t capacity) {
    // Gives no more than the piece, the reader's room or what is left of the file. Once everything
    // is given this is 0, which tells the reader that the stream has ended.
    const std::size_t part = std::min({piece, capacity, file.size() - given});
    std::memcpy(buffer, file.data() + given, part);
    given += part;
    return part;
  });
}

// The refusal of the file whole, and, given in pieces, the same or none.
std::string Refusal(const std::string& file) {
  // Slot 0 holds the result of the whole file, slot 1 that of the pieces. An exception of another
  // type is not caught here and fails the test that called.
  std::string lines[2];
  for (int streamed = 0; streamed < 2; ++streamed) {
    try {
      if (streamed == 0) {
        ReadWavFile(file);
      } else {
        // Pieces of 3 bytes do not line up with fields of 2 and 4 bytes, so the headers reach the
        // reader split across calls.
        ReadInPieces(file, 3);
      }
      lines[streamed] = "no refusal";
    } catch (const MelodyFileRefused& refused) {
      lines[streamed] = refused.what();
    }
  }
  // When the two ways disagree, the joined text matches no expected line, so one comparison in the
  // test covers both and its failure shows both.
  return lines[0] == lines[1] ? lines[0] : lines[0] + " | in pieces: " + lines[1];
}

struct RefusedCase {
  const char* what;
  std::string file;
  std::string line;
};

TEST(WavReader, RefusesWhatItCannotReadInOneLine) {
  // A valid body that several cases cut or alter, so that the fault lies in the altered part
  // alone.
  const std::string pcm = Format(1, 1, 8000, 16);
  const std::string data = Chunk("data", std::string(64, '\0'));
  // The lines also fix which fault is named when a file has two. PCM of 12 bits has blocks of 12 /
  // 8 = 1 byte, too small for a sample, yet the bits are reported; ADPCM of 4 bits has blocks of 0
  // bytes, yet the format is. A change to the order of the reader's checks can therefore fail
  // these cases.
  const RefusedCase cases[] = {
      {"no RIFF", "RIFX" + LittleEndian(4, 4) + "WAVE",
       "the file is no WAV file: it does not "
       "start with RIFF and WAVE"},
      {"no WAVE", "RIFF" + LittleEndian(4, 4) + "AVI ",
       "the file is no WAV file: it does not "
       "start with RIFF and WAVE"},
      {"a data chunk past the file's end",
       Riff(Chunk("fmt ", pcm) + "data" + LittleEndian(1000, 4) + std::string(10, '\0')),
       "the WAV file's data chunk ends past the end of the file"},
      {"a data chunk of unknown size", Riff(Chunk("fmt ", pcm) + "data\xFF\xFF\xFF\xFF"s),
       "the WAV file's data chunk ends past the end of the file"},
      {"another chunk past the file's end", Riff("LIST" + LittleEndian(50, 4) + "INFO"),
       "a chunk of the WAV file ends past the end of the file"},
      {"a rate of 0", Riff(Chunk("fmt ", Format(1, 1, 0, 16)) + data),
       "the recording has 0 samples a second: it is read at 8000 to 96000"},
      {"a rate below 8000", Riff(Chunk("fmt ", Format(1, 1, 7999, 16)) + data),
       "the recording has 7999 samples a second: it is read at 8000 to 96000"},
      {"a rate above 96000", Riff(Chunk("fmt ", Format(1, 1, 192000, 16)) + data),
       "the recording has 192000 samples a second: it is read at 8000 to 96000"},
      {"65,535 channels", Riff(Chunk("fmt ", Format(1, 65535, 8000, 8)) + data),
       "the WAV file has 65535 channels: it is read of 1 to 8"},
      {"no channel", Riff(Chunk("fmt ", Format(1, 0, 8000, 16)) + data),
       "the WAV file has 0 channels: it is read of 1 to 8"},
      {"9 channels", Riff(Chunk("fmt ", Format(1, 9, 8000, 16)) + data),
       "the WAV file has 9 channels: it is read of 1 to 8"},
      {"a fmt chunk too short", Riff(Chunk("fmt ", pcm.substr(0, 14)) + data),
       "the WAV file's fmt chunk is shorter than 16 bytes"},
      {"an extensible fmt chunk too short",
       Riff(Chunk("fmt ", Extensible(1, 1, 8000, 16).substr(0, 24)) + data),
       "the WAV file's extensible fmt chunk is shorter than 40 bytes"},
      {"PCM of 12 bits", Riff(Chunk("fmt ", Format(1, 1, 8000, 12)) + data),
       "the WAV file's samples have 12 bits: PCM ones are read of 8, 16, 24 or 32"},
      {"floating point of 64 bits", Riff(Chunk("fmt ", Format(3, 1, 8000, 64)) + data),
       "the WAV file's samples have 64 bits: floating-point ones are read of 32"},
      {"ADPCM", Riff(Chunk("fmt ", Format(2, 1, 8000, 4)) + data),
       "the WAV file's samples are of format 2, neither PCM (1) nor floating point (3)"},
      {"an extensible format of another GUID",
       Riff(Chunk("fmt ", Extensible(1, 1, 8000, 16).substr(0, 39) + "\x72"s) + data),
       "the WAV file's extensible format is neither PCM nor floating point"},
      {"an extensible A-law", Riff(Chunk("fmt ", Extensible(6, 1, 8000, 8)) + data),
       "the WAV file's samples are of format 6, neither PCM (1) nor floating point (3)"},
      {"blocks that do not fit the samples",
       Riff(Chunk("fmt ", pcm.substr(0, 12) + LittleEndian(3, 2) + LittleEndian(16, 2)) + data),
       "the WAV file's blocks of 3 bytes do not hold one sample of each channel"},
      {"no fmt chunk", Riff(Chunk("LIST", "INFO")), "the WAV file has no fmt chunk"},
      {"the data before the fmt chunk", Riff(data + Chunk("fmt ", pcm)),
       "the WAV file's data chunk comes before its fmt chunk"},
      {"no data chunk", Riff(Chunk("fmt ", pcm)), "the WAV file has no data chunk"},
  };
  for (const RefusedCase& refused : cases) {
    EXPECT_EQ(Refusal(refused.file), refused.line) << refused.what;
  }
}

// Compared with == below, which is sound because -1 is exact in a double and is passed on
// unchanged. No tone here has a negative key.
constexpr double Silence = -1;

// Tones one after another: each a key (or Silence) and its seconds, with
// edges of 5 ms, at amplitude 0.5 with a second partial of 0.25.
struct Tone {
  // Numbered as in MIDI: 69 is 440 Hz, and 12 keys make an octave.
  double key;
  double seconds;
};

// Every tone starts again at phase 0. The two partials together stay within 0.75, so Pcm can scale
// the samples without clipping them.
std::vector<float> Played(const std::vector<Tone>& tones, std::uint32_t rate) {
  std::vector<float> samples;
  // The edge of 5 ms in samples, not rounded: 40 at 8000 a second, 110.25 at 22050.
  const double ramp = 0.005 * rate;
  for (const Tone& tone : tones) {
    // Each tone is rounded to whole samples by itself, so the total can differ slightly from the
    // sum of the seconds. Tests that need the exact length take samples.size().
    const auto count = static_cast<std::size_t>(std::lround(tone.seconds * rate));
    // Key 62 lies 7 below 69, which gives 440 * 2^(-7/12), about 293.7 Hz.
    const double frequency = 440 * std::exp2((tone.key - 69) / 12);
    for (std::size_t n = 0; n < count; ++n) {
      if (tone.key == Silence) {
        samples.push_back(0);
        continue;
      }
      // Rises from 0 over the first 5 ms and falls over the last 5. Without these edges a tone
      // would start or stop with a jump, a click that holds many pitches at once.
      const double edge =
          std::min({1.0, static_cast<double>(n) / ramp, static_cast<double>(count - n) / ramp});
      const double t = static_cast<double>(n) / rate;
      const double phase = 2 * std::numbers::pi * frequency * t;
      samples.push_back(
          static_cast<float>(edge * (0.5 * std::sin(phase) + 0.25 * std::sin(2 * phase))));
    }
  }
  return samples;
}

// A letter's notes at tempo 120: each sounds 7/8 of its value, the last
// one half; the values are an eighth (a dot, 250 ms) or a half (a dash).
std::vector<Tone> Letters(const std::vector<std::vector<std::pair<int, char>>>& letters,
                          double eighth = 0.25) {
  std::vector<Tone> tones;
  for (const auto& letter : letters) {
    for (std::size_t k = 0; k < letter.size(); ++k) {
      // A dash is worth four eighths, and whatever is not '-' counts as a dot.
      const double value = (letter[k].second == '-' ? 4 : 1) * eighth;
      // At the default eighth of 0.25 s a dot inside a letter sounds 0.21875 s with a gap of
      // 0.03125 s, while one that ends a letter sounds 0.125 s with a gap of 0.125 s. The longer
      // gap is what marks the end of the letter.
      const double sounded = k + 1 == letter.size() ? value / 2 : value / 8 * 7;
      tones.push_back({static_cast<double>(letter[k].first), sounded});
      // The silence fills up the value, so the next note starts a whole value after this one
      // however long this one sounded.
      tones.push_back({Silence, value - sounded});
    }
  }
  return tones;
}

// "SOS" and the silence of a word's end.
const std::vector<Tone> Sos = [] {
  std::vector<Tone> tones = Letters({{{62, '.'}, {64, '.'}, {65, '.'}},
                                     {{67, '-'}, {69, '-'}, {71, '-'}},
                                     {{72, '.'}, {74, '.'}, {77, '.'}}});
  // Comes on top of the last dot's own gap of 0.125 s. It gives the second slash at the end of
  // ".../---/...//"; the tones last 5.5 s in all.
  tones.push_back({Silence, 1.0});
  return tones;
}();

// The keys in order, separated by spaces; a melody without notes gives an empty string.
std::string Notes(const TimedMelody& melody) {
  std::string text;
  for (const TimedNote& note : melody.notes) {
    text += (text.empty() ? "" : " ") + std::to_string(note.key);
  }
  return text;
}

// Checks lengths and gaps where Notes checks pitch. In the expected strings one slash closes a
// letter, and each further one stands for a half rest after it, 1 s at tempo 120.
std::string MorseOf(const TimedMelody& melody) { return SlashMorseOf(LettersOf(melody)); }

// Each note's start and the end of its sound within 8 ms of the tones'.
void ExpectTimes(const TimedMelody& melody, const std::vector<Tone>& tones, std::uint32_t rate,
                 const char* what) {
  // The start and end in seconds of the tones that sound. Silences get no entry but still move
  // `at` forward.
  std::vector<std::pair<double, double>> sounded;
  double at = 0;
  for (const Tone& tone : tones) {
    if (tone.key != Silence) {
      sounded.emplace_back(at, at + tone.seconds);
    }
    at += tone.seconds;
  }
  // Stops before the loop, which indexes the melody by the tones' count. It leaves this function
  // alone: the calling test goes on with its next case.
  ASSERT_EQ(melody.notes.size(), sounded.size()) << what;
  for (std::size_t k = 0; k < sounded.size(); ++k) {
    // The melody's times are counted in samples, so dividing by the rate gives seconds.
    EXPECT_NEAR(static_cast<double>(melody.notes[k].start) / rate, sounded[k].first, 0.008)
        << what << ", note " << k;
    EXPECT_NEAR(static_cast<double>(melody.notes[k].end) / rate, sounded[k].second, 0.008)
        << what << ", note " << k;
  }
}

std::string Pcm(const std::vector<float>& samples, std::uint64_t bits, std::uint64_t channels) {
  std::string data;
  for (float sample : samples) {
    // The channels are interleaved, one sample of each in turn. Their sum is 0.5 of the sound for
    // two channels and 1 - 5 * 0.5 = -1.5 of it for six, but exactly 0 for three, so a case with
    // three channels would cancel to silence.
    for (std::uint64_t channel = 0; channel < channels; ++channel) {
      // The other channels half as loud and of the other sign: the mix is
      // the same sound, softer.
      const double value = channel == 0 ? sample : -0.5 * sample;
      if (bits == 8) {
        // PCM of 8 bits is unsigned with its zero at 128: -1 becomes 1 and 1 becomes 255, so the
        // value fits one byte.
        data += LittleEndian(static_cast<std::uint64_t>(std::lround(value * 127 + 128)), 1);
      } else {
        // The largest positive sample, 32767 for 16 bits, so that a value of 1 does not overflow
        // into the sign bit.
        const double scale = std::ldexp(1.0, static_cast<int>(bits) - 1) - 1;
        // The cast takes a negative number modulo 2^64, and its low bytes are then its two's
        // complement in the narrower width: -1 in 16 bits becomes FF FF.
        data += LittleEndian(static_cast<std::uint64_t>(std::llround(value * scale)),
                             static_cast<int>(bits / 8));
      }
    }
  }
  return data;
}

std::string Floats(const std::vector<float>& samples) {
  std::string data;
  for (float sample : samples) {
    std::uint32_t word = 0;
    static_assert(sizeof word == sizeof sample);
    // Copies the bits of the float without converting its value. LittleEndian then sets the byte
    // order, whatever order the machine itself uses.
    std::memcpy(&word, &sample, sizeof word);
    data += LittleEndian(word, 4);
  }
  return data;
}

// Both strings are chunk bodies; the test adds the type, size and padding.
struct FormatCase {
  const char* what;
  std::string fmt;
  std::string data;
};

TEST(WavReader, ReadsTheNotesInEverySampleFormat) {
  constexpr std::uint32_t Rate = 22050;
  const std::vector<float> samples = Played(Sos, Rate);
  const FormatCase cases[] = {
      {"8-bit PCM", Format(1, 1, Rate, 8), Pcm(samples, 8, 1)},
      {"16-bit PCM", Format(1, 1, Rate, 16), Pcm(samples, 16, 1)},
      {"24-bit PCM", Format(1, 1, Rate, 24), Pcm(samples, 24, 1)},
      {"32-bit PCM", Format(1, 1, Rate, 32), Pcm(samples, 32, 1)},
      {"32-bit floating point", Format(3, 1, Rate, 32), Floats(samples)},
      {"16-bit stereo", Format(1, 2, Rate, 16), Pcm(samples, 16, 2)},
      {"24-bit in 6 channels", Format(1, 6, Rate, 24), Pcm(samples, 24, 6)},
      {"extensible 16-bit PCM", Extensible(1, 1, Rate, 16), Pcm(samples, 16, 1)},
      {"extensible floating point", Extensible(3, 1, Rate, 32), Floats(samples)},
  };
  for (const FormatCase& format : cases) {
    // A chunk of an odd size before the format, its padding after it.
    const std::string file =
        Riff(Chunk("LIST", "INFOISFT\x03\x00\x00\x00mn\x00"s) + Chunk("fmt ", format.fmt) +
             Chunk("data", format.data) + Chunk("id3 ", "x"));
    // A chunk also follows the data. Its bytes must not be read as samples, which would move the
    // end checked below.
    const TimedMelody melody = ReadWavFile(file);
    EXPECT_EQ(Notes(melody), "62 64 65 67 69 71 72 74 77") << format.what;
    EXPECT_EQ(MorseOf(melody), ".../---/...//") << format.what;
    EXPECT_TRUE(melody.barStarts.empty()) << format.what;
    EXPECT_EQ(melody.ticksASecond, Rate) << format.what;
    // The end counts one sample for all channels together, so the files of two and six channels
    // must give the same number as those of one.
    EXPECT_EQ(melody.end, samples.size()) << format.what;
    // A quarter is two eighths of 250 ms.
    EXPECT_NEAR(static_cast<double>(melody.quarter) / Rate, 0.5, 0.01) << format.what;
    ExpectTimes(melody, Sos, Rate, format.what);
  }
}

TEST(WavReader, ReadsAFileAsItsBytesComeInPiecesOfAnySize) {
  constexpr std::uint32_t Rate = 16000;
  const std::string file =
      Riff(Chunk("LIST", "INFOISFT\x03\x00\x00\x00mn\x00"s) +
           Chunk("fmt ", Format(1, 6, Rate, 24)) + Chunk("data", Pcm(Played(Sos, Rate), 24, 6)));
  const TimedMelody whole = ReadWavFile(file);
  // A block here has 6 * 3 = 18 bytes. Pieces of 1 and 17 bytes split blocks, and with 17 the cut
  // moves by one byte each time, so it falls at every place within a block. The last size offers
  // the whole file, as far as the reader's buffer takes it.
  for (std::size_t piece : {std::size_t{1}, std::size_t{17}, std::size_t{65537}, file.size()}) {
    const TimedMelody streamed = ReadInPieces(file, piece);
    EXPECT_EQ(Notes(streamed), Notes(whole)) << piece;
    EXPECT_EQ(MorseOf(streamed), MorseOf(whole)) << piece;
    EXPECT_EQ(streamed.end, whole.end) << piece;
  }
}

TEST(WavReader, ReadsTheSameNotesAtEveryRate) {
  // Both ends of the accepted range are included. The highest tone, key 77 at about 698 Hz, has
  // its second partial near 1397 Hz, well below half of even the lowest rate.
  for (std::uint32_t rate : {8000U, 11025U, 16000U, 32000U, 44100U, 48000U, 88200U, 96000U}) {
    const std::string what = std::to_string(rate) + " samples a second";
    const TimedMelody melody = ReadWavFile(
        Riff(Chunk("fmt ", Format(1, 1, rate, 16)) + Chunk("data", Pcm(Played(Sos, rate), 16, 1))));
    EXPECT_EQ(Notes(melody), "62 64 65 67 69 71 72 74 77") << what;
    EXPECT_EQ(MorseOf(melody), ".../---/...//") << what;
    ExpectTimes(melody, Sos, rate, what.c_str());
  }
}

struct SamplesCase {
  const char* what;
  std::vector<Tone> tones;
  std::string notes;
  std::string morse;
};

TEST(SoundSamples, FindTheNotesAndTheirLetters) {
  constexpr std::uint32_t Rate = 16000;
  // An eighth of 0.075 s is tempo 400, since a quarter of 0.15 s is 60 / 400: the gap inside a
  // letter is then 0.075 / 8 s, about 9 ms. An eighth of 1 s is tempo 30. Where pitches change
  // without a gap, the first two notes sound their full 0.25 s and the third just 0.125 s, yet all
  // three must read as dots, since the value runs on through the silence.
  const SamplesCase cases[] = {
      {"a letter, a word's end, a letter",
       [] {
         std::vector<Tone> tones = Letters({{{62, '-'}, {69, '.'}}});
         tones.push_back({Silence, 1.0});
         const std::vector<Tone> after = Letters({{{71, '.'}, {62, '-'}}});
         tones.insert(tones.end(), after.begin(), after.end());
         return tones;
       }(),
       "62 69 71 62", "-.//.-/"},
      {"one key repeated, apart by the gap of an eighth's eighth",
       Letters({{{67, '.'}, {67, '.'}, {67, '-'}}, {{67, '.'}, {67, '-'}}}), "67 67 67 67 67",
       "..-/.-/"},
      {"at tempo 400", Letters({{{62, '.'}, {62, '-'}, {64, '.'}}, {{65, '-'}, {65, '.'}}}, 0.075),
       "62 62 64 65 65", ".-./-./"},
      {"at tempo 30", Letters({{{74, '.'}, {76, '-'}}, {{77, '-'}, {62, '.'}}}, 1.0), "74 76 77 62",
       ".-/-./"},
      {"pitches that change without a gap",
       {{62, 0.25},
        {69, 0.25},
        {65, 0.125},
        {Silence, 0.125},
        {72, 1.0},
        {64, 0.125},
        {Silence, 0.125}},
       "62 69 65 72 64",
       ".../-./"},
      {"the keys off the melody's, C3 to C7",
       Letters({{{48, '.'}, {60, '-'}}, {{84, '-'}, {96, '.'}}}), "48 60 84 96", ".-/-./"},
  };
  for (const SamplesCase& samples : cases) {
    const TimedMelody melody = ReadSoundSamples(Played(samples.tones, Rate), Rate);
    EXPECT_EQ(Notes(melody), samples.notes) << samples.what;
    EXPECT_EQ(MorseOf(melody), samples.morse) << samples.what;
    EXPECT_EQ(melody.ticksASecond, Rate) << samples.what;
  }
}

TEST(SoundSamples, AnEchoIsNoNote) {
  constexpr std::uint32_t Rate = 16000;
  std::vector<Tone> tones = Letters({{{62, '-'}, {69, '.'}}});
  tones.push_back({Silence, 2.0});
  std::vector<float> samples = Played(tones, Rate);
  // Three tenths of a second, 4800 samples. The last note sounds from 1 s to 1.125 s, so its echo
  // comes alone in the silence, from 1.3 s to 1.425 s.
  const std::size_t delay = Rate * 3 / 10;
  // Runs from the end down so that samples[n - delay] is still without echo when it is read.
  // Running upwards would echo the echo again and again. The last step is n == delay, which reads
  // sample 0.
  for (std::size_t n = samples.size(); n-- > delay;) {
    // A factor of 0.316 is 10^(-10/20), an echo at -10 dB.
    samples[n] += 0.316F * samples[n - delay];
  }
  const TimedMelody melody = ReadSoundSamples(samples, Rate);
  EXPECT_EQ(Notes(melody), "62 69");
  // The letter, and the silence of two half rests after it.
  EXPECT_EQ(MorseOf(melody), "-.///");
}

struct EchoedCase {
  Timbre timbre;
  // Each note's start and end in milliseconds, and its key.
  std::vector<std::array<int, 3>> notes;
};

std::vector<float> Synthesized(const EchoedCase& echoed) {
  std::vector<SoundedNote> notes;
  for (const auto& [start, end, key] : echoed.notes) {
    // Multiplies before dividing by 1000, so that the integer division cuts off less than one
    // sample. The first number is the start, the second the length, not the end.
    notes.push_back({std::uint64_t{SampleRate} * static_cast<std::uint64_t>(start) / 1000,
                     SampleRate * static_cast<std::uint32_t>(end - start) / 1000, key});
  }
  // One second longer than the end of the last note, which leaves room for its fading and for the
  // echo 300 ms later. The notes must not be empty and must be in order, since back() is taken as
  // the latest.
  std::vector<std::int16_t> samples(
      SampleRate * (static_cast<std::size_t>(echoed.notes.back()[1]) + 1000) / 1000);
  Synth(echoed.timbre).Render(notes, 0, samples);
  std::vector<float> sound(samples.begin(), samples.end());
  for (float& sample : sound) {
    // Brings the 16-bit samples into the range from -1 to just below 1.
    sample /= 32768.0F;
  }
  return sound;
}

// A struck note's echo, 300 ms after it at -10 dB, comes while a long note
// still sounds: where it cancels the note's pitch the note goes on, and
// where it holds the pitch after the note's end the note has ended. The
// echo's onset at the end of a short note is no note of its own.
TEST(SoundSamples, ANotesOwnEchoNeitherEndsNorHoldsIt) {
  // In the second case key 77 sounds from 250 to 1125 ms and its echo from 550 to 1425 ms. The
  // note must still end near 1125, although the echo holds its pitch for 300 ms more and key 65
  // begins meanwhile.
  const EchoedCase cases[] = {
      {Timbre::Bell,
       {{0, 219, 62},
        {250, 469, 62},
        {500, 1375, 76},
        {1500, 1625, 65},
        {1750, 1969, 65},
        {2000, 2500, 72}}},
      {Timbre::Bell, {{0, 125, 69}, {250, 1125, 77}, {1250, 1375, 65}, {2500, 3000, 69}}},
      {Timbre::Bell,
       {{0, 870, 67},
        {1000, 1210, 72},
        {1250, 1370, 76},
        {1500, 1715, 74},
        {1750, 1965, 67},
        {2000, 2215, 64},
        {2250, 2465, 67},
        {2500, 2620, 69},
        {3000, 3500, 72}}},
      {Timbre::Piano, {{0, 219, 62}, {250, 469, 62}, {2500, 3000, 67}, {3500, 3719, 64}}},
  };
  for (const EchoedCase& echoed : cases) {
    std::vector<float> samples = Synthesized(echoed);
    const std::size_t delay = SampleRate * 3 / 10;
    for (std::size_t n = samples.size(); n-- > delay;) {
      samples[n] += 0.316F * samples[n - delay];
    }
    const TimedMelody melody = ReadSoundSamples(samples, SampleRate);
    // The loop below indexes by the expected count, so a wrong number of notes ends the whole test
    // here, with the keys that were found.
    ASSERT_EQ(melody.notes.size(), echoed.notes.size()) << Notes(melody);
    for (std::size_t k = 0; k < echoed.notes.size(); ++k) {
      const auto [start, end, key] = echoed.notes[k];
      EXPECT_EQ(melody.notes[k].key, key) << k;
      // Allows 15 ms, wider than the 8 ms for the plain tones of ExpectTimes.
      EXPECT_NEAR(static_cast<double>(melody.notes[k].end) * 1000 / SampleRate, end, 15) << k;
    }
  }
}

TEST(SoundSamples, RefuseNotesOfOneLengthAndRatesOutOfRange) {
  constexpr std::uint32_t Rate = 8000;
  const std::string oneLength =
      "the notes of the recording all have one length: its dots cannot be told from its dashes";
  // All dots, all dashes and a single note. The sounding times do differ: of the first two dots
  // one sounds 218.75 ms and the other, at its letter's end, 125 ms. The refusal must therefore
  // come from the notes' values, not from how long they sound.
  for (const auto& letters :
       {Letters({{{62, '.'}, {64, '.'}}, {{65, '.'}}}),
        Letters({{{62, '-'}}, {{67, '-'}, {69, '-'}}}), Letters({{{71, '.'}}})}) {
    try {
      ReadSoundSamples(Played(letters, Rate), Rate);
      // Reached when nothing was thrown; without it a recording that is read after all would pass
      // unnoticed.
      ADD_FAILURE() << "read";
    } catch (const MelodyFileRefused& refused) {
      EXPECT_EQ(refused.what(), oneLength);
    }
  }
  // No rate at all, and the nearest rates outside the range on both sides.
  for (std::uint32_t rate : {0U, 7999U, 96001U}) {
    try {
      // The samples are silent, which at a valid rate is read as an empty melody, so a refusal
      // here can come from the rate alone.
      ReadSoundSamples(std::vector<float>(100), rate);
      ADD_FAILURE() << rate;
    } catch (const MelodyFileRefused& refused) {
      EXPECT_EQ(refused.what(), "the recording has " + std::to_string(rate) +
                                    " samples a second: it is read at 8000 to 96000");
    }
  }
}

TEST(SoundSamples, SilenceAndNoNumberAreTheEmptyMelody) {
  // One second of silence, in which every seventh sample, the first included, is then made not a
  // number.
  std::vector<float> samples(48000, 0.0F);
  for (std::size_t n = 0; n < samples.size(); n += 7) {
    samples[n] = std::nanf("");
  }
  const TimedMelody melody = ReadSoundSamples(samples, 48000);
  // No notes is a result of its own: it must not be refused as a recording whose notes all have
  // one length.
  EXPECT_TRUE(melody.notes.empty());
  EXPECT_EQ(MorseOf(melody), "");
}

} // namespace
