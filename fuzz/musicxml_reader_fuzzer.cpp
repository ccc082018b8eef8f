// The MusicXML reader on the fuzzer's bytes as a score: it ends with a
// melody or with MelodyFileRefused, nothing else; the melody keeps its order
// (fuzz/timed_melody_check.h), a second read gives it again, and its letters
// are Morse that the decoder reads; a refusal is one short line.

#include "fuzz/fuzz_entry.h"
#include "fuzz/timed_melody_check.h"
#include "inputs/musicxml_reader.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const TimedMelody melody = ReadMusicXml(bytes);
    CheckTimedMelody(melody);
    RequireSameMelody(melody, ReadMusicXml(bytes));
    CheckLettersOf(melody, true);
  } catch (const MelodyFileRefused& refused) {
    CheckRefusalLine(refused.what());
  }
  return 0;
}
