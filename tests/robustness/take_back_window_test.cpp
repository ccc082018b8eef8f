// Two runs in one folder, put in order with ptrace at the moments where a
// run that takes its "vystup.rtf" back meets another run that opens it. The
// first run's console input ends before an answer, so it removes the file it
// started; it is held just before that removal, while it still holds its
// lock. The second run, meant to convert, either starts then, or opens the
// file then and is held before its own lock until the first has ended. In
// either order the second is refused with the sharing violation, as if the
// file were still held, and no "vystup.rtf" is left: a run never converts
// into a file that another run is removing.
//
// Usage: take_back_window_test --program PATH

#include "child_process.h"
#include "console_text.h"
#include "expected_output.h"
#include "held_run.h"
#include "scratch_folder.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace {

// CTest's mark of a test that cannot run here.
constexpr int SkippedStatus = 77;
constexpr std::string_view Input = "SOS 1";
constexpr std::string_view EndOfConsoleInput = "Read beyond end of file.";

struct WindowCase {
  const char* name;
  // Whether the second run is held at its lock, after its open, until the
  // first has ended; otherwise it runs to its end while the first is held.
  bool secondHeldAtLock;
};

constexpr std::array Cases{
    WindowCase{"the second run opens the file before the removal and locks it after", true},
    WindowCase{"the second run comes while the first removes the file", false},
};

struct Ends {
  ChildEnd first;
  ChildEnd second;
};

ChildStreams StreamsFor(const std::filesystem::path& logs, const std::string& run,
                        std::string_view answer) {
  return {PipeHolding(answer), CreateCollector(logs / ("console-" + run)),
          CreateCollector(logs / ("errors-" + run))};
}

void CloseInParent(ChildStreams streams) {
  close(streams.input);
  close(streams.output);
  close(streams.errors);
}

std::optional<Ends> RunInOrder(const WindowCase& windowCase, const std::string& program,
                               const std::filesystem::path& folder,
                               const std::filesystem::path& logs) {
  ChildStreams firstStreams = StreamsFor(logs, "first", "");
  HeldRun first(program, folder, firstStreams, IsRemoval);
  CloseInParent(firstStreams);
  if (!first.Held()) {
    std::fprintf(stderr, "the first run ended with %s before any removal\n",
                 DescribeEnd(first.Finish().waitStatus).c_str());
    return std::nullopt;
  }
  ChildStreams secondStreams = StreamsFor(logs, "second", AnswerFor(Direction::TextToNotes));
  if (!windowCase.secondHeldAtLock) {
    pid_t second = StartProgram(program, folder, secondStreams);
    CloseInParent(secondStreams);
    ChildEnd secondEnd = WaitForChild(second);
    return Ends{first.Finish(), secondEnd};
  }
  HeldRun second(program, folder, secondStreams, IsExclusiveLock);
  CloseInParent(secondStreams);
  if (!second.Held()) {
    std::fprintf(stderr, "the second run ended with %s before an exclusive lock\n",
                 DescribeEnd(second.Finish().waitStatus).c_str());
    return std::nullopt;
  }
  ChildEnd firstEnd = first.Finish();
  return Ends{firstEnd, second.Finish()};
}

// A run that ended with status 1 and the failure report whose second line
// is `message`, after `before` on its console.
bool EndedWithReport(const std::filesystem::path& logs, const std::string& run, const ChildEnd& end,
                     std::string_view before, std::string_view message, std::string_view module) {
  std::string shown = ReadWholeFile(logs / ("console-" + run));
  std::string errors = ReadWholeFile(logs / ("errors-" + run));
  std::string_view report = shown;
  bool reported =
      report.starts_with(before) && IsFailureReport(report.substr(before.size()), module, message);
  if (EndedWithStatus(end.waitStatus, 1) && reported && errors.empty()) {
    return true;
  }
  std::fprintf(stderr,
               "the %s run ended with %s; standard output: \"%s\"; standard error: \"%s\"\n",
               run.c_str(), DescribeEnd(end.waitStatus).c_str(), Printable(shown).c_str(),
               Printable(errors).c_str());
  return false;
}

bool RunCase(const WindowCase& windowCase, const std::string& program) {
  ScratchFolder scratch;
  std::filesystem::path folder = scratch.Path() / "run";
  std::filesystem::path logs = scratch.Path() / "logs";
  std::filesystem::create_directory(folder);
  std::filesystem::create_directory(logs);
  WriteWholeFile(folder / "vstup.txt", Input);
  std::optional<Ends> ends = RunInOrder(windowCase, program, folder, logs);
  if (!ends) {
    return false;
  }
  std::string module = std::filesystem::path(program).filename().string();
  bool right =
      EndedWithReport(logs, "first", ends->first, QuestionLine(), EndOfConsoleInput, module);
  right = EndedWithReport(logs, "second", ends->second, "", SharingViolation, module) && right;
  if (EntriesOf(folder) != std::set<std::string>{"vstup.txt"} ||
      ReadWholeFile(folder / "vstup.txt") != Input) {
    std::fputs("the folder should hold only \"vstup.txt\", as it was\n", stderr);
    right = false;
  }
  if (!right) {
    std::fprintf(stderr, "when %s\n", windowCase.name);
  }
  return right;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::string_view(argv[1]) != "--program") {
    std::fputs("usage: take_back_window_test --program PATH\n", stderr);
    return 2;
  }
  if (!CanTraceChildren()) {
    std::fputs("this process may not trace its children\n", stderr);
    return SkippedStatus;
  }
  try {
    int status = 0;
    for (const WindowCase& windowCase : Cases) {
      status = RunCase(windowCase, argv[2]) ? status : 1;
    }
    return status;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
