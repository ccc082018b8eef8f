/*
 * Turns the bytes of a RIFF/WAVE recording into a melody. The bytes are pulled in blocks and
 * walked chunk by chunk in file order: the format chunk is checked and kept, and the first data
 * chunk is decoded with it, mixed down to mono and fed to SoundNotes, whose Finish gives the
 * result. The format therefore has to come before the data, and chunks after the data are not
 * looked at. A whole file in memory takes the same path through a small pull function, while ready
 * samples go straight to SoundNotes. Input that fails a check leaves as a thrown
 * MelodyFileRefused.
 */
#include "inputs/wav_reader.h"

#include "inputs/sound_notes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t MostChannels = 8;
constexpr std::uint32_t PcmFormat = 1;
constexpr std::uint32_t FloatFormat = 3;
constexpr std::uint32_t ExtensibleFormat = 0xFFFE;
// The subformat's GUID past its first two bytes, which are the format.
constexpr std::string_view
    FormatGuidTail("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
constexpr std::size_t DecodedFrames = 4096;

[[noreturn]] void Refuse(Fault kind, std::initializer_list<std::string_view> values = {}) {
  throw MelodyFileRefused(Failure{kind, values});
}

// Goes from the last byte to the first, so that the first ends up lowest: 0x44 0xAC gives 0xAC44,
// 44100. The caller sees to it that at + count lies within bytes, and count is at most 4.
std::uint32_t LittleEndian(std::string_view bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int k = count - 1; k >= 0; --k) {
    value = value << 8U | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
  }
  return value;
}

// Has to run before a SoundNotes is made, since its constructor takes only rates in this range.
void CheckRate(std::uint64_t rate) {
  if (rate < LeastSoundRate || rate > MostSoundRate) {
    Refuse(Fault::WavRate,
           {std::to_string(rate), std::to_string(LeastSoundRate), std::to_string(MostSoundRate)});
  }
}

struct Format {
  std::uint32_t channels = 0;
  std::uint32_t rate = 0;
  std::uint32_t bits = 0;
  bool floating = false;
};

Format ReadFormat(std::string_view chunk) {
  if (chunk.size() < 16) {
    Refuse(Fault::WavShortFormat);
  }
  Format format;
  std::uint32_t tag = LittleEndian(chunk, 0, 2);
  format.channels = LittleEndian(chunk, 2, 2);
  format.rate = LittleEndian(chunk, 4, 4);
  const std::uint32_t blockBytes = LittleEndian(chunk, 12, 2);
  format.bits = LittleEndian(chunk, 14, 2);
  if (tag == ExtensibleFormat) {
    if (chunk.size() < 40) {
      Refuse(Fault::WavShortExtensible);
    }
    if (chunk.substr(26, 14) != FormatGuidTail) {
      Refuse(Fault::WavExtensibleFormat);
    }
    // The real format stands in the first two bytes of the GUID, so from here on both kinds of
    // header go through the same checks.
    tag = LittleEndian(chunk, 24, 2);
  }
  if (tag != PcmFormat && tag != FloatFormat) {
    Refuse(Fault::WavSampleFormat, {std::to_string(tag)});
  }
  format.floating = tag == FloatFormat;
  if (format.floating
          ? format.bits != 32
          : format.bits != 8 && format.bits != 16 && format.bits != 24 && format.bits != 32) {
    Refuse(format.floating ? Fault::WavFloatBits : Fault::WavPcmBits,
           {std::to_string(format.bits)});
  }
  if (format.channels == 0 || format.channels > MostChannels) {
    Refuse(Fault::WavChannels, {std::to_string(format.channels), std::to_string(MostChannels)});
  }
  CheckRate(format.rate);
  // Channels and bits are checked by now, so the product is at most 8 * 32 and divides evenly:
  // 16-bit stereo gives 4. ReadData steps by this packed size, and frames of another size would be
  // decoded out of step.
  if (blockBytes != format.channels * format.bits / 8) {
    Refuse(Fault::WavBlocks, {std::to_string(blockBytes)});
  }
  return format;
}

// Relies on ReadFormat having let through only 8, 16, 24 and 32 bits, so the default case is 32.
// Floats are returned as they stand, even past -1 to 1; SoundNotes deals with those.
float SampleAt(const char* bytes, const Format& format) {
  const auto byte = [bytes](int k) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k]));
  };
  switch (format.bits) {
  case 8:
    // 8-bit samples are unsigned around 128: 0 gives -1, 128 gives 0 and 255 gives about 0.992.
    return (static_cast<float>(byte(0)) - 128.0F) / 128.0F;
  case 16:
    // The cast to 16 bits brings the sign back: 0x8000 becomes -32768 and so -1, where the plain
    // number would give +1.
    return static_cast<float>(static_cast<std::int16_t>(byte(0) | byte(1) << 8U)) / 32768.0F;
  case 24:
    // The three bytes at the top of 32 bits keep their sign.
    return static_cast<float>(
               static_cast<std::int32_t>(byte(0) << 8U | byte(1) << 16U | byte(2) << 24U)) /
           2147483648.0F;
  default: {
    const std::uint32_t word = byte(0) | byte(1) << 8U | byte(2) << 16U | byte(3) << 24U;
    if (format.floating) {
      float sample = 0;
      std::memcpy(&sample, &word, sizeof sample);
      return sample;
    }
    return static_cast<float>(static_cast<std::int32_t>(word)) / 2147483648.0F;
  }
  }
}

// The file's bytes as they come, pulled a block at a time, so that a
// recording of any length is read in the same memory.
class WavBytes {
public:
  explicit WavBytes(const WavPull& pull) : pull_(pull) {}

  // Up to `count` bytes into `out`: fewer only at the file's end.
  std::size_t Take(char* out, std::size_t count) {
    std::size_t taken = 0;
    while (taken < count && Fill()) {
      const std::size_t part = std::min(count - taken, held_ - at_);
      std::memcpy(out + taken, block_.data() + at_, part);
      at_ += part;
      taken += part;
    }
    return taken;
  }

  // Passes over up to `count` bytes: fewer only at the file's end.
  std::uint64_t Skip(std::uint64_t count) {
    std::uint64_t skipped = 0;
    while (skipped < count && Fill()) {
      const std::size_t part =
          static_cast<std::size_t>(std::min<std::uint64_t>(count - skipped, held_ - at_));
      at_ += part;
      skipped += part;
    }
    return skipped;
  }

private:
  // Tells whether an unread byte is held, pulling a new block only once the old one is used up. A
  // short block is not the end; only a pull of 0 bytes is, and after it the source is not asked
  // again.
  bool Fill() {
    if (at_ == held_ && !ended_) {
      at_ = 0;
      held_ = pull_(block_.data(), block_.size());
      ended_ = held_ == 0;
    }
    return at_ < held_;
  }

  // Held by reference, so the pull function has to outlive this object.
  const WavPull& pull_;
  std::vector<char> block_ = std::vector<char>(std::size_t{64} * 1024);
  std::size_t held_ = 0;
  std::size_t at_ = 0;
  bool ended_ = false;
};

TimedMelody ReadData(WavBytes& bytes, std::uint32_t size, const Format& format) {
  SoundNotes notes(format.rate);
  const std::size_t sampleBytes = format.bits / 8;
  // At least 1, as ReadFormat refuses 0 channels and 0 bits; the loop and its divisions depend on
  // that.
  const std::size_t frameBytes = sampleBytes * format.channels;
  std::vector<char> frames(DecodedFrames * frameBytes);
  std::vector<float> decoded(DecodedFrames);
  std::uint64_t left = size;
  while (left >= frameBytes) {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(left / frameBytes, DecodedFrames));
    const std::size_t taken = bytes.Take(frames.data(), wanted * frameBytes);
    const std::size_t count = taken / frameBytes;
    for (std::size_t k = 0; k < count; ++k) {
      const char* frame = frames.data() + k * frameBytes;
      float sum = 0;
      for (std::size_t channel = 0; channel < format.channels; ++channel) {
        sum += SampleAt(frame + channel * sampleBytes, format);
      }
      // The mean, unlike the sum, stays within -1 to 1 when the channels do: 0.5 and -0.25 give
      // 0.125.
      decoded[k] = sum / static_cast<float>(format.channels);
    }
    notes.Add(std::span<const float>(decoded.data(), count));
    if (taken < wanted * frameBytes) {
      Refuse(Fault::WavDataPastEnd);
    }
    left -= taken;
  }
  // Bytes too few for a frame are passed over, but must still be there: 10 bytes of 4-byte frames
  // give two frames and 2 bytes skipped here.
  if (bytes.Skip(left) < left) {
    Refuse(Fault::WavDataPastEnd);
  }
  return notes.Finish();
}

// The longest format chunk that is read: the extensible one.
constexpr std::size_t FormatBytes = 40;

} // namespace

TimedMelody ReadWav(const WavPull& pull) {
  WavBytes bytes(pull);
  std::array<char, FormatBytes> header{};
  const std::string_view riff(header.data(), bytes.Take(header.data(), 12));
  if (riff.size() < 12 || !riff.starts_with("RIFF") || riff.substr(8, 4) != "WAVE") {
    Refuse(Fault::NoWav);
  }
  bool formatRead = false;
  Format format;
  // A remainder too short for a chunk's header is no chunk.
  while (bytes.Take(header.data(), 8) == 8) {
    // A copy, since a format chunk's contents are read into the same header buffer before the type
    // is compared again.
    const std::string type(header.data(), 4);
    const std::uint32_t size = LittleEndian({header.data(), 8}, 4, 4);
    if (type == "data") {
      if (!formatRead) {
        Refuse(Fault::WavDataBeforeFormat);
      }
      return ReadData(bytes, size, format);
    }
    std::uint64_t passed = 0;
    if (type == "fmt ") {
      // A longer format chunk keeps its first 40 bytes and the rest is skipped, so the header
      // buffer can't overflow.
      const std::size_t kept = std::min<std::size_t>(size, FormatBytes);
      passed = bytes.Take(header.data(), kept);
      if (passed == kept) {
        passed += bytes.Skip(size - kept);
      }
    } else {
      passed = bytes.Skip(size);
    }
    if (passed < size) {
      Refuse(Fault::WavChunkPastEnd);
    }
    if (type == "fmt ") {
      // Comes after the check for a cut-off chunk, so that no bytes left from the chunk's header
      // are taken for format fields. If there are several format chunks, the last one before the
      // data counts.
      format = ReadFormat({header.data(), std::min<std::size_t>(size, FormatBytes)});
      formatRead = true;
    }
    // A chunk of an odd size is followed by a byte of padding, which the
    // last one may lack.
    bytes.Skip(size & 1U);
  }
  Refuse(formatRead ? Fault::WavNoData : Fault::WavNoFormat);
}

TimedMelody ReadWavFile(std::string_view bytes) {
  if (bytes.size() > MostRecordingBytes) {
    Refuse(Fault::WavTooLarge, {std::to_string(MostRecordingBytes >> 20U)});
  }
  // Eats up the function's own view from the front; once it is empty the pull returns 0, which
  // WavBytes takes as the end.
  const WavPull pull = [&bytes](char* buffer, std::size_t capacity) {
    const std::size_t part = std::min(capacity, bytes.size());
    std::memcpy(buffer, bytes.data(), part);
    bytes.remove_prefix(part);
    return part;
  };
  return ReadWav(pull);
}

TimedMelody ReadSoundSamples(std::span<const float> samples, std::uint32_t rate) {
  CheckRate(rate);
  SoundNotes notes(rate);
  notes.Add(samples);
  return notes.Finish();
}
