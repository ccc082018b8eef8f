// Writes one benchmark input: generate_input text|morse SIZE SEED FILE.

#include "bench/bench_input.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Checks four arguments, a kind, a size, a seed and a file name, and has WriteBenchInput fill that
// file; wrong arguments end with status 2 and file errors with 1.
std::optional<std::uint64_t> NumberNamed(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

int Usage() {
  std::fputs("usage: generate_input text|morse SIZE SEED FILE\n", stderr);
  return 2;
}

int Generate(std::span<const std::string_view> arguments) {
  if (arguments.size() != 4) {
    return Usage();
  }
  std::optional<InputKind> kind = InputKindNamed(arguments[0]);
  std::optional<std::uint64_t> size = NumberNamed(arguments[1]);
  std::optional<std::uint64_t> seed = NumberNamed(arguments[2]);
  if (!kind || !size || !seed) {
    return Usage();
  }
  // Opened only after all arguments have been accepted, so a wrong call does not empty an existing
  // file.
  std::FILE* file = std::fopen(std::string(arguments[3]).c_str(), "wb");
  if (file == nullptr) {
    std::perror("generate_input");
    return 1;
  }
  bool written = WriteBenchInput(*kind, *size, *seed, file);
  // The file is closed even when writing failed, and an error in writing the last buffered bytes
  // counts as a failure too.
  if (std::fclose(file) != 0 || !written) {
    std::perror("generate_input");
    return 1;
  }
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return Generate(arguments);
}
