// The floor of a conversion run: only the system calls that the run cannot
// do without. It reads the input 128 bytes a call to its end and writes an
// output of the given size, 128 bytes a call or in blocks of the size given,
// the writes following the reads as the output grows with the input:
// syscall_floor INPUT OUTPUT OUTPUT_SIZE [BLOCK_SIZE [FILES]].
// With FILES, the output is shared among that many files, OUTPUT and
// OUTPUT.2 on, each written as a run with a direction commits its outputs:
// into a temporary beside it, flushed to the disk, then renamed into place.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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
  // Each output file, its temporary and its final name; written one after
  // the other, each its share of the bytes.
  std::vector<int> outputs;
  std::vector<std::string> temporaries;
  std::vector<std::string> names;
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
  // The file that the byte at `written_` belongs to.
  int OutputNow() const {
    const std::uint64_t share = files_.outputSize / files_.outputs.size() + 1;
    return files_.outputs[std::min<std::size_t>(static_cast<std::size_t>(written_ / share),
                                                files_.outputs.size() - 1)];
  }

  bool WriteBlock(std::size_t count) {
    if (write(OutputNow(), block_.data(), count) != static_cast<ssize_t>(count)) {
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

// Flushed, closed and renamed into place, as a committed run's outputs.
bool Commit(const Files& files, bool committed) {
  for (std::size_t k = 0; k < files.outputs.size(); ++k) {
    if ((committed && fsync(files.outputs[k]) != 0) || close(files.outputs[k]) != 0 ||
        (committed && rename(files.temporaries[k].c_str(), files.names[k].c_str()) != 0)) {
      return false;
    }
  }
  return true;
}

int Run(std::span<const std::string_view> arguments) {
  std::uint64_t outputSize = 0;
  std::uint64_t blockSize = ReadSize;
  std::uint64_t fileCount = 0;
  if (arguments.size() < 3 || arguments.size() > 5 || !ParseCount(arguments[2], outputSize) ||
      (arguments.size() >= 4 && !ParseCount(arguments[3], blockSize)) || blockSize == 0 ||
      (arguments.size() == 5 && (!ParseCount(arguments[4], fileCount) || fileCount == 0))) {
    std::fputs("usage: syscall_floor INPUT OUTPUT OUTPUT_SIZE [BLOCK_SIZE [FILES]]\n", stderr);
    return 2;
  }
  const bool committed = fileCount > 0;
  int input = open(std::string(arguments[0]).c_str(), O_RDONLY);
  struct stat status {};
  if (input < 0 || fstat(input, &status) != 0) {
    std::perror("floor");
    return 1;
  }
  Files files{input,
              {},
              {},
              {},
              static_cast<std::uint64_t>(status.st_size),
              outputSize,
              static_cast<std::size_t>(blockSize)};
  for (std::uint64_t k = 0; k < std::max<std::uint64_t>(fileCount, 1); ++k) {
    std::string name(arguments[1]);
    if (k > 0) {
      name += "." + std::to_string(k + 1);
    }
    std::string written = committed ? name + ".floor-temporary" : name;
    int output = open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (output < 0) {
      std::perror("floor");
      return 1;
    }
    files.outputs.push_back(output);
    files.temporaries.push_back(written);
    files.names.push_back(name);
  }
  if (!Copy(files) || !Commit(files, committed)) {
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
