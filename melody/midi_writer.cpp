/*
 * Writes the melody as one MIDI track, a bar at a time. The constructor puts the header and the
 * opening events; Note and Words only collect, and BarLine turns the bar into a time signature if
 * needed, lyrics and notes. Silence travels in pendingTicks_ to the next event written, across bar
 * lines too. Track events go through PutTrackEvent, which counts their bytes, so that End can fill
 * in the track length left as zero at the start.
 */
#include "melody/midi_writer.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::uint32_t TicksPerQuarter = 480;
constexpr std::uint32_t EighthTicks = TicksPerQuarter / 2;
constexpr std::uint32_t HalfTicks = TicksPerQuarter * 2;
// A variable-length quantity (a delta time, a meta event's length) holds
// at most 28 bits.
constexpr std::uint32_t LargestQuantity = 0x0FFFFFFF;

constexpr std::array<unsigned char, 10> KeyOfDegree = {62, 64, 65, 67, 69, 71, 72, 74, 76, 77};
// The low four bits of these status bytes are the channel; 0 is the first.
constexpr unsigned char NoteOn = 0x90;
constexpr unsigned char NoteOff = 0x80;
constexpr unsigned char ProgramChange = 0xC0;
constexpr unsigned char NoteOnVelocity = 80;
constexpr unsigned char NoteOffVelocity = 64;

// The bytes of a few events, built on the stack.
class EventBytes {
public:
  // Nothing checks the size here: what is built must stay within the 24 bytes. The header with the
  // track's start is the longest, at 22.
  void Byte(unsigned int value) { bytes_[size_++] = static_cast<char>(value); }
  // Seven bits to a byte, highest first, with the top bit set on all but the last. For 840 the
  // shift falls to 7, giving 0x86 (6 * 128) and then 0x48 (72); 0 is a single zero byte. Bits
  // above the 28th would be lost, so callers keep to LargestQuantity.
  void Delta(std::uint32_t ticks) {
    int shift = 21;
    while (shift > 0 && (ticks >> shift) == 0) {
      shift -= 7;
    }
    for (; shift > 0; shift -= 7) {
      Byte(0x80 | ((ticks >> shift) & 0x7F));
    }
    Byte(ticks & 0x7F);
  }
  void BigEndian(std::uint32_t value, int byteCount) {
    for (int shift = 8 * (byteCount - 1); shift >= 0; shift -= 8) {
      Byte((value >> shift) & 0xFF);
    }
  }
  // The view points into this object, which must outlive it; that is why the helpers below fill a
  // caller's EventBytes instead of one of their own.
  std::string_view View() const { return {bytes_.data(), size_}; }

private:
  std::array<char, 24> bytes_{};
  std::size_t size_ = 0;
};

std::string_view HeaderChunkAndTrackStart(EventBytes& bytes) {
  for (char c : std::string_view("MThd")) {
    bytes.Byte(static_cast<unsigned char>(c));
  }
  // The chunk's length, 6, covers the three 16-bit fields after it: the format, the number of
  // tracks and the ticks a quarter.
  bytes.BigEndian(6, 4);
  bytes.BigEndian(0, 2);
  bytes.BigEndian(1, 2);
  bytes.BigEndian(TicksPerQuarter, 2);
  for (char c : std::string_view("MTrk")) {
    bytes.Byte(static_cast<unsigned char>(c));
  }
  // The track's length, written at the end.
  bytes.BigEndian(0, 4);
  return bytes.View();
}

constexpr std::uint32_t SoundedTicks(std::uint32_t ticks, bool lastOfBar) {
  // An eighth of 240 ticks sounds for 210, or 120 at the end of a bar; a half of 960 for 840 or
  // 480. Both divide by 8 without remainder.
  return lastOfBar ? ticks / 2 : ticks / 8 * 7;
}

constexpr unsigned char TrackName = 0x03;
constexpr unsigned char Lyric = 0x05;
constexpr std::uint32_t HalfEighths = 4;
// The beat is an eighth, twelve MIDI clocks; eight 32nd notes make a quarter.
constexpr unsigned char EighthBeatClocks = 12;
constexpr unsigned char ThirtySecondsAQuarter = 8;

// A meta event of text, before its bytes: its length is a variable-length
// quantity like a delta time.
std::string_view MetaTextHead(EventBytes& head, unsigned char kind, std::size_t size) {
  head.Delta(0);
  head.Byte(0xFF);
  head.Byte(kind);
  head.Delta(static_cast<std::uint32_t>(size));
  return head.View();
}

constexpr std::string_view UntitledTrack = "Morse";

// Rounded to the nearest; no tempo from 20 to 400 falls on a half.
std::uint32_t MicrosecondsPerQuarter(int tempo) {
  auto quartersPerMinute = static_cast<std::uint32_t>(tempo);
  // The tempo must not be 0. At 70 the exact value is 857142.86 and the result 857143.
  return (60'000'000 + quartersPerMinute / 2) / quartersPerMinute;
}

} // namespace

MidiWriter::MidiWriter(OutputTarget& target, const ScoreHeading& heading,
                       std::uint64_t mostTrackBytes)
    : target_(target), mostTrackBytes_(std::min(mostTrackBytes, MostTrackBytes)) {
  EventBytes header;
  target_.Put(HeaderChunkAndTrackStart(header));
  // The header ends with the four bytes of the track's length, which End overwrites here.
  trackLengthOffset_ = target_.Size() - 4;
  std::string_view name = heading.title.empty() ? UntitledTrack : std::string_view(heading.title);
  name = name.substr(0, LargestQuantity);
  EventBytes nameHead;
  PutTrackEvent(MetaTextHead(nameHead, TrackName, name.size()));
  PutTrackEvent(name);
  EventBytes tempoAndProgram;
  tempoAndProgram.Delta(0);
  tempoAndProgram.Byte(0xFF);
  tempoAndProgram.Byte(0x51);
  tempoAndProgram.Byte(3);
  // Three bytes are enough: the slowest tempo, 20, needs 3,000,000.
  tempoAndProgram.BigEndian(MicrosecondsPerQuarter(heading.tempo), 3);
  tempoAndProgram.Delta(0);
  tempoAndProgram.Byte(ProgramChange);
  // The heading counts instruments from 1, MIDI programs from 0.
  tempoAndProgram.Byte(static_cast<unsigned>(heading.instrument - 1));
  PutTrackEvent(tempoAndProgram.View());
}

void MidiWriter::Note(MelodyNote note) {
  // Held until the bar line, because the signature before the first note needs the bar's length,
  // and the last note is cut shorter than the others.
  barNotes_.at(barNoteCount_) = note;
  ++barNoteCount_;
}

void MidiWriter::Words(std::string_view text) {
  text = text.substr(0, LargestQuantity);
  EventBytes head;
  barLyrics_ += MetaTextHead(head, Lyric, text.size());
  barLyrics_ += text;
}

std::uint32_t MidiWriter::TakePendingTicks() {
  const std::uint32_t ticks = pendingTicks_;
  pendingTicks_ = 0;
  return ticks;
}

void MidiWriter::BarLine() {
  std::uint32_t eighths = barNoteCount_ == 0 ? HalfEighths : 0;
  for (std::size_t k = 0; k < barNoteCount_; ++k) {
    eighths += barNotes_[k].half ? HalfEighths : 1;
  }
  // barEighths_ starts at 0 and no bar has that length, so the first bar always writes its
  // signature. A half and two eighths make 4 + 1 + 1 = 6, a bar of 6/8.
  if (eighths != barEighths_) {
    EventBytes signature;
    signature.Delta(TakePendingTicks());
    signature.Byte(0xFF);
    signature.Byte(0x58);
    signature.Byte(4);
    signature.Byte(eighths);
    // The denominator is given as a power of two: 3 stands for 8.
    signature.Byte(3);
    signature.Byte(EighthBeatClocks);
    signature.Byte(ThirtySecondsAQuarter);
    PutTrackEvent(signature.View());
    barEighths_ = eighths;
  }
  if (!barLyrics_.empty()) {
    EventBytes delta;
    // If a signature has just taken the silence, this is 0 again.
    delta.Delta(TakePendingTicks());
    PutTrackEvent(delta.View());
    // Past the first lyric's own delta time of 0.
    PutTrackEvent(std::string_view(barLyrics_).substr(1));
    barLyrics_.clear();
  }
  for (std::size_t k = 0; k < barNoteCount_; ++k) {
    // The degree must be from 0 to 9; it is not checked here.
    const unsigned char key = KeyOfDegree[static_cast<std::size_t>(barNotes_[k].degree)];
    const std::uint32_t ticks = barNotes_[k].half ? HalfTicks : EighthTicks;
    const std::uint32_t sounded = SoundedTicks(ticks, k + 1 == barNoteCount_);
    EventBytes events;
    events.Delta(TakePendingTicks());
    events.Byte(NoteOn);
    events.Byte(key);
    events.Byte(NoteOnVelocity);
    events.Delta(sounded);
    events.Byte(NoteOff);
    events.Byte(key);
    events.Byte(NoteOffVelocity);
    PutTrackEvent(events.View());
    // What the note leaves unsounded delays the next event. Of two eighths, the first leaves 30
    // ticks before the second, which leaves 120 for whatever follows the bar.
    pendingTicks_ = ticks - sounded;
  }
  if (barNoteCount_ == 0) {
    // A silence longer than one delta time can carry is split by an empty
    // text event, which no player sounds.
    if (pendingTicks_ > LargestQuantity - HalfTicks) {
      EventBytes carrier;
      carrier.Delta(TakePendingTicks());
      carrier.Byte(0xFF);
      carrier.Byte(0x01);
      carrier.Byte(0);
      PutTrackEvent(carrier.View());
    }
    // The check above keeps this sum within LargestQuantity, so that one delta time can always
    // carry it.
    pendingTicks_ += HalfTicks;
  }
  barNoteCount_ = 0;
}

void MidiWriter::End() {
  EventBytes endOfTrack;
  // Silence left after the last note or rest goes before the end of the track, so the track keeps
  // its full duration.
  endOfTrack.Delta(pendingTicks_);
  endOfTrack.Byte(0xFF);
  endOfTrack.Byte(0x2F);
  endOfTrack.Byte(0);
  PutTrackEvent(endOfTrack.View());
  EventBytes length;
  // The cast loses nothing, as mostTrackBytes_ is at most 32 bits wide.
  length.BigEndian(static_cast<std::uint32_t>(trackLength_), 4);
  target_.PutAt(trackLengthOffset_, length.View());
}

void MidiWriter::PutTrackEvent(std::string_view bytes) {
  // Checked before the bytes are put; the end-of-track event counts towards the limit too.
  if (trackLength_ + bytes.size() > mostTrackBytes_) {
    target_.Refuse(Fault::MidiTrackTooLongToWrite);
  }
  target_.Put(bytes);
  trackLength_ += bytes.size();
}
