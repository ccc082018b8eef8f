// The MIDI reader on small files built by hand, each read melody written
// out in one line so that a case shows all of it; the files it must refuse,
// each with its line; and our own writer's files read back.

#include "inputs/midi_reader.h"
#include "melody/midi_writer.h"
#include "melody_events.h"
#include "memory_target.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace std::string_literals;

// The lowest `count` bytes of the value, highest first. Higher bits are dropped silently, so the
// value must fit; `count` is at most 4, since shifting a 32-bit value by 32 or more is undefined.
std::string BigEndian(std::uint32_t value, int count) {
  std::string bytes;
  // BigEndian(480, 2) shifts by 8 and then by 0: 480 >> 8 is 1, and 480 & 0xFF is 224, which gives
  // the bytes 01 E0.
  for (int shift = 8 * (count - 1); shift >= 0; shift -= 8) {
    bytes += static_cast<char>((value >> shift) & 0xFF);
  }
  return bytes;
}

// The type must have four characters, so that the head is eight bytes. The length is counted from
// the body and no padding follows an odd one; a case that needs a false length cuts the result or
// spells the chunk out by hand.
std::string Chunk(const std::string& type, const std::string& body) {
  return type + BigEndian(static_cast<std::uint32_t>(body.size()), 4) + body;
}

// Fourteen bytes: the chunk's head and three numbers of two bytes. The numbers are not checked, so
// that a refused case can pass format 3, a division of 0, or 0xE728, whose top bit marks SMPTE
// frames.
std::string Header(std::uint32_t format, std::uint32_t tracks, std::uint32_t division) {
  return Chunk("MThd", BigEndian(format, 2) + BigEndian(tracks, 2) + BigEndian(division, 2));
}

// Adds no end of track, so that a case can leave it out. Where a case wants one it must put a
// delta time before EndOfTrack, which has none of its own.
std::string Track(const std::string& events) { return Chunk("MTrk", events); }

// A file of format 0, 480 ticks a quarter, with one track of these events.
std::string OneTrack(const std::string& events) { return Header(0, 1, 480) + Track(events); }

// After its delta time.
const std::string EndOfTrack = "\xFF\x2F\x00"s;

// Notes as key@start-end, words as "text"@tick.
std::string Described(const TimedMelody& melody) {
  // The labels are written even when nothing follows them, so a missing or an extra item shows in
  // its place. Nothing is sorted here: the expected lines also fix the order in which the reader
  // returns notes and words.
  std::string text =
      "quarter " + std::to_string(melody.quarter) + " end " + std::to_string(melody.end) + " bars";
  for (std::uint64_t start : melody.barStarts) {
    text += " " + std::to_string(start);
  }
  text += " notes";
  for (const TimedNote& note : melody.notes) {
    text += " " + std::to_string(note.key) + "@" + std::to_string(note.start) + "-" +
            std::to_string(note.end);
  }
  text += " words";
  for (const TimedWords& words : melody.words) {
    text += " \"" + words.text + "\"@" + std::to_string(words.at);
  }
  return text;
}

// `file` holds the bytes of a MIDI file in the first test, but the letters to be played in
// ReadsOurOwnFilesBackAsTheyWereWritten.
struct ReadCase {
  const char* what;
  std::string file;
  std::string melody;
};

// The ticks expected are running sums of the delta times: in the first case 60 hex ends the note
// at 96, and 20 hex more puts the end at 128. A longer delta carries seven bits a byte, so 8B 20
// is 11 * 128 + 32 = 1440. The literals need their s suffix, or the string would stop at its first
// zero byte.
TEST(MidiReader, ReadsTheNotesWordsAndBarsOfAFile) {
  // A signature's second byte is a power of two: 03 03 is 3/8, at 480 ticks a quarter 3 * 4 * 480
  // / 8 = 720 ticks a bar. Then 4/8 from 1440 gives bars of 960, and the start at 3360 is past the
  // end, 2880. In the case after it the 2/4 bar begun at 1920 is cut short by the 6/8 at 2160.
  // Cases with no time signature list no bars.
  const ReadCase cases[] = {
      {"a note, the end at the track's end",
       OneTrack("\x00\x90\x3C\x40\x60\x80\x3C\x40\x20"s + EndOfTrack),
       "quarter 480 end 128 bars notes 60@0-96 words"},
      {"without an end of track, the end at the last event",
       OneTrack("\x00\x90\x3C\x40\x60\x80\x3C\x40"s),
       "quarter 480 end 96 bars notes 60@0-96 words"},
      {"a note-on of velocity 0 ends the note",
       OneTrack("\x00\x90\x3C\x40\x60\x90\x3C\x00\x00"s + EndOfTrack),
       "quarter 480 end 96 bars notes 60@0-96 words"},
      {"running status, for note-ons and the note-offs among them",
       OneTrack(
           "\x00\x90\x3C\x40\x60\x3C\x00\x00\x3E\x40\x10\x3E\x00\x00\x80\x40\x40\x00\x90\x40\x40"
           "\x30\x80\x40\x00"s),
       "quarter 480 end 160 bars notes 60@0-96 62@96-112 64@112-160 words"},
      {"running status goes on past a meta event and a system exclusive",
       OneTrack("\x00\x90\x3C\x40\x10\xFF\x01\x01x\x00\xF0\x02\x7E\xF7\x10\x3C\x00"s),
       "quarter 480 end 32 bars notes 60@0-32 words"},
      {"a key struck again ends its sounding note; an unmatched note-off is left out",
       OneTrack(
           "\x00\x90\x3C\x40\x60\x90\x3C\x40\x10\x80\x3C\x40\x10\x80\x3C\x40\x00\x80\x3E\x40"s),
       "quarter 480 end 128 bars notes 60@0-96 60@96-112 words"},
      {"a note still sounding at the track's end ends there",
       OneTrack("\x00\x90\x3C\x40\x00\x90\x3E\x40\x81\x00"s + EndOfTrack),
       "quarter 480 end 128 bars notes 60@0-128 62@0-128 words"},
      {"each channel its own keys; the drums of channel 10 left out",
       OneTrack("\x00\x90\x3C\x40\x00\x91\x3C\x40\x00\x99\x24\x40\x10\x80\x3C\x40\x10\x89\x24\x40"
                "\x10\x81\x3C\x40"s),
       "quarter 480 end 48 bars notes 60@0-16 60@0-48 words"},
      {"the other channel messages with their one or two data bytes, running status after a "
       "program change",
       OneTrack("\x00\xC0\x05\x00\x06\x00\xD0\x10\x00\xE0\x00\x40\x00\xB0\x07\x64\x00\xA0\x3C\x10"
                "\x00\x90\x3C\x40\x10\x3C\x00"s),
       "quarter 480 end 16 bars notes 60@0-16 words"},
      {"format 1: the tracks each from tick 0, merged by tick, the end the latest",
       Header(1, 2, 96) +
           Track("\x00\x90\x3E\x40\x30\x80\x3E\x40\x00\x90\x3C\x40\x30\x80\x3C\x40"s) +
           Track("\x10\x90\x3C\x40\x10\x80\x3C\x40\x81\x00"s + EndOfTrack),
       "quarter 96 end 160 bars notes 62@0-48 60@16-32 60@48-96 words"},
      {"a chunk of another type, a longer header and a file of no track",
       Chunk("MThd", "\x00\x00\x00\x00\x00\x60\x00\x00"s) + Chunk("XFIH", "abc"),
       "quarter 96 end 0 bars notes words"},
      {"the lyrics are the words, in every track; other texts and empty lyrics are not",
       Header(1, 2, 480) + Track("\x00\xFF\x05\x01,\x10\xFF\x01\x01x\x00\xFF\x05\x00"s) +
           Track("\x08\xFF\x05\x02\xC3\xA1\x10\xFF\x05\x01?"s),
       "quarter 480 end 24 bars notes words \",\"@0 \"\xC3\xA1\"@8 \"?\"@24"},
      {"bars of k/8 as our writer marks them, up to the end",
       OneTrack("\x00\xFF\x58\x04\x03\x03\x0C\x08\x8B\x20\xFF\x58\x04\x04\x03\x0C\x08\x8B\x20"s +
                EndOfTrack),
       "quarter 480 end 2880 bars 0 720 1440 2400 notes words"},
      {"a time signature between bar starts starts a bar; before the first one, 4/4",
       OneTrack(
           "\x8F\x00\xFF\x58\x04\x02\x02\x18\x08\x81\x70\xFF\x58\x04\x06\x03\x0C\x08\x91\x50"s +
           EndOfTrack),
       "quarter 480 end 4416 bars 0 1920 2160 3600 notes words"},
      {"format 1 with the time signatures in a track of their own, 96 ticks a quarter",
       Header(1, 2, 96) + Track("\x00\xFF\x58\x04\x01\x03\x0C\x08\x00"s + EndOfTrack) +
           Track("\x00\x90\x3C\x40\x30\x80\x3C\x40\x00"s + EndOfTrack),
       "quarter 96 end 48 bars 0 notes 60@0-48 words"},
  };
  for (const ReadCase& c : cases) {
    std::string found;
    // A refusal is turned into text, so that it fails its own case, with the reader's line in the
    // message, and the cases after it still run.
    try {
      found = Described(ReadMidiFile(c.file));
    } catch (const MelodyFileRefused& refused) {
      found = std::string("refused: ") + refused.what();
    }
    EXPECT_EQ(found, c.melody) << c.what;
  }
}

// `line` is the whole text of the refusal, compared exactly, so a change of wording in the reader
// must be made here too.
struct RefusedCase {
  const char* what;
  std::string file;
  const char* line;
};

// Each delta time the largest, 2^28 - 1 ticks, carried by an empty text:
// 4097 of them pass 2^40.
std::string LongestDeltas(int count) {
  std::string events;
  // 4096 of these deltas come to 2^40 - 4096 ticks, still below the bound, so it is the last of
  // 4097 that passes it. Each takes seven bytes, which keeps the file under 29 kB.
  for (int k = 0; k < count; ++k) {
    events += "\xFF\xFF\xFF\x7F\xFF\x01\x00"s;
  }
  return events;
}

TEST(MidiReader, RefusesWhatItCannotReadInOneLine) {
  // A lone note-on, with neither note-off nor end of track, is a track the reader accepts, as
  // ReadsAFileUpToItsLimit shows. A refusal therefore comes from what the case puts around it.
  const std::string note = "\x00\x90\x3C\x40"s;
  // The cut at 25 bytes leaves the header's 14, the track's head of 8 and three of its eight event
  // bytes. The literal before "abc" is split because a hex escape would take those letters as
  // further digits. At one tick a quarter, a bar of 1/8 is 4 / 8 = half a tick, and a bar of 1/4
  // is one tick.
  const RefusedCase cases[] = {
      {"empty", "", "the file is no MIDI file: it does not start with MThd"},
      {"another format", "RIFF\x00\x00\x00\x04RMID"s,
       "the file is no MIDI file: it does not start with MThd"},
      {"a header's head cut off", "MThd\x00\x00"s, "the MIDI file ends inside a chunk"},
      {"a header cut off", "MThd\x00\x00\x00\x06\x00\x00"s, "the MIDI file ends inside a chunk"},
      {"a short header", Chunk("MThd", "\x00\x00\x00\x01"s),
       "the MIDI file's header chunk is shorter than 6 bytes"},
      {"a track cut off", (Header(0, 1, 480) + Track(note + "\x00"s + EndOfTrack)).substr(0, 25),
       "the MIDI file ends inside a track chunk"},
      {"another chunk cut off", Header(0, 1, 480) + "XFIH\x00\x00\x01\x00"s,
       "the MIDI file ends inside a chunk"},
      {"bytes after the last chunk", OneTrack(note) + "\x00\x00\x00"s,
       "the MIDI file ends inside a chunk"},
      {"format 2", Header(2, 1, 480) + Track(note),
       "the MIDI file is of format 2, whose tracks are sequences of their own"},
      {"format 3", Header(3, 1, 480) + Track(note), "the MIDI file is of an unknown format"},
      {"SMPTE frames", Header(0, 1, 0xE728) + Track(note),
       "the MIDI file counts its time in SMPTE frames, not in quarter notes"},
      {"no ticks a quarter", Header(0, 1, 0) + Track(note),
       "the MIDI file has 0 ticks a quarter note"},
      {"a delta time of five bytes", OneTrack("\x81\x81\x81\x81\x00\x90\x3C\x40"s),
       "a delta time of the MIDI file has more than 4 bytes"},
      {"a meta event's length of five bytes", OneTrack("\x00\xFF\x01\x81\x80\x80\x80\x00"s),
       "a length in the MIDI file has more than 4 bytes"},
      {"a system exclusive's length of five bytes", OneTrack("\x00\xF0\x81\x80\x80\x80\x00"s),
       "a length in the MIDI file has more than 4 bytes"},
      {"a meta event past its track",
       OneTrack("\x00\xFF\x05\x05"
                "abc"s),
       "a track of the MIDI file ends inside an event"},
      {"a system exclusive past its track", OneTrack("\x00\xF7\x81\x00\x01"s),
       "a track of the MIDI file ends inside an event"},
      {"a note-on cut off", OneTrack("\x00\x90\x3C"s),
       "a track of the MIDI file ends inside an event"},
      {"a delta time cut off", OneTrack(note + "\x81"s),
       "a track of the MIDI file ends inside an event"},
      {"a meta event's kind cut off", OneTrack("\x00\xFF"s),
       "a track of the MIDI file ends inside an event"},
      {"running status with none before", OneTrack("\x00\x3C\x40"s),
       "an event of the MIDI file has no status byte, and none came before it"},
      {"running status from the track before", OneTrack(note) + Track("\x00\x3C\x00"s),
       "an event of the MIDI file has no status byte, and none came before it"},
      {"a data byte above 127", OneTrack("\x00\x90\x3C\xC0"s),
       "an event of the MIDI file has a data byte above 127"},
      {"a system message", OneTrack("\x00\xF3\x01"s),
       "a track of the MIDI file holds a system message, which no file holds"},
      {"2^40 ticks passed", OneTrack(LongestDeltas(4097)),
       "a track of the MIDI file lasts past 2^40 ticks"},
      {"a time signature of one byte", OneTrack("\x00\xFF\x58\x01\x04"s),
       "a time signature of the MIDI file is shorter than 2 bytes"},
      {"a time signature of no beats", OneTrack("\x00\xFF\x58\x04\x00\x02\x18\x08"s),
       "a time signature of the MIDI file has no beats"},
      {"a bar of half a tick", Header(0, 1, 1) + Track("\x00\xFF\x58\x04\x01\x03\x0C\x08"s),
       "a time signature of the MIDI file gives bars of no whole number of ticks"},
      {"a beat of 2^255", OneTrack("\x00\xFF\x58\x04\x01\xFF\x0C\x08"s),
       "a time signature of the MIDI file gives bars of no whole number of ticks"},
      // Bars of one tick over 2^28 ticks, in a file of 37 bytes.
      {"bars far more than its bytes",
       Header(0, 1, 1) + Track("\x00\xFF\x58\x04\x01\x02\x18\x08\xFF\xFF\xFF\x7F"s + EndOfTrack),
       "the MIDI file has more bars than a file of its size may"},
  };
  for (const RefusedCase& c : cases) {
    std::string found;
    try {
      // The prefix keeps a file that was read from matching a refusal's line, and the failure then
      // shows the melody found.
      found = "read: " + Described(ReadMidiFile(c.file));
    } catch (const MelodyFileRefused& refused) {
      found = refused.what();
    }
    // `found` is a std::string, so this compares the characters and not two pointers.
    EXPECT_EQ(found, c.line) << c.what;
  }
}

// The size is tested on both sides of the limit: a file of exactly MostMelodyFileBytes is read,
// and one byte more is refused.
TEST(MidiReader, ReadsAFileUpToItsLimit) {
  const std::string track = OneTrack("\x00\x90\x3C\x40"s);
  // The filler is a chunk of a type the reader passes over. Its own head takes the 8 bytes
  // subtracted beside the track's size, so that the sum is the limit itself.
  std::string file =
      track + Chunk("XFIH", std::string(MostMelodyFileBytes - track.size() - 8, '\0'));
  // The track ends at tick 0 with the note still sounding, so the note is listed with no length
  // rather than dropped.
  EXPECT_EQ(Described(ReadMidiFile(file)), "quarter 480 end 0 bars notes 60@0-0 words");
  // This byte also begins a chunk that is cut off; the line expected below is the one about size,
  // so the size has to be checked first.
  file += '\0';
  try {
    ReadMidiFile(file);
    // Without this the test would pass when nothing is thrown.
    ADD_FAILURE() << "read a file past the limit";
  } catch (const MelodyFileRefused& refused) {
    EXPECT_STREQ(refused.what(), "the MIDI file is larger than 16 MiB");
  }
}

// The target is given no bound, so it holds the whole file, and its bytes are taken after Play has
// brought the melody to its end. The heading is the default one.
TimedMelody ReadBack(std::string_view melody) {
  MemoryTarget target;
  MidiWriter writer(target, {});
  Play(writer, melody);
  return ReadMidiFile(target.Bytes());
}

// A letter's notes sound 7/8 of their value and its last one half of it; a
// bar of k eighths lasts k * 240 ticks, an empty one 960.
TEST(MidiReader, ReadsOurOwnFilesBackAsTheyWereWritten) {
  // In "dE/,/fg//" the first bar is 1 + 4 eighths, 1200 ticks: d sounds 210 of its 240, and E, the
  // last, 480 of its 960, from 240 to 720. The bar of words alone lasts 960, so f starts at 2160;
  // "fg" takes 480, and the empty bar from 2640 ends at 3600.
  const ReadCase cases[] = {
      {"letters, words and rests", "dE/,/fg//",
       "quarter 480 end 3600 bars 0 1200 2160 2640 notes 62@0-210 64@240-720 65@2160-2370 "
       "67@2400-2520 words \",\"@1200"},
      {"bars of one length with no time signature between them", "H/H/d/",
       "quarter 480 end 2160 bars 0 960 1920 notes 71@0-480 71@960-1440 62@1920-2040 words"},
      {"the words among a letter's notes, at its start", "dk?D/",
       "quarter 480 end 1440 bars 0 notes 62@0-210 72@240-450 62@480-960 words \"?\"@0"},
      {"the empty melody", "", "quarter 480 end 960 bars 0 notes words"},
  };
  for (const ReadCase& c : cases) {
    // No refusal is caught here: a file of our own writer has to be readable, so an exception
    // leaves the loop and fails the test.
    EXPECT_EQ(Described(ReadBack(c.file)), c.melody) << c.what;
  }
}

} // namespace
