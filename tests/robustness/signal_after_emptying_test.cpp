// A signal that comes the moment a run has emptied an old "vystup.rtf". The
// run is held with ptrace right after the truncation returns, while the
// interrupting signals are still held back, and is sent SIGTERM there. The
// run must already count the emptied file as its own: it ends by the signal
// and takes the file back, so that no empty "vystup.rtf" is left where the
// old one stood.
//
// Usage: signal_after_emptying_test --program PATH

#include "child_process.h"
#include "console_text.h"
#include "expected_output.h"
#include "held_run.h"
#include "scratch_folder.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace {

// CTest's mark of a test that cannot run here.
constexpr int SkippedStatus = 77;
constexpr std::string_view Input = "SOS 1";
constexpr std::string_view OldOutput = "stary obsah";

bool RunStoppedAfterTheEmptying(const std::string& program) {
  ScratchFolder scratch;
  std::filesystem::path folder = scratch.Path() / "run";
  std::filesystem::create_directory(folder);
  WriteWholeFile(folder / "vstup.txt", Input);
  WriteWholeFile(folder / "vystup.rtf", OldOutput);
  ChildStreams streams{PipeHolding(AnswerFor(Direction::TextToNotes)),
                       CreateCollector(scratch.Path() / "console"),
                       CreateCollector(scratch.Path() / "errors")};
  HeldRun run(program, folder, streams, IsTruncation, HoldMoment::AfterTheCall);
  close(streams.input);
  close(streams.output);
  close(streams.errors);
  if (!run.Held()) {
    std::fprintf(stderr, "the run ended with %s before it emptied a file\n",
                 DescribeEnd(run.Finish().waitStatus).c_str());
    return false;
  }
  std::string heldOutput = ReadWholeFile(folder / "vystup.rtf");
  run.Send(SIGTERM);
  ChildEnd end = run.Finish();
  bool right = true;
  if (!heldOutput.empty()) {
    std::fprintf(stderr, "the run was held before it emptied \"vystup.rtf\", which held \"%s\"\n",
                 Printable(heldOutput).c_str());
    right = false;
  }
  if (!WIFSIGNALED(end.waitStatus) || WTERMSIG(end.waitStatus) != SIGTERM) {
    std::fprintf(stderr, "the run ended with %s, not by SIGTERM\n",
                 DescribeEnd(end.waitStatus).c_str());
    right = false;
  }
  std::string shown = ReadWholeFile(scratch.Path() / "console");
  std::string errors = ReadWholeFile(scratch.Path() / "errors");
  if (!shown.empty() || !errors.empty()) {
    std::fprintf(stderr, "standard output: \"%s\"; standard error: \"%s\"; both should be empty\n",
                 Printable(shown).c_str(), Printable(errors).c_str());
    right = false;
  }
  if (EntriesOf(folder) != std::set<std::string>{"vstup.txt"} ||
      ReadWholeFile(folder / "vstup.txt") != Input) {
    std::fprintf(stderr,
                 "the folder should hold only \"vstup.txt\", as it was; \"vystup.rtf\" %s\n",
                 std::filesystem::exists(folder / "vystup.rtf") ? "is left" : "is gone");
    right = false;
  }
  return right;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::string_view(argv[1]) != "--program") {
    std::fputs("usage: signal_after_emptying_test --program PATH\n", stderr);
    return 2;
  }
  if (!CanTraceChildren()) {
    std::fputs("this process may not trace its children\n", stderr);
    return SkippedStatus;
  }
  try {
    return RunStoppedAfterTheEmptying(argv[2]) ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
