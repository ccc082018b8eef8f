// The MIDI file byte for byte: its header, the track's name, tempo and
// program, each note's events and keys 7/8 of its value apart, the
// silences carried as delta times, and the track's 32-bit length.

#include "melody/midi_writer.h"
#include "melody_events.h"
#include "memory_target.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace std::string_literals;

constexpr std::size_t HeaderSize = 22;
const std::string NamedMorse = "\x00\xFF\x03\x05Morse"s;
const std::string Tempo120 = "\x00\xFF\x51\x03\x07\xA1\x20"s;
const std::string Piano = "\x00\xC0\x00"s;
// The track's events before the first note, as a heading by default gives
// them.
const std::string Start = NamedMorse + Tempo120 + Piano;
// The eighth's and the half's unsounded eighth, 30 and 120 ticks, carried by
// the next event.
const std::string AfterEighth = "\x1E"s;
const std::string AfterHalf = "\x78"s;
const std::string EndOfTrack = "\xFF\x2F\x00"s;

std::string MidiOf(std::string_view melody, const ScoreHeading& heading = {}) {
  MemoryTarget target;
  MidiWriter writer(target, heading);
  Play(writer, melody);
  return target.Bytes();
}

// The track's events, once the header shows the track's true length.
std::string TrackEventsOf(std::string_view melody, const ScoreHeading& heading = {}) {
  std::string file = MidiOf(melody, heading);
  std::uint32_t length = 0;
  for (std::size_t i = 18; i < HeaderSize; ++i) {
    length = length << 8 | static_cast<unsigned char>(file[i]);
  }
  EXPECT_EQ(length, file.size() - HeaderSize);
  return file.substr(HeaderSize);
}

// An eighth sounds for 210 ticks (delta 81 52) of its 240.
TEST(MidiWriter, HeaderTempoAndOneNote) {
  EXPECT_EQ(MidiOf("d/"), "MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0"
                          "MTrk\x00\x00\x00\x20"s +
                              Start + "\x00\x90\x3E\x50\x81\x52\x80\x3E\x40"s + AfterEighth +
                              EndOfTrack);
}

TEST(MidiWriter, TheTitleNamesTheTrackAndTheInstrumentIsItsProgram) {
  struct Case {
    ScoreHeading heading;
    std::string start;
  };
  const Case cases[] = {
      {{120, 1, "Vzkaz"}, "\x00\xFF\x03\x05Vzkaz"s + Tempo120 + Piano},
      {{120, 74, ""}, NamedMorse + Tempo120 + "\x00\xC0\x49"s},
      {{120, 128, "Tajn\xC3\xA1"}, "\x00\xFF\x03\x06Tajn\xC3\xA1"s + Tempo120 + "\x00\xC0\x7F"s},
      // A name of 128 bytes or more has a length of two bytes.
      {{120, 1, std::string(200, 'x')},
       "\x00\xFF\x03\x81\x48"s + std::string(200, 'x') + Tempo120 + Piano},
  };
  for (const Case& c : cases) {
    const std::string events = TrackEventsOf("", c.heading);
    EXPECT_EQ(events.substr(0, c.start.size()), c.start) << c.heading.title;
  }
}

TEST(MidiWriter, TempoIsTheRoundedMicrosecondsOfAQuarter) {
  struct Case {
    int tempo;
    std::string microseconds;
  };
  const Case cases[] = {
      {20, "\x2D\xC6\xC0"s},  // 3000000
      {70, "\x0D\x14\x37"s},  // 857142.86 up to 857143
      {130, "\x07\x0A\xE2"s}, // 461538.46 down to 461538
      {400, "\x02\x49\xF0"s}, // 150000
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrackEventsOf("d/", {c.tempo, 1, ""}).substr(NamedMorse.size(), 7),
              "\x00\xFF\x51\x03"s + c.microseconds)
        << c.tempo;
  }
}

TEST(MidiWriter, RestsAreSilenceBeforeTheNextEvent) {
  const std::string d = "\x90\x3E\x50\x81\x52\x80\x3E\x40"s;
  const std::string halfH = "\x90\x47\x50\x86\x48\x80\x47\x40"s;
  const std::string halfN = "\x90\x4D\x50\x86\x48\x80\x4D\x40"s;
  struct Case {
    std::string melody;
    std::string events;
  };
  const Case cases[] = {
      {"d/", "\x00"s + d + AfterEighth + EndOfTrack},
      {"dd/", "\x00"s + d + AfterEighth + d + AfterEighth + EndOfTrack},
      {"/d/", "\x87\x40"s + d + AfterEighth + EndOfTrack},
      // A rest at the end is carried by the end of the track: 30 + 960.
      {"d//", "\x00"s + d + "\x87\x5E"s + EndOfTrack},
      // 120 + 2 * 960 ticks between the halves.
      {"H///N/", "\x00"s + halfH + "\x8F\x78"s + halfN + AfterHalf + EndOfTrack},
      // 18 rests, 17280 ticks: a delta time of three bytes.
      {std::string(18, '/') + "d/", "\x81\x87\x00"s + d + AfterEighth + EndOfTrack},
      // Words make no sound; a bar of words only is a rest.
      {",/d?/", "\x87\x40"s + d + AfterEighth + EndOfTrack},
      // The bar still open at the end is closed there.
      {"d", "\x00"s + d + AfterEighth + EndOfTrack},
      {",", "\x87\x40"s + EndOfTrack},
      // The empty melody: one bar holding a half rest.
      {"", "\x87\x40"s + EndOfTrack},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrackEventsOf(c.melody), Start + c.events) << c.melody;
  }
}

TEST(MidiWriter, EachLetterIsItsKeyForItsValue) {
  const std::string keys = "\x3E\x40\x41\x43\x45\x47\x48\x4A\x4C\x4D"s; // 62 64 ... 77
  const std::string letters = "defgahklmn";
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const std::string key(1, keys[i]);
    const std::string upper(1, static_cast<char>(letters[i] - 'a' + 'A'));
    EXPECT_EQ(TrackEventsOf(letters.substr(i, 1) + "/"), Start + "\x00\x90"s + key +
                                                             "\x50\x81\x52\x80"s + key + "\x40"s +
                                                             AfterEighth + EndOfTrack)
        << letters[i];
    EXPECT_EQ(TrackEventsOf(upper + "/"), Start + "\x00\x90"s + key + "\x50\x86\x48\x80"s + key +
                                              "\x40"s + AfterHalf + EndOfTrack)
        << upper;
  }
}

// A delta time holds at most 0x0FFFFFFF ticks, 279620 half rests and 255
// ticks; a longer silence goes on after an empty text event.
TEST(MidiWriter, ASilenceTooLongForOneDeltaIsSplit) {
  const std::string longestDelta = "\xFF\xFF\xFE\x00"s; // 279620 * 960 = 0x0FFFFF00
  EXPECT_EQ(TrackEventsOf(std::string(279620, '/')), Start + longestDelta + EndOfTrack);
  EXPECT_EQ(TrackEventsOf(std::string(279621, '/')),
            Start + longestDelta + "\xFF\x01\x00"s + "\x87\x40"s + EndOfTrack);
}

// A track is refused when it would pass the writer's bound on its bytes,
// a small one here in place of the 2^32 - 1 that a chunk's length holds.
// The events before the first note (19 bytes), a note after a rest (10),
// three notes after one (9 each) and the end (4) make 60 bytes; a rest
// before the end adds a byte to the end's delta time.
constexpr std::uint64_t LongestTrack = 60;

void PlayTheLongestTrack(LetterMelody& melody) {
  melody.BarLine();
  melody.Note('d');
  for (int i = 0; i < 3; ++i) {
    melody.Note('d');
  }
}

TEST(MidiWriter, ATrackOfTheMostBytesAllowedIsWritten) {
  MemoryTarget target;
  MidiWriter writer(target, {}, LongestTrack);
  LetterMelody melody(writer);
  PlayTheLongestTrack(melody);
  melody.End();
  EXPECT_EQ(target.Size(), HeaderSize + LongestTrack);
  EXPECT_EQ(target.Bytes().substr(18, 4), "\x00\x00\x00\x3C"s);
}

TEST(MidiWriter, ATrackLongerThanAllowedIsRefused) {
  MemoryTarget target;
  MidiWriter writer(target, {}, LongestTrack);
  LetterMelody melody(writer);
  PlayTheLongestTrack(melody);
  melody.BarLine();
  melody.BarLine();
  EXPECT_THROW(
      {
        try {
          melody.End();
        } catch (const Refusal& refusal) {
          EXPECT_STREQ(refusal.what(), "the melody is too long for a MIDI track");
          throw;
        }
      },
      Refusal);
  EXPECT_EQ(target.Size(), HeaderSize + LongestTrack - 4);
}

} // namespace
