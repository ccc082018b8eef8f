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
constexpr unsigned char NoteOn = 0x90;
constexpr unsigned char NoteOff = 0x80;
constexpr unsigned char ProgramChange = 0xC0;
constexpr unsigned char NoteOnVelocity = 80;
constexpr unsigned char NoteOffVelocity = 64;

// The bytes of a few events, built on the stack.
class EventBytes {
public:
  void Byte(unsigned int value) { bytes_[size_++] = static_cast<char>(value); }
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
  std::string_view View() const { return {bytes_.data(), size_}; }

private:
  std::array<char, 24> bytes_{};
  std::size_t size_ = 0;
};

std::string_view HeaderChunkAndTrackStart(EventBytes& bytes) {
  for (char c : std::string_view("MThd")) {
    bytes.Byte(static_cast<unsigned char>(c));
  }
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

// A note sounds for 7/8 of its value: 210 ticks of an eighth, 840 of a
// half.
constexpr std::uint32_t SoundedTicks(std::uint32_t ticks) { return ticks / 8 * 7; }

constexpr std::string_view UntitledTrack = "Morse";

// Rounded to the nearest; no tempo from 20 to 400 falls on a half.
std::uint32_t MicrosecondsPerQuarter(int tempo) {
  auto quartersPerMinute = static_cast<std::uint32_t>(tempo);
  return (60'000'000 + quartersPerMinute / 2) / quartersPerMinute;
}

} // namespace

MidiWriter::MidiWriter(OutputTarget& target, const ScoreHeading& heading,
                       std::uint64_t mostTrackBytes)
    : target_(target), mostTrackBytes_(std::min(mostTrackBytes, MostTrackBytes)) {
  EventBytes header;
  target_.Put(HeaderChunkAndTrackStart(header));
  trackLengthOffset_ = target_.Size() - 4;
  PutTrackName(heading.title.empty() ? UntitledTrack : std::string_view(heading.title));
  EventBytes tempoAndProgram;
  tempoAndProgram.Delta(0);
  tempoAndProgram.Byte(0xFF);
  tempoAndProgram.Byte(0x51);
  tempoAndProgram.Byte(3);
  tempoAndProgram.BigEndian(MicrosecondsPerQuarter(heading.tempo), 3);
  tempoAndProgram.Delta(0);
  tempoAndProgram.Byte(ProgramChange);
  tempoAndProgram.Byte(static_cast<unsigned>(heading.instrument - 1));
  PutTrackEvent(tempoAndProgram.View());
}

void MidiWriter::Note(MelodyNote note) {
  unsigned char key = KeyOfDegree[static_cast<std::size_t>(note.degree)];
  EventBytes events;
  events.Delta(pendingTicks_);
  events.Byte(NoteOn);
  events.Byte(key);
  events.Byte(NoteOnVelocity);
  const std::uint32_t ticks = note.half ? HalfTicks : EighthTicks;
  events.Delta(SoundedTicks(ticks));
  events.Byte(NoteOff);
  events.Byte(key);
  events.Byte(NoteOffVelocity);
  PutTrackEvent(events.View());
  pendingTicks_ = ticks - SoundedTicks(ticks);
}

void MidiWriter::End() {
  EventBytes endOfTrack;
  endOfTrack.Delta(pendingTicks_);
  endOfTrack.Byte(0xFF);
  endOfTrack.Byte(0x2F);
  endOfTrack.Byte(0);
  PutTrackEvent(endOfTrack.View());
  EventBytes length;
  length.BigEndian(static_cast<std::uint32_t>(trackLength_), 4);
  target_.PutAt(trackLengthOffset_, length.View());
}

void MidiWriter::PutTrackEvent(std::string_view bytes) {
  if (trackLength_ + bytes.size() > mostTrackBytes_) {
    target_.Refuse("the melody is too long for a MIDI track");
  }
  target_.Put(bytes);
  trackLength_ += bytes.size();
}

// The sequence/track name meta event; its length is a variable-length
// quantity like a delta time.
void MidiWriter::PutTrackName(std::string_view name) {
  EventBytes head;
  head.Delta(0);
  head.Byte(0xFF);
  head.Byte(0x03);
  head.Delta(static_cast<std::uint32_t>(std::min<std::size_t>(name.size(), LargestQuantity)));
  PutTrackEvent(head.View());
  PutTrackEvent(name.substr(0, LargestQuantity));
}

// A silence longer than one delta time can carry is split by an empty text
// event, which no player sounds.
void MidiWriter::Rest() {
  if (pendingTicks_ > LargestQuantity - HalfTicks) {
    EventBytes carrier;
    carrier.Delta(pendingTicks_);
    carrier.Byte(0xFF);
    carrier.Byte(0x01);
    carrier.Byte(0);
    PutTrackEvent(carrier.View());
    pendingTicks_ = 0;
  }
  pendingTicks_ += HalfTicks;
}
