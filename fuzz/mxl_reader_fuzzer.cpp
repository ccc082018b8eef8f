// The compressed score's reader on the fuzzer's bytes as a zip archive:
// every entry of its directory lies within the bytes; the score it inflates,
// at most MostInflatedBytes, goes through the MusicXML reader; only
// MelodyFileRefused, in one short line, may come out, and a melody keeps
// its order (fuzz/timed_melody_check.h).

#include "fuzz/fuzz_entry.h"
#include "fuzz/property_check.h"
#include "fuzz/timed_melody_check.h"
#include "inputs/musicxml_reader.h"
#include "inputs/zip_reader.h"

#include <string>
#include <string_view>

namespace {

// Smaller than a melody file's limit, so that an inflate bomb costs the
// fuzzer milliseconds; the limit's code is the same.
constexpr std::size_t MostInflatedBytes = std::size_t{1} << 20;

void CheckEntries(std::string_view zip) {
  for (const ZipEntry& entry : ZipEntries(zip)) {
    const std::string_view data = EntryData(zip, entry);
    if (data.data() < zip.data() || data.data() + data.size() > zip.data() + zip.size() ||
        data.size() != entry.compressedSize) {
      FailProperty("an entry's data lies within the archive", entry.name, Shown(zip));
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    CheckEntries(bytes);
  } catch (const MelodyFileRefused& refused) {
    CheckRefusalLine(refused.what());
  }
  try {
    const std::string score = InflateScoreOfMxl(bytes, MostInflatedBytes);
    if (score.size() > MostInflatedBytes) {
      FailProperty("the score inflates to the limit at most", std::to_string(MostInflatedBytes),
                   std::to_string(score.size()));
    }
    CheckTimedMelody(ReadMusicXml(score));
  } catch (const MelodyFileRefused& refused) {
    CheckRefusalLine(refused.what());
  }
  return 0;
}
