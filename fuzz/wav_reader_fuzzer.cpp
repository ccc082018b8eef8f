// The fuzzer's bytes as a WAV file, and as samples given directly: the
// reader ends with a melody or with MelodyFileRefused, nothing else; the
// melody keeps its order (fuzz/timed_melody_check.h), has no bars, counts
// its ticks in samples and ends with the sound, a second read gives it
// again, and its letters are Morse that the decoder reads; a refusal is one
// short line.

#include "fuzz/fuzz_entry.h"
#include "fuzz/property_check.h"
#include "fuzz/timed_melody_check.h"
#include "inputs/wav_reader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

void CheckRecording(const TimedMelody& melody) {
  CheckTimedMelody(melody);
  if (!melody.barStarts.empty() || !melody.words.empty() || melody.ticksASecond < 8000 ||
      melody.ticksASecond > 96000) {
    FailProperty("a recording has no bars, no words and ticks of a sample",
                 "ticks a second " + std::to_string(melody.ticksASecond),
                 std::to_string(melody.barStarts.size()) + " bars");
  }
  for (const TimedNote& note : melody.notes) {
    if (note.end > melody.end || note.key < 48 || note.key > 96) {
      FailProperty("a note of C3 to C7 within the sound", std::to_string(note.key),
                   std::to_string(note.end) + " past " + std::to_string(melody.end));
    }
  }
}

void Check(const TimedMelody& melody, const TimedMelody& again) {
  CheckRecording(melody);
  RequireSameMelody(melody, again);
  CheckLettersOf(melody, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    Check(ReadWavFile(bytes), ReadWavFile(bytes));
  } catch (const MelodyFileRefused& refused) {
    CheckRefusalLine(refused.what());
  }
  // The first bytes as floats at a rate that the first two bytes choose: a
  // fraction of a second, as the analysis is the same at any length.
  if (size >= 2) {
    const std::uint32_t rate = 8000 + (data[0] | std::uint32_t{data[1]} << 8U) % 88001;
    std::vector<float> samples(std::min<std::size_t>((size - 2) / sizeof(float), 1024));
    std::memcpy(samples.data(), data + 2, samples.size() * sizeof(float));
    try {
      Check(ReadSoundSamples(samples, rate), ReadSoundSamples(samples, rate));
    } catch (const MelodyFileRefused& refused) {
      CheckRefusalLine(refused.what());
    }
  }
  return 0;
}
