// Runs every input file of the folders named on the command line through
// the fuzz target once, without libFuzzer: a failed property aborts.

#include "fuzz/fuzz_entry.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct InputFile {
  fs::path path;
  std::string bytes;
};

std::string ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Names that start with "." are no inputs: they keep an empty folder in the
// repository.
bool IsInput(const fs::directory_entry& entry) {
  return entry.is_regular_file() && !entry.path().filename().string().starts_with('.');
}

std::vector<InputFile> ReadInputs(const fs::path& folder) {
  std::vector<InputFile> inputs;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (IsInput(entry)) {
      inputs.push_back({entry.path(), ReadBytes(entry.path())});
    }
  }
  std::sort(inputs.begin(), inputs.end(),
            [](const InputFile& a, const InputFile& b) { return a.path < b.path; });
  return inputs;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<InputFile> inputs;
  for (int k = 1; k < argc; ++k) {
    if (!fs::is_directory(argv[k])) {
      std::fprintf(stderr, "not a folder: %s\n", argv[k]);
      return 2;
    }
    std::vector<InputFile> found = ReadInputs(argv[k]);
    std::move(found.begin(), found.end(), std::back_inserter(inputs));
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "no inputs to replay\n");
    return 2;
  }
  for (const InputFile& input : inputs) {
    std::fprintf(stderr, "%s\n", input.path.c_str());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.bytes.data()),
                           input.bytes.size());
  }
  std::fprintf(stderr, "%zu inputs replayed\n", inputs.size());
  return 0;
}
