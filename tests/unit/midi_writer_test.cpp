// The MIDI file byte for byte: its header, the track's name, tempo and
// program, the time signature that opens a bar of a new length, the words
// as lyrics, each note's events and keys 7/8 of its value apart and the
// bar's last one half of it, the silences carried as delta times, and the
// track's 32-bit length.

#include "melody/midi_writer.h"
#include "melody_events.h"
#include "memory_target.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

using namespace std::string_literals;

constexpr std::size_t HeaderSize = 22;
const std::string NamedMorse = "\x00\xFF\x03\x05Morse"s;
const std::string Tempo120 = "\x00\xFF\x51\x03\x07\xA1\x20"s;
const std::string Piano = "\x00\xC0\x00"s;
// The track's events before the first bar, as a heading by default gives
// them.
const std::string Start = NamedMorse + Tempo120 + Piano;
const std::string EndOfTrack = "\xFF\x2F\x00"s;

// A bar of `eighths` eighths, after its delta time.
std::string Signature(int eighths) {
  return "\xFF\x58\x04"s + static_cast<char>(eighths) + "\x03\x0C\x08"s;
}
const std::string RestBar = Signature(4);

std::string Lyric(const std::string& text) {
  return "\xFF\x05"s + static_cast<char>(text.size()) + text;
}

// The events of a note of key 62 (d'), after its delta time: an eighth
// sounds 210 ticks (81 52) of its 240 and is followed by 30 (1E) of
// silence; as the last of its bar, 120 (78) and 120.
const std::string D = "\x90\x3E\x50\x81\x52\x80\x3E\x40"s;
const std::string LastD = "\x90\x3E\x50\x78\x80\x3E\x40"s;
const std::string AfterD = "\x1E"s;
const std::string AfterLastD = "\x78"s;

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

TEST(MidiWriter, HeaderTempoAndOneNote) {
  EXPECT_EQ(MidiOf("d/"), "MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0"
                          "MTrk\x00\x00\x00\x27"s +
                              Start + "\x00"s + Signature(1) + "\x00"s + LastD + AfterLastD +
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
  struct Case {
    std::string melody;
    std::string events;
  };
  const Case cases[] = {
      {"d/", "\x00"s + Signature(1) + "\x00"s + LastD + AfterLastD + EndOfTrack},
      {"/d/",
       "\x00"s + RestBar + "\x87\x40"s + Signature(1) + "\x00"s + LastD + AfterLastD + EndOfTrack},
      // A rest at the end is carried by the end of the track: 120 + 960.
      {"d//",
       "\x00"s + Signature(1) + "\x00"s + LastD + "\x78"s + RestBar + "\x87\x40"s + EndOfTrack},
      // A half is a bar of 4/8 like a rest: 480 + 2 * 960 ticks between the
      // halves, with no time signature.
      {"H///N/", "\x00"s + Signature(4) + "\x00\x90\x47\x50\x83\x60\x80\x47\x40"s +
                     "\x92\x60\x90\x4D\x50\x83\x60\x80\x4D\x40"s + "\x83\x60"s + EndOfTrack},
      // 18 rests, 17280 ticks: a delta time of three bytes.
      {std::string(18, '/') + "d/", "\x00"s + RestBar + "\x81\x87\x00"s + Signature(1) + "\x00"s +
                                        LastD + AfterLastD + EndOfTrack},
      // A bar of words only is a rest; the words are a lyric at the start of
      // their bar, even after its notes.
      {",/d?/", "\x00"s + RestBar + "\x00"s + Lyric(",") + "\x87\x40"s + Signature(1) + "\x00"s +
                    Lyric("?") + "\x00"s + LastD + AfterLastD + EndOfTrack},
      // The bar still open at the end is closed there.
      {"d", "\x00"s + Signature(1) + "\x00"s + LastD + AfterLastD + EndOfTrack},
      {",", "\x00"s + RestBar + "\x00"s + Lyric(",") + "\x87\x40"s + EndOfTrack},
      // The empty melody: one bar holding a half rest.
      {"", "\x00"s + RestBar + "\x87\x40"s + EndOfTrack},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrackEventsOf(c.melody), Start + c.events) << c.melody;
  }
}

// Only a bar whose length differs from the one before opens with a time
// signature: "dE" 5/8, "fg" 2/8, "ah" 2/8 again, "K" and the rest 4/8.
TEST(MidiWriter, ATimeSignatureOpensEachBarOfANewLength) {
  const std::string dE = "\x90\x3E\x50\x81\x52\x80\x3E\x40\x1E\x90\x40\x50\x83\x60\x80\x40\x40"s;
  const std::string fg = "\x90\x41\x50\x81\x52\x80\x41\x40\x1E\x90\x43\x50\x78\x80\x43\x40"s;
  const std::string ah = "\x90\x45\x50\x81\x52\x80\x45\x40\x1E\x90\x47\x50\x78\x80\x47\x40"s;
  const std::string K = "\x90\x48\x50\x83\x60\x80\x48\x40"s;
  EXPECT_EQ(TrackEventsOf("dE/fg/ah/K//"), Start + "\x00"s + Signature(5) + "\x00"s + dE +
                                               "\x83\x60"s + Signature(2) + "\x00"s + fg + "\x78"s +
                                               ah + "\x78"s + Signature(4) + "\x00"s + K +
                                               "\x8B\x20"s + EndOfTrack);
}

// The gap after a letter's last note is four times the gap inside it or
// more, whichever note ends it.
TEST(MidiWriter, ALettersLastNoteSoundsHalfItsValue) {
  struct Case {
    std::string melody;
    std::string notes;
  };
  const Case cases[] = {
      {"dd/", D + AfterD + LastD + AfterLastD},
      // A half sounds 840 (86 48) of its 960 inside a letter, 480 (83 60)
      // at its end.
      {"Ed/", "\x90\x40\x50\x86\x48\x80\x40\x40\x78"s + LastD + AfterLastD},
      {"dE/", D + AfterD + "\x90\x40\x50\x83\x60\x80\x40\x40\x83\x60"s},
      {"ddd/", D + AfterD + D + AfterD + LastD + AfterLastD},
  };
  for (const Case& c : cases) {
    const std::string events = TrackEventsOf(c.melody);
    const std::size_t notes = Start.size() + 1 + Signature(0).size() + 1;
    EXPECT_EQ(events.substr(notes), c.notes + EndOfTrack) << c.melody;
  }
}

TEST(MidiWriter, WordsAreLyricsOfTheirBytes) {
  struct Case {
    std::string words;
    std::string lyric;
  };
  const Case cases[] = {
      {"\xC3\xA1", Lyric("\xC3\xA1")},
      {"\xE9", Lyric("\xE9")},
      // A lyric of 128 bytes or more has a length of two bytes.
      {std::string(200, 'x'), "\xFF\x05\x81\x48"s + std::string(200, 'x')},
  };
  for (const Case& c : cases) {
    MemoryTarget target;
    MidiWriter writer(target, {});
    LetterMelody melody(writer);
    melody.Words(c.words);
    melody.Words("!");
    melody.End();
    EXPECT_EQ(target.Bytes().substr(HeaderSize), Start + "\x00"s + RestBar + "\x00"s + c.lyric +
                                                     "\x00"s + Lyric("!") + "\x87\x40"s +
                                                     EndOfTrack)
        << c.words;
  }
}

TEST(MidiWriter, EachLetterIsItsKeyForItsValue) {
  const std::string keys = "\x3E\x40\x41\x43\x45\x47\x48\x4A\x4C\x4D"s; // 62 64 ... 77
  const std::string letters = "defgahklmn";
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const std::string key(1, keys[i]);
    const std::string upper(1, static_cast<char>(letters[i] - 'a' + 'A'));
    EXPECT_EQ(TrackEventsOf(letters.substr(i, 1) + "/"),
              Start + "\x00"s + Signature(1) + "\x00\x90"s + key + "\x50\x78\x80"s + key + "\x40"s +
                  AfterLastD + EndOfTrack)
        << letters[i];
    EXPECT_EQ(TrackEventsOf(upper + "/"), Start + "\x00"s + Signature(4) + "\x00\x90"s + key +
                                              "\x50\x83\x60\x80"s + key + "\x40\x83\x60"s +
                                              EndOfTrack)
        << upper;
  }
}

// A delta time holds at most 0x0FFFFFFF ticks, 279620 half rests and 255
// ticks; a longer silence goes on after an empty text event.
TEST(MidiWriter, ASilenceTooLongForOneDeltaIsSplit) {
  const std::string longestDelta = "\xFF\xFF\xFE\x00"s; // 279620 * 960 = 0x0FFFFF00
  const std::string first = Start + "\x00"s + RestBar;
  EXPECT_EQ(TrackEventsOf(std::string(279620, '/')), first + longestDelta + EndOfTrack);
  EXPECT_EQ(TrackEventsOf(std::string(279621, '/')),
            first + longestDelta + "\xFF\x01\x00"s + "\x87\x40"s + EndOfTrack);
}

// A bar is held until its bar line in room for MostBarNotes notes: one more
// is refused, not written past the room.
TEST(MidiWriter, ABarPastItsRoomIsRefused) {
  const std::string fullest = TrackEventsOf(std::string(MidiWriter::MostBarNotes, 'd') + "/");
  EXPECT_EQ(fullest.substr(Start.size(), 1 + RestBar.size()),
            "\x00"s + Signature(static_cast<int>(MidiWriter::MostBarNotes)));
  MemoryTarget target;
  MidiWriter writer(target, {});
  EXPECT_THROW(Play(writer, std::string(MidiWriter::MostBarNotes + 1, 'd') + "/"),
               std::out_of_range);
}

// A track is refused when it would pass the writer's bound on its bytes,
// a small one here in place of the 2^32 - 1 that a chunk's length holds.
// The events before the first bar (19 bytes), the time signature of a rest
// (8), a letter of four eighths in the same 4/8 after it (a note of 10
// bytes after the rest, two of 9, the last of 8) and the end (4) make 67
// bytes; a rest before the end adds a byte to the end's delta time.
constexpr std::uint64_t LongestTrack = 67;

void PlayTheLongestTrack(LetterMelody& melody) {
  melody.BarLine();
  for (int i = 0; i < 4; ++i) {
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
  EXPECT_EQ(target.Bytes().substr(18, 4), "\x00\x00\x00\x43"s);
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
