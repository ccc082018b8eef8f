/*
 * Turns melody events into 16-bit samples behind a 44-byte header. The events go to plan_, which
 * calls back through Sound and Through with positions counted in samples. Both check the limit,
 * then have RenderTo fill samples_, which PutBlock empties into the target as little-endian bytes.
 * rendered_ counts from the start of the melody, blockSamples_ from the last block put. End comes
 * last: it puts the partial block and then the two sizes.
 */
#include "melody/wav_writer.h"

#include <algorithm>
#include <span>

namespace {

constexpr std::uint32_t BytesASample = 2;
constexpr std::size_t HeaderBytes = 44;
// Where the header holds the RIFF chunk's size and the data's.
constexpr std::uint64_t RiffSizeAt = 4;
constexpr std::uint64_t DataSizeAt = 40;
// The RIFF chunk's size counts what follows its size field: "WAVE", the
// format chunk and the data chunk's head, then the data.
constexpr std::uint32_t RiffSizeWithoutData = 36;

class LittleEndian {
public:
  void Text(std::string_view text) {
    for (char c : text) {
      bytes_[size_++] = c;
    }
  }
  void Number(std::uint32_t value, int byteCount) {
    for (int k = 0; k < byteCount; ++k) {
      bytes_[size_++] = static_cast<char>((value >> (8 * k)) & 0xFF);
    }
  }
  std::string_view View() const { return {bytes_.data(), size_}; }

private:
  std::array<char, HeaderBytes> bytes_{};
  std::size_t size_ = 0;
};

} // namespace

// The limit is cut to whole samples: the default of 4,294,967,258 bytes gives 2,147,483,629.
// headerOffset_ is taken before the header is put, so that End finds the size fields even where
// the target already held bytes.
WavWriter::WavWriter(OutputTarget& target, const ScoreHeading& heading, std::uint64_t mostDataBytes)
    : target_(target), headerOffset_(target.Size()),
      mostSamples_(std::min(mostDataBytes, MostDataBytes) / BytesASample),
      synth_(TimbreOfProgram(heading.instrument)), plan_(*this, heading.tempo) {
  LittleEndian header;
  header.Text("RIFF");
  // The sizes are written at the end.
  header.Number(0, 4);
  header.Text("WAVEfmt ");
  header.Number(16, 4);
  // PCM, one channel.
  header.Number(1, 2);
  header.Number(1, 2);
  header.Number(SampleRate, 4);
  header.Number(SampleRate * BytesASample, 4);
  header.Number(BytesASample, 2);
  header.Number(8 * BytesASample, 2);
  header.Text("data");
  header.Number(0, 4);
  target_.Put(header.View());
}

void WavWriter::Sound(const SoundedNote& note) {
  if (note.start + note.length > mostSamples_) {
    target_.Refuse(Fault::WavTooLong);
  }
  RenderTo(note.start + note.length, {&note, 1});
}

void WavWriter::Through(std::uint64_t sample) {
  if (sample > mostSamples_) {
    target_.Refuse(Fault::WavTooLong);
  }
  RenderTo(sample, {});
}

void WavWriter::RenderTo(std::uint64_t sample, std::span<const SoundedNote> notes) {
  while (rendered_ < sample) {
    // A step ends at `sample` or at the block's end, whichever is nearer. With 30,000 samples
    // rendered, all in the first block, a call up to 40,000 renders 2,768, puts the block and
    // renders 7,232 more.
    const auto count = static_cast<std::size_t>(
        std::min<std::uint64_t>(sample - rendered_, BlockSamples - blockSamples_));
    synth_.Render(notes, rendered_, std::span(samples_).subspan(blockSamples_, count));
    rendered_ += count;
    blockSamples_ += count;
    if (blockSamples_ == BlockSamples) {
      PutBlock();
    }
  }
}

void WavWriter::PutBlock() {
  for (std::size_t k = 0; k < blockSamples_; ++k) {
    // Unsigned, so that the shift brings in no sign bits: -2 becomes 0xFFFE and goes out as FE FF.
    const auto sample = static_cast<std::uint16_t>(samples_[k]);
    bytes_[2 * k] = static_cast<char>(sample & 0xFF);
    bytes_[2 * k + 1] = static_cast<char>(sample >> 8);
  }
  target_.Put(std::string_view(bytes_.data(), BytesASample * blockSamples_));
  blockSamples_ = 0;
}

void WavWriter::End() {
  // The plan may still sound notes here, so rendered_ is final only afterwards.
  plan_.End();
  if (blockSamples_ > 0) {
    PutBlock();
  }
  const auto dataBytes = static_cast<std::uint32_t>(rendered_ * BytesASample);
  LittleEndian riffSize;
  riffSize.Number(RiffSizeWithoutData + dataBytes, 4);
  target_.PutAt(headerOffset_ + RiffSizeAt, riffSize.View());
  LittleEndian dataSize;
  dataSize.Number(dataBytes, 4);
  target_.PutAt(headerOffset_ + DataSizeAt, dataSize.View());
}
