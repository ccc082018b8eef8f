// The floor of a conversion run: only the system calls that the run cannot
// do without. It reads the input 128 bytes a call to its end and writes an
// output of the given size, 128 bytes a call or in blocks of the size given,
// the writes following the reads as the output grows with the input:
// syscall_floor INPUT OUTPUT OUTPUT_SIZE [BLOCK_SIZE].

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr std::size_t ReadSize = 128;

struct Files {
  int input;
  int output;
  std::uint64_t inputSize;
  std::uint64_t outputSize;
  std::size_t blockSize;
};

class Writer {
public:
  explicit Writer(const Files& files) : files_(files), block_(files.blockSize) {}

  // Writes whole blocks while fewer bytes are out than `target`.
  bool WriteUpTo(std::uint64_t target) {
    while (written_ + files_.blockSize <= target) {
      if (!WriteBlock(files_.blockSize)) {
        return false;
      }
    }
    return true;
  }

  bool WriteRest() {
    return WriteUpTo(files_.outputSize) &&
           (written_ == files_.outputSize ||
            WriteBlock(static_cast<std::size_t>(files_.outputSize - written_)));
  }

  // The output the run has made once `consumed` input bytes are read.
  std::uint64_t OutputFor(std::uint64_t consumed) const {
    if (files_.inputSize == 0) {
      return files_.outputSize;
    }
    return static_cast<std::uint64_t>(static_cast<double>(files_.outputSize) *
                                      static_cast<double>(consumed) /
                                      static_cast<double>(files_.inputSize));
  }

private:
  bool WriteBlock(std::size_t count) {
    if (write(files_.output, block_.data(), count) != static_cast<ssize_t>(count)) {
      return false;
    }
    written_ += count;
    return true;
  }

  const Files& files_;
  std::vector<char> block_;
  std::uint64_t written_ = 0;
};

bool Copy(const Files& files) {
  std::array<char, ReadSize> block{};
  Writer writer(files);
  std::uint64_t consumed = 0;
  for (;;) {
    ssize_t count = read(files.input, block.data(), block.size());
    if (count < 0) {
      return false;
    }
    if (count == 0) {
      return writer.WriteRest();
    }
    consumed += static_cast<std::uint64_t>(count);
    if (!writer.WriteUpTo(writer.OutputFor(consumed))) {
      return false;
    }
  }
}

bool ParseCount(std::string_view text, std::uint64_t& count) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  return error == std::errc{} && end == text.data() + text.size();
}

int Run(std::span<const std::string_view> arguments) {
  std::uint64_t outputSize = 0;
  std::uint64_t blockSize = ReadSize;
  if (arguments.size() < 3 || arguments.size() > 4 || !ParseCount(arguments[2], outputSize) ||
      (arguments.size() == 4 && !ParseCount(arguments[3], blockSize)) || blockSize == 0) {
    std::fputs("usage: syscall_floor INPUT OUTPUT OUTPUT_SIZE [BLOCK_SIZE]\n", stderr);
    return 2;
  }
  int input = open(std::string(arguments[0]).c_str(), O_RDONLY);
  int output = open(std::string(arguments[1]).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  struct stat status {};
  if (input < 0 || output < 0 || fstat(input, &status) != 0) {
    std::perror("floor");
    return 1;
  }
  Files files{input, output, static_cast<std::uint64_t>(status.st_size), outputSize,
              static_cast<std::size_t>(blockSize)};
  if (!Copy(files) || close(output) != 0) {
    std::perror("floor");
    return 1;
  }
  close(input);
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return Run(arguments);
}
