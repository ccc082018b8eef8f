// One run of the program on an input of any size, through FIFOs: a feeder
// writes "vstup.txt" as it makes it, and a checker compares every byte of
// "vystup.rtf" with the expected output as it comes, so that nothing of that
// size is held in memory or stored on the disk.
//
// Usage: big_input_test --program PATH --direction text-to-notes|morse-to-text --bytes N
//                       [--memory-bound]
//
// With --memory-bound it makes three runs of 1 KiB and one of N bytes and
// checks that the peak memory of the run of N bytes is at most 256 KiB above
// the largest of the small ones: the program's memory does not grow with its
// input.

#include "child_process.h"
#include "console_text.h"
#include "expected_output.h"
#include "sample_input.h"
#include "scratch_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr std::uint64_t Seed = 1;
constexpr std::uint64_t SmallInputBytes = 1024;
// The figure of a small run varies by about 150 KiB from run to run, so the
// bound starts from the largest of a few.
constexpr int SmallRuns = 3;
constexpr long AllowedGrowthKib = 256;
constexpr std::size_t ReadBufferSize = 1 << 20;
constexpr std::size_t ShownBytes = 40;
constexpr const char* TextToNotesName = "text-to-notes";
constexpr const char* MorseToTextName = "morse-to-text";

struct Options {
  std::string program;
  Direction direction = Direction::TextToNotes;
  std::uint64_t bytes = 0;
  bool memoryBound = false;
};

SampleKind InputKindFor(Direction direction) {
  return direction == Direction::TextToNotes ? SampleKind::Text : SampleKind::Morse;
}

int OpenFifo(const std::filesystem::path& path, int flags) {
  int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) {
    throw std::system_error(errno, std::generic_category(), "open " + path.string());
  }
  return fd;
}

void StopNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK); }

// The checker's end of "vystup.rtf" is opened here, without waiting for the
// program, together with a spare writer that stays open until the program
// has ended: so the checker never waits for an open, and a program that ends
// early, or never opens the file, still lets it see the end of the data.
struct OutputFifo {
  int reader;
  int spareWriter;
};

OutputFifo MakeFifos(const std::filesystem::path& folder) {
  std::filesystem::path output = folder / "vystup.rtf";
  if (mkfifo((folder / "vstup.txt").c_str(), 0600) != 0 || mkfifo(output.c_str(), 0600) != 0) {
    throw std::system_error(errno, std::generic_category(), "mkfifo");
  }
  OutputFifo fifo{OpenFifo(output, O_RDONLY | O_NONBLOCK), OpenFifo(output, O_WRONLY)};
  StopNonBlocking(fifo.reader);
  return fifo;
}

// What went wrong in the feeder or the checker; empty when nothing did.
using Trouble = std::string;

void ShowTroubles(std::uint64_t bytes, const std::vector<Trouble>& troubles) {
  for (const Trouble& trouble : troubles) {
    std::fprintf(stderr, "%s bytes: %s\n", std::to_string(bytes).c_str(), trouble.c_str());
  }
}

Trouble FeedInput(const std::filesystem::path& path, SampleKind kind, std::uint64_t bytes) {
  int writer = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (writer < 0) {
    return "open " + path.string() + ": " + std::strerror(errno);
  }
  std::uint64_t fed = 0;
  SampleInput input(kind, Seed, bytes);
  for (std::string_view piece = input.NextPiece(); !piece.empty(); piece = input.NextPiece()) {
    while (!piece.empty()) {
      ssize_t written = write(writer, piece.data(), piece.size());
      if (written < 0 && errno == EINTR) {
        continue;
      }
      if (written < 0) {
        return "the program stopped reading \"vstup.txt\" after " + std::to_string(fed) +
               " bytes: " + std::strerror(errno);
      }
      piece.remove_prefix(static_cast<std::size_t>(written));
      fed += static_cast<std::uint64_t>(written);
    }
  }
  return {};
}

// The feeder is a process of its own: its open of "vstup.txt" waits for the
// program's, and only a process can be stopped there when the program ends
// without ever opening the file.
pid_t StartFeeder(const std::filesystem::path& input, SampleKind kind, std::uint64_t bytes,
                  const OutputFifo& output) {
  pid_t feeder = fork();
  if (feeder < 0) {
    throw std::system_error(errno, std::generic_category(), "fork");
  }
  if (feeder == 0) {
    close(output.reader);
    close(output.spareWriter);
    Trouble trouble = FeedInput(input, kind, bytes);
    if (!trouble.empty()) {
      ShowTroubles(bytes, {trouble});
    }
    _exit(trouble.empty() ? 0 : 1);
  }
  return feeder;
}

ssize_t ReadSome(int reader, char* buffer, std::size_t capacity) {
  for (;;) {
    ssize_t got = read(reader, buffer, capacity);
    if (got >= 0 || errno != EINTR) {
      return got;
    }
  }
}

// Reads as many bytes as `due` holds and compares them; `offset` is the
// place of due's first byte in the whole output.
Trouble ReadAndCompare(int reader, std::string_view due, std::uint64_t& offset,
                       std::vector<char>& buffer) {
  while (!due.empty()) {
    ssize_t got = ReadSome(reader, buffer.data(), std::min(buffer.size(), due.size()));
    if (got < 0) {
      return std::string("reading \"vystup.rtf\": ") + std::strerror(errno);
    }
    if (got == 0) {
      return "\"vystup.rtf\" ends after " + std::to_string(offset) + " bytes; next due: \"" +
             Printable(due.substr(0, ShownBytes)) + "\"";
    }
    std::string_view actual(buffer.data(), static_cast<std::size_t>(got));
    auto mismatch = std::mismatch(actual.begin(), actual.end(), due.begin(), due.end()).first;
    if (mismatch != actual.end()) {
      auto at = static_cast<std::size_t>(mismatch - actual.begin());
      return "\"vystup.rtf\" differs at byte " + std::to_string(offset + at) + ": expected \"" +
             Printable(due.substr(at, ShownBytes)) + "\", got \"" +
             Printable(actual.substr(at, ShownBytes)) + "\"";
    }
    due.remove_prefix(actual.size());
    offset += actual.size();
  }
  return {};
}

Trouble CheckOutput(int reader, Direction direction, std::uint64_t bytes) {
  SampleInput input(InputKindFor(direction), Seed, bytes);
  std::unique_ptr<ExpectedOutput> expected = ExpectedOutputFor(direction);
  std::vector<char> buffer(ReadBufferSize);
  std::string due;
  std::uint64_t offset = 0;
  expected->Begin(due);
  for (bool more = true; more;) {
    std::string_view piece = input.NextPiece();
    more = !piece.empty();
    if (more) {
      expected->Feed(piece, due);
    } else {
      expected->Finish(due);
    }
    if (Trouble trouble = ReadAndCompare(reader, due, offset, buffer); !trouble.empty()) {
      return trouble;
    }
    due.clear();
  }
  ssize_t extra = ReadSome(reader, buffer.data(), ShownBytes);
  if (extra < 0) {
    return std::string("reading \"vystup.rtf\": ") + std::strerror(errno);
  }
  if (extra > 0) {
    return "\"vystup.rtf\" goes on after its " + std::to_string(offset) + " expected bytes";
  }
  return {};
}

// The checker closes its end as soon as it has finished, so that a program
// that writes on after a difference fails instead of waiting.
Trouble CheckOutputAndLetGo(int reader, Direction direction, std::uint64_t bytes) {
  Trouble trouble;
  try {
    trouble = CheckOutput(reader, direction, bytes);
  } catch (const std::exception& error) {
    trouble = std::string("the expected output cannot be worked out: ") + error.what();
  }
  close(reader);
  return trouble;
}

struct RunFigures {
  long peakKib;
  long inheritedKib;
};

std::vector<Trouble> CheckConsole(const std::filesystem::path& logs, const ChildEnd& end) {
  std::vector<Trouble> troubles;
  if (!EndedWithStatus(end.waitStatus, 0)) {
    troubles.push_back("the program ended with " + DescribeEnd(end.waitStatus));
  }
  std::string console = ReadWholeFile(logs / "console");
  if (console != QuestionLine()) {
    troubles.push_back("standard output: \"" + Printable(console) + "\"");
  }
  std::string errors = ReadWholeFile(logs / "errors");
  if (!errors.empty()) {
    troubles.push_back("standard error: " + errors);
  }
  return troubles;
}

// One run; every trouble found is shown, and the figures only if none was.
std::optional<RunFigures> StreamOneRun(const Options& options) {
  ScratchFolder scratch;
  std::filesystem::path folder = scratch.Path() / "run";
  std::filesystem::create_directory(folder);
  OutputFifo output = MakeFifos(folder);
  ChildStreams streams{PipeHolding(AnswerFor(options.direction)),
                       CreateCollector(scratch.Path() / "console"),
                       CreateCollector(scratch.Path() / "errors")};
  long inheritedKib = InheritedPeakKib();
  pid_t program = StartProgram(options.program, folder, streams);
  close(streams.input);
  close(streams.output);
  close(streams.errors);
  pid_t feeder =
      StartFeeder(folder / "vstup.txt", InputKindFor(options.direction), options.bytes, output);

  Trouble checked;
  std::thread checker(
      [&] { checked = CheckOutputAndLetGo(output.reader, options.direction, options.bytes); });
  ChildEnd end = WaitForChild(program);
  close(output.spareWriter);
  checker.join();

  std::vector<Trouble> troubles = CheckConsole(scratch.Path(), end);
  if (!checked.empty()) {
    troubles.push_back(checked);
  }
  // Only a run that ended well and wrote all that was due has read all of
  // its input; otherwise the feeder may wait for ever.
  if (!troubles.empty()) {
    kill(feeder, SIGKILL);
  }
  if (!EndedWithStatus(WaitForChild(feeder).waitStatus, 0) && troubles.empty()) {
    troubles.push_back("the feeder of \"vstup.txt\" failed");
  }
  if (!troubles.empty()) {
    ShowTroubles(options.bytes, troubles);
    return std::nullopt;
  }
  return RunFigures{end.peakMemoryKib, inheritedKib};
}

constexpr const char* FiguresFormat = "peak memory: %ld KiB; inherited from the runner: %ld KiB\n";

int RunAndShowFigures(const Options& options) {
  std::optional<RunFigures> figures = StreamOneRun(options);
  if (!figures) {
    return 1;
  }
  std::printf(FiguresFormat, figures->peakKib, figures->inheritedKib);
  return 0;
}

// Each measured run is made by a fresh copy of this program: a forked child
// starts with the resident memory of its parent, so a parent that had
// already fed and checked a gigabyte would show in the next child's figure.
std::optional<RunFigures> RunInFreshCopy(const Options& options, std::uint64_t bytes) {
  const char* direction =
      options.direction == Direction::TextToNotes ? TextToNotesName : MorseToTextName;
  std::string size = std::to_string(bytes);
  std::array<int, 2> report{};
  if (pipe2(report.data(), O_CLOEXEC) != 0) {
    throw std::system_error(errno, std::generic_category(), "pipe2");
  }
  pid_t copy = fork();
  if (copy < 0) {
    throw std::system_error(errno, std::generic_category(), "fork");
  }
  if (copy == 0) {
    dup2(report[1], STDOUT_FILENO);
    execl("/proc/self/exe", "big_input_test", "--program", options.program.c_str(), "--direction",
          direction, "--bytes", size.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(report[1]);
  std::string shown;
  std::array<char, 256> buffer{};
  for (ssize_t got = 0; (got = ReadSome(report[0], buffer.data(), buffer.size())) > 0;) {
    shown.append(buffer.data(), static_cast<std::size_t>(got));
  }
  close(report[0]);
  ChildEnd end = WaitForChild(copy);
  RunFigures figures{};
  if (!EndedWithStatus(end.waitStatus, 0) ||
      std::sscanf(shown.c_str(), FiguresFormat, &figures.peakKib, &figures.inheritedKib) != 2) {
    return std::nullopt;
  }
  std::printf("%s bytes: %s", size.c_str(), shown.c_str());
  return figures;
}

int CheckMemoryBound(const Options& options) {
  std::vector<RunFigures> runs;
  for (int k = 0; k < SmallRuns; ++k) {
    std::optional<RunFigures> small = RunInFreshCopy(options, SmallInputBytes);
    if (!small) {
      return 1;
    }
    runs.push_back(*small);
  }
  std::optional<RunFigures> big = RunInFreshCopy(options, options.bytes);
  if (!big) {
    return 1;
  }
  runs.push_back(*big);
  // A figure no larger than what the child inherits shows only the runner.
  for (const RunFigures& run : runs) {
    if (run.peakKib <= run.inheritedKib) {
      std::fprintf(stderr,
                   "a peak of %ld KiB does not exceed the %ld KiB inherited from the runner\n",
                   run.peakKib, run.inheritedKib);
      return 1;
    }
  }
  long smallPeak =
      std::max_element(runs.begin(), runs.end() - 1, [](const RunFigures& a, const RunFigures& b) {
        return a.peakKib < b.peakKib;
      })->peakKib;
  long limit = smallPeak + AllowedGrowthKib;
  std::printf("largest peak of the small runs: %ld KiB; limit: %ld KiB; big run: %ld KiB\n",
              smallPeak, limit, big->peakKib);
  if (big->peakKib > limit) {
    std::fprintf(stderr, "the memory of the run grows with its input\n");
    return 1;
  }
  return 0;
}

std::optional<Options> ParseOptions(std::span<char*> arguments) {
  Options options;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    std::string_view name = arguments[k];
    bool hasValue = k + 1 < arguments.size();
    if (name == "--memory-bound") {
      options.memoryBound = true;
    } else if (name == "--program" && hasValue) {
      options.program = arguments[++k];
    } else if (name == "--direction" && hasValue) {
      std::string_view value = arguments[++k];
      if (value != TextToNotesName && value != MorseToTextName) {
        return std::nullopt;
      }
      options.direction =
          value == TextToNotesName ? Direction::TextToNotes : Direction::MorseToText;
    } else if (name == "--bytes" && hasValue) {
      std::string_view value = arguments[++k];
      const char* last = value.data() + value.size();
      auto [end, error] = std::from_chars(value.data(), last, options.bytes);
      if (error != std::errc{} || end != last) {
        return std::nullopt;
      }
    } else {
      return std::nullopt;
    }
  }
  if (options.program.empty() || options.bytes == 0) {
    return std::nullopt;
  }
  return options;
}

} // namespace

int main(int argc, char** argv) {
  std::optional<Options> options = ParseOptions(std::span(argv + 1, argv + argc));
  if (!options) {
    std::fputs(
        "usage: big_input_test --program PATH --direction text-to-notes|morse-to-text --bytes N "
        "[--memory-bound]\n",
        stderr);
    return 2;
  }
  // A program that stops reading must show as a failed write, not end this.
  signal(SIGPIPE, SIG_IGN);
  try {
    return options->memoryBound ? CheckMemoryBound(*options) : RunAndShowFigures(*options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
