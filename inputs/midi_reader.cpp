/*
 * Parses a Standard MIDI File into a TimedMelody of notes, lyric words and, where the file has
 * time signatures, bar starts. ReadMidiFile checks the header and sends each MTrk chunk through
 * Reading::Track twice, first to count and, after EndCounting, to store. Each track starts again
 * at tick 0, so the tracks' notes lie one track after another until Finish sorts them by time and
 * lays out the bars. Cursor does the byte reading for the file, the header and the tracks, and a
 * broken rule is thrown as MelodyFileRefused.
 */
#include "inputs/midi_reader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Far past any melody, and far from overflowing whatever is added to a tick.
constexpr std::uint64_t MostTicks = std::uint64_t{1} << 40;
constexpr std::size_t ChannelCount = 16;
constexpr std::size_t KeyCount = 128;
constexpr unsigned DrumChannel = 9;
// Marks a key with no note sounding; 0 cannot, as it is the index of the first note.
constexpr std::size_t NoNote = std::numeric_limits<std::size_t>::max();

[[noreturn]] void Refuse(Fault kind) { throw MelodyFileRefused(Failure{kind}); }

// Byte and Quantity check for the end themselves. BigEndian does not, and Take silently gives
// fewer bytes when fewer are left, so callers compare with Left() first.
class Cursor {
public:
  explicit Cursor(std::string_view bytes) : bytes_(bytes) {}

  std::size_t Left() const { return bytes_.size() - at_; }
  unsigned Byte() {
    if (Left() == 0) {
      Refuse(Fault::MidiEndsInEvent);
    }
    return static_cast<unsigned char>(bytes_[at_++]);
  }
  std::string_view Take(std::size_t count) {
    std::string_view taken = bytes_.substr(at_, count);
    at_ += taken.size();
    return taken;
  }
  std::uint32_t BigEndian(int count) {
    std::uint32_t value = 0;
    for (int k = 0; k < count; ++k) {
      value = value << 8 | static_cast<unsigned char>(bytes_[at_++]);
    }
    return value;
  }
  // A variable-length quantity of at most four bytes.
  std::uint32_t Quantity(Fault tooLong) {
    std::uint32_t value = 0;
    for (int k = 0; k < 4; ++k) {
      const unsigned byte = Byte();
      // Each byte gives 7 bits, the highest first, and a set top bit means that more follow: 0x81
      // 0x48 is 1 * 128 + 72 = 200.
      value = value << 7 | (byte & 0x7F);
      if (byte < 0x80) {
        return value;
      }
    }
    Refuse(tooLong);
  }

private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

struct Signature {
  std::uint64_t at;
  std::uint64_t barTicks;
};

// The order of calls matters: Track for every chunk, EndCounting, Track for the same chunks again,
// then Finish once, as it moves the melody out.
class Reading {
public:
  Reading(std::uint64_t quarter, std::size_t fileBytes)
      // One delta time can carry many bars of silence: their count is
      // bounded by the file's size, one a byte, so that at 8 bytes a bar
      // they take no more than the notes can (24 bytes for the 3 of a
      // note-on).
      : mostBars_(fileBytes + 65536) {
    // BarTicks and WalkBars both build on this value. ReadMidiFile refuses 0, so bars have a
    // length.
    melody_.quarter = quarter;
  }

  // The tracks are read twice: first to count their notes and words, so
  // that the melody then holds them with no room to spare.
  void Track(std::string_view chunk);
  void EndCounting() {
    counting_ = false;
    melody_.notes.reserve(noteCount_);
    melody_.words.reserve(wordCount_);
  }
  TimedMelody Finish();

private:
  void Channel(unsigned status, unsigned first, unsigned second);
  void Meta(unsigned kind, std::string_view data);
  std::uint64_t BarTicks(std::string_view signature) const;
  void EndNote(std::size_t& sounding) {
    if (sounding != NoNote) {
      melody_.notes[sounding].end = now_;
      sounding = NoNote;
    }
  }
  // Visits each bar start, up to mostBars_ of them.
  template <typename Visit> void WalkBars(Visit visit) const;

  TimedMelody melody_;
  bool counting_ = true;
  std::size_t noteCount_ = 0;
  std::size_t wordCount_ = 0;
  std::size_t mostBars_;
  std::vector<Signature> signatures_;
  std::uint64_t now_ = 0;
  // The note sounding on each key of each channel in the current track.
  std::array<std::array<std::size_t, KeyCount>, ChannelCount> sounding_{};
};

void Reading::Track(std::string_view chunk) {
  Cursor events(chunk);
  now_ = 0;
  // Held keys do not carry over between tracks: a note-off ends a note of its own track alone.
  for (auto& channel : sounding_) {
    channel.fill(NoNote);
  }
  unsigned running = 0;
  bool ended = false;
  while (!ended && events.Left() > 0) {
    now_ += events.Quantity(Fault::MidiLongDelta);
    // Checked after each delta of less than 2^28, so now_ cannot come near overflowing.
    if (now_ > MostTicks) {
      Refuse(Fault::MidiTrackTooLong);
    }
    unsigned status = events.Byte();
    if (status == 0xFF) {
      const unsigned kind = events.Byte();
      const std::uint32_t size = events.Quantity(Fault::MidiLongLength);
      if (size > events.Left()) {
        Refuse(Fault::MidiEndsInEvent);
      }
      Meta(kind, events.Take(size));
      // An end-of-track event stops the loop even if bytes remain in the chunk.
      ended = kind == 0x2F;
    } else if (status == 0xF0 || status == 0xF7) {
      const std::uint32_t size = events.Quantity(Fault::MidiLongLength);
      if (size > events.Left()) {
        Refuse(Fault::MidiEndsInEvent);
      }
      events.Take(size);
    } else if (status > 0xF0) {
      Refuse(Fault::MidiSystemMessage);
    } else {
      unsigned first = 0;
      if (status < 0x80) {
        if (running == 0) {
          Refuse(Fault::MidiNoStatus);
        }
        // Running status: the byte just read is already data, and the last channel status applies.
        // After 90 3C 40, a delta and 3E 40 start key 0x3E with status 0x90.
        first = status;
        status = running;
      } else {
        running = status;
        first = events.Byte();
      }
      const unsigned kind = status & 0xF0;
      // Program change and channel pressure carry one data byte, the other channel messages two.
      // Reading a wrong count would put every later event out of step.
      const unsigned second = kind == 0xC0 || kind == 0xD0 ? 0 : events.Byte();
      // This also keeps first within the 128 keys that index sounding_.
      if (first > 0x7F || second > 0x7F) {
        Refuse(Fault::MidiDataByte);
      }
      Channel(status, first, second);
    }
  }
  // The latest end of any track counts, with the silence after its last note.
  melody_.end = std::max(melody_.end, now_);
  for (auto& channel : sounding_) {
    for (std::size_t& note : channel) {
      EndNote(note);
    }
  }
}

void Reading::Channel(unsigned status, unsigned first, unsigned second) {
  const unsigned kind = status & 0xF0;
  const unsigned channel = status & 0x0F;
  if ((kind != 0x80 && kind != 0x90) || channel == DrumChannel) {
    return;
  }
  // A note-on with velocity 0 is a note-off.
  const bool noteOn = kind == 0x90 && second > 0;
  if (counting_) {
    noteCount_ += noteOn ? 1 : 0;
    return;
  }
  std::size_t& sounding = sounding_[channel][first];
  // A second note-on for a held key ends the first note here and starts another. A note-off with
  // nothing sounding does nothing.
  EndNote(sounding);
  if (noteOn) {
    sounding = melody_.notes.size();
    // The end equals the start until EndNote sets it.
    melody_.notes.push_back({now_, now_, static_cast<int>(first)});
  }
}

void Reading::Meta(unsigned kind, std::string_view data) {
  if (kind == 0x05 && !data.empty()) {
    if (counting_) {
      ++wordCount_;
    } else {
      melody_.words.push_back({now_, std::string(data)});
    }
  } else if (kind == 0x58) {
    // Worked out in the counting pass too, so a bad signature is refused there; it is stored in
    // the second pass alone, or it would be listed twice.
    const std::uint64_t barTicks = BarTicks(data);
    if (!counting_) {
      signatures_.push_back({now_, barTicks});
    }
  }
}

std::uint64_t Reading::BarTicks(std::string_view signature) const {
  if (signature.size() < 2) {
    Refuse(Fault::MidiShortTimeSignature);
  }
  const auto beats = static_cast<unsigned char>(signature[0]);
  const auto beatPower = static_cast<unsigned char>(signature[1]);
  if (beats == 0) {
    Refuse(Fault::MidiNoBeats);
  }
  // At most 255 beats of 4 * 32767 ticks: less than 2^27.
  const std::uint64_t wholes = std::uint64_t{beats} * 4 * melody_.quarter;
  // The power is tested first to keep the shift in range. Exact division of a nonzero number
  // leaves at least 1 tick a bar, without which WalkBars would not advance. For 6/8 at 480 ticks a
  // quarter, 6 * 4 * 480 = 11520, and 11520 >> 3 = 1440.
  if (beatPower >= 27 || wholes % (std::uint64_t{1} << beatPower) != 0) {
    Refuse(Fault::MidiUnevenBars);
  }
  return wholes >> beatPower;
}

// Each time signature holds from its tick on, and starts a bar there.
template <typename Visit> void Reading::WalkBars(Visit visit) const {
  // Bars are 4/4 until the first signature. Of several at one tick, the last in the list holds.
  std::uint64_t barTicks = 4 * melody_.quarter;
  std::size_t next = 0;
  std::uint64_t start = 0;
  for (std::size_t bars = 0;; ++bars) {
    while (next < signatures_.size() && signatures_[next].at <= start) {
      barTicks = signatures_[next].barTicks;
      ++next;
    }
    if (bars == mostBars_) {
      Refuse(Fault::MidiTooManyBars);
    }
    visit(start);
    std::uint64_t following = start + barTicks;
    if (next < signatures_.size()) {
      // A signature inside a bar cuts it short. At 480 ticks a quarter, with 3/4 from tick 2880
      // and the end at 5760, the bars start at 0, 1920, 2880 and 4320.
      following = std::min(following, signatures_[next].at);
    }
    // No bar starts at or after the end, except the first at 0, which is visited even in an empty
    // melody.
    if (following >= melody_.end) {
      return;
    }
    start = following;
  }
}

TimedMelody Reading::Finish() {
  std::sort(melody_.notes.begin(), melody_.notes.end(), [](const TimedNote& a, const TimedNote& b) {
    return std::tie(a.start, a.key, a.end) < std::tie(b.start, b.key, b.end);
  });
  // Stable, so that words at one tick keep the order in which the tracks gave them.
  std::stable_sort(melody_.words.begin(), melody_.words.end(),
                   [](const TimedWords& a, const TimedWords& b) { return a.at < b.at; });
  // Without a signature barStarts stays empty, and LettersOf then finds the letters by breaths.
  if (!signatures_.empty()) {
    std::stable_sort(signatures_.begin(), signatures_.end(),
                     [](const Signature& a, const Signature& b) { return a.at < b.at; });
    std::size_t bars = 0;
    // The first walk counts, and refuses too many bars before room is taken for them.
    WalkBars([&bars](std::uint64_t) { ++bars; });
    melody_.barStarts.reserve(bars);
    WalkBars([this](std::uint64_t start) { melody_.barStarts.push_back(start); });
  }
  return std::move(melody_);
}

// The chunk at the cursor: its type and its bytes.
std::string_view NextChunk(Cursor& file, std::string_view& type) {
  // Type and length take 4 bytes each; BigEndian relies on this check.
  if (file.Left() < 8) {
    Refuse(Fault::MidiEndsInChunk);
  }
  type = file.Take(4);
  const std::uint32_t length = file.BigEndian(4);
  if (length > file.Left()) {
    Refuse(type == "MTrk" ? Fault::MidiEndsInTrackChunk : Fault::MidiEndsInChunk);
  }
  return file.Take(length);
}

} // namespace

TimedMelody ReadMidiFile(std::string_view bytes) {
  if (bytes.size() > MostMelodyFileBytes) {
    throw MelodyFileRefused(
        Failure{Fault::MidiTooLarge, {std::to_string(MostMelodyFileBytes >> 20U)}});
  }
  if (!bytes.starts_with("MThd")) {
    Refuse(Fault::NoMidi);
  }
  Cursor file(bytes);
  std::string_view type;
  std::string_view header = NextChunk(file, type);
  if (header.size() < 6) {
    Refuse(Fault::MidiHeaderShort);
  }
  Cursor fields(header);
  const std::uint32_t format = fields.BigEndian(2);
  // The header's track count is passed over; the MTrk chunks found are what counts.
  fields.BigEndian(2);
  const std::uint32_t division = fields.BigEndian(2);
  if (format == 2) {
    Refuse(Fault::MidiFormat2);
  }
  if (format > 2) {
    Refuse(Fault::MidiUnknownFormat);
  }
  // A set top bit means SMPTE time rather than ticks a quarter. Below it, the division is at most
  // 32767, the bound that BarTicks relies on.
  if (division >= 0x8000) {
    Refuse(Fault::MidiSmpte);
  }
  if (division == 0) {
    Refuse(Fault::MidiNoTicks);
  }
  Reading reading(division, bytes.size());
  std::vector<std::string_view> tracks;
  while (file.Left() > 0) {
    std::string_view chunk = NextChunk(file, type);
    // Chunks of other types are skipped whole.
    if (type == "MTrk") {
      reading.Track(chunk);
      tracks.push_back(chunk);
    }
  }
  reading.EndCounting();
  for (std::string_view track : tracks) {
    reading.Track(track);
  }
  return reading.Finish();
}
