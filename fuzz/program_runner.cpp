#include "fuzz/program_runner.h"

#include "outputs/output_table.h"
#include "outputs/run_request.h"
#include "program/run_program.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr const char* ConsoleInputName = "console-input";
constexpr const char* ConsoleOutputName = "console-output";
constexpr const char* StandardErrorName = "standard-error";
constexpr const char* InputFileName = "vstup.txt";
constexpr const char* OutputFileName = "vystup.rtf";

// Call it directly after the failing call, because perror reads errno. Standard error is not
// redirected, so the message still shows during a run.
[[noreturn]] void StopHarness(const char* what) {
  std::perror(what);
  std::abort();
}

// Made once per process and removed at its normal exit. The path is never
// destroyed, so that the removal at exit can still use it.
const fs::path& RunFolder() {
  static const fs::path& folder = *[] {
    std::string pattern = (fs::temp_directory_path() / "morsenotes-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      StopHarness("mkdtemp");
    }
    // By the time this handler runs the static is set, so RunFolder() only returns the path. An
    // abort skips exit handlers and leaves the folder in place.
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(RunFolder(), ignored);
    });
    return new fs::path(pattern);
  }();
  return folder;
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the program opens it.
void WriteFile(const char* name, std::string_view bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string, so a caller that must tell missing from
// empty checks for existence first.
std::string ReadFile(const char* name) {
  std::ifstream file(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void OpenOnto(const char* name, int flags, int target) {
  // The mode 0600 counts only when O_CREAT makes the file. The copy that dup2 puts on `target`
  // does not inherit O_CLOEXEC.
  int fd = open(name, flags | O_CLOEXEC, 0600);
  if (fd < 0 || dup2(fd, target) < 0) {
    StopHarness(name);
  }
  close(fd);
}

// The descriptor that reads the folder is itself in the count. It adds one to both counts of a
// run, so comparing them cancels it out.
std::size_t OpenDescriptorCount() {
  auto entries = fs::directory_iterator("/proc/self/fd");
  return static_cast<std::size_t>(std::distance(fs::begin(entries), fs::end(entries)));
}

// Standard input and output go to files of the run folder for one run, and
// come back afterwards, so that the fuzzer's own streams stay as they were.
class RedirectedConsole {
public:
  // The originals are duplicated before OpenOnto replaces them; afterwards they could not be
  // recovered.
  RedirectedConsole() : savedInput_(dup(STDIN_FILENO)), savedOutput_(dup(STDOUT_FILENO)) {
    OpenOnto(ConsoleInputName, O_RDONLY, STDIN_FILENO);
    OpenOnto(ConsoleOutputName, O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
  }
  ~RedirectedConsole() {
    dup2(savedInput_, STDIN_FILENO);
    dup2(savedOutput_, STDOUT_FILENO);
    // Closing the duplicates brings the descriptor count back to its value before the run, which
    // the leak check relies on.
    close(savedInput_);
    close(savedOutput_);
  }
  RedirectedConsole(const RedirectedConsole&) = delete;
  RedirectedConsole& operator=(const RedirectedConsole&) = delete;

private:
  int savedInput_;
  int savedOutput_;
};

// Where the sanitizers write their reports, in a build with them.
extern "C" [[gnu::weak]] void __sanitizer_set_report_fd(void* fd);

// A run's standard error goes to a file of the run folder. A sanitizer
// report from inside the run still reaches the fuzzer's own standard
// error, through a copy of it made once, before any run counts its
// descriptors.
class CapturedStandardError {
public:
  CapturedStandardError() : saved_(dup(STDERR_FILENO)) {
    OpenOnto(StandardErrorName, O_WRONLY | O_CREAT | O_TRUNC, STDERR_FILENO);
  }
  ~CapturedStandardError() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  CapturedStandardError(const CapturedStandardError&) = delete;
  CapturedStandardError& operator=(const CapturedStandardError&) = delete;

  static void KeepSanitizerReports() {
    static const int reports = [] {
      const int copy = dup(STDERR_FILENO);
      if (__sanitizer_set_report_fd != nullptr) {
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(copy)));
      }
      return copy;
    }();
    static_cast<void>(reports);
  }

private:
  int saved_;
};

// The folder is current only while a run goes on, so that paths that the
// fuzzer was given relative to its own current folder keep working.
class InRunFolder {
public:
  InRunFolder() : previous_(fs::current_path()) { fs::current_path(RunFolder()); }
  ~InRunFolder() { fs::current_path(previous_); }
  InRunFolder(const InRunFolder&) = delete;
  InRunFolder& operator=(const InRunFolder&) = delete;

private:
  fs::path previous_;
};

} // namespace

RunResult RunWholeProgram(std::string_view consoleInput, std::string_view inputFile) {
  InRunFolder inFolder;
  WriteFile(ConsoleInputName, consoleInput);
  WriteFile(InputFileName, inputFile);
  std::error_code ignored;
  // Without this, a run that writes no document would report the previous run's.
  fs::remove(OutputFileName, ignored);

  RunResult result;
  std::size_t openBefore = OpenDescriptorCount();
  {
    RedirectedConsole console;
    result.status = RunProgram();
  }
  result.leakedDescriptor = OpenDescriptorCount() != openBefore;
  result.console = ReadFile(ConsoleOutputName);
  // symlink_status does not follow links, so even a dangling link counts as output, with empty
  // text.
  if (fs::exists(fs::symlink_status(OutputFileName))) {
    result.output = ReadFile(OutputFileName);
  }
  result.inputAfterRun = ReadFile(InputFileName);
  return result;
}

RequestRun RunRequestOn(const RunRequest& request, std::string_view inputFile) {
  InRunFolder inFolder;
  for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
    fs::remove_all(entry.path());
  }
  WriteFile(ConsoleInputName, "");
  WriteFile(InputFileName, inputFile);
  RunRequest run = request;
  run.input = InputFileName;
  CapturedStandardError::KeepSanitizerReports();
  RequestRun result;
  std::size_t openBefore = OpenDescriptorCount();
  {
    RedirectedConsole console;
    CapturedStandardError standardError;
    result.status = RunProgram(run);
  }
  result.leakedDescriptor = OpenDescriptorCount() != openBefore;
  result.standardError = ReadFile(StandardErrorName);
  for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
    std::string name = entry.path().filename().string();
    if (name != InputFileName && name != ConsoleInputName && name != ConsoleOutputName &&
        name != StandardErrorName) {
      result.files[name] = ReadFile(name.c_str());
    }
  }
  return result;
}

RequestRun RunWithEveryOutput(std::string_view inputFile) {
  RunRequest request;
  request.direction = Direction::ToMorse;
  request.output = "out.rtf";
  // The fastest tempo keeps the WAV file, by far the largest, small.
  request.heading.tempo = 400;
  for (std::size_t row = 0; row < FurtherOutputs.size(); ++row) {
    request.further[row] = "out." + std::string(FurtherOutputs[row].option);
  }
  return RunRequestOn(request, inputFile);
}
