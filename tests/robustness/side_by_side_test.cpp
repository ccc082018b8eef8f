// Many runs of the program started at once in one folder, on the same
// "vstup.txt", half of them converting it to notes and half reading it as
// Morse, so that output of the two kinds mixed in one file would show. Each
// run either converts or is refused with the sharing violation, and at the
// end "vystup.rtf" is exactly the output of one run that converted: never a
// mixture, never empty, never gone. The race is run round after round, with
// and without a "vystup.rtf" left from before.
//
// Usage: side_by_side_test --program PATH

#include "child_process.h"
#include "console_text.h"
#include "expected_output.h"
#include "sample_input.h"
#include "scratch_folder.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// An even number, so that each round has 16 runs of either direction.
constexpr int RunsAtOnce = 32;
// Even rounds start without an output file and odd ones with an older one, so 24 gives 12 of each.
constexpr int Rounds = 24;
constexpr std::uint64_t InputBytes = 64 * 1024;
constexpr std::uint64_t Seed = 2;
constexpr std::string_view OlderOutput = "an older document";

struct Outcome {
  Direction direction;
  ChildEnd end;
  std::string console;
  std::string errors;
};

// Sums over all rounds, used only for the closing line of the report; `converted` is indexed by
// IndexOf.
struct Tally {
  std::array<int, 2> converted{};
  int refused = 0;
};

std::string WholeSample() {
  SampleInput input(SampleKind::SpacedMorse, Seed, InputBytes);
  std::string whole;
  // An empty piece marks the end of the sample.
  for (std::string_view piece = input.NextPiece(); !piece.empty(); piece = input.NextPiece()) {
    whole += piece;
  }
  return whole;
}

// The direction depends on the run number alone, so starting a run and recording its outcome agree
// on it without storing it.
Direction DirectionOfRun(int run) {
  return run % 2 == 0 ? Direction::TextToNotes : Direction::MorseToText;
}

// The order here must match that of `expected` in RunRounds and of the counts it prints: notes at
// 0, Morse at 1.
std::size_t IndexOf(Direction direction) { return direction == Direction::TextToNotes ? 0 : 1; }

std::vector<Outcome> RunAllAtOnce(const std::string& program, const std::filesystem::path& folder,
                                  const std::filesystem::path& logs) {
  StartGate gate;
  std::vector<pid_t> children;
  for (int run = 0; run < RunsAtOnce; ++run) {
    std::string name = std::to_string(run);
    // The answer is already in the pipe when the run starts, so the parent has nothing to feed
    // while the runs race.
    ChildStreams streams{PipeHolding(AnswerFor(DirectionOfRun(run))),
                         CreateCollector(logs / ("console-" + name)),
                         CreateCollector(logs / ("errors-" + name))};
    children.push_back(StartProgram(program, folder, streams, {.gate = &gate}));
    // The parent drops its own copies at once; otherwise each round would leave 3 * 32 = 96
    // descriptors open.
    close(streams.input);
    close(streams.output);
    close(streams.errors);
  }
  // Opened only after the last child has been started, so that early children get no head start.
  gate.Open();
  std::vector<Outcome> outcomes;
  // Waiting in order of start is enough, whatever order the runs end in. Each log is read only
  // after its run has ended, when it is complete.
  for (int run = 0; run < RunsAtOnce; ++run) {
    std::string name = std::to_string(run);
    ChildEnd end = WaitForChild(children[static_cast<std::size_t>(run)]);
    outcomes.push_back({DirectionOfRun(run), end, ReadWholeFile(logs / ("console-" + name)),
                        ReadWholeFile(logs / ("errors-" + name))});
  }
  return outcomes;
}

// A run may be refused at its open of "vystup.rtf", before the question, or
// later, after it.
bool WasRefused(const Outcome& outcome, std::string_view module) {
  std::string_view console = outcome.console;
  // The question is optional, so it is cut off if present and what remains must be the failure
  // report in both cases.
  if (console.starts_with(QuestionLine())) {
    console.remove_prefix(QuestionLine().size());
  }
  return EndedWithStatus(outcome.end.waitStatus, 1) &&
         IsFailureReport(console, module, SharingViolation);
}

// Any text beyond the question disqualifies the run. The status keeps this apart from WasRefused:
// 0 here, 1 there, so no run counts as both.
bool Converted(const Outcome& outcome) {
  return EndedWithStatus(outcome.end.waitStatus, 0) && outcome.console == QuestionLine();
}

// Goes on past a bad run, so that every bad run of the round is reported; only good ones enter the
// tally.
bool CheckOutcomes(const std::vector<Outcome>& outcomes, std::string_view module, Tally& tally) {
  bool allRight = true;
  for (std::size_t run = 0; run < outcomes.size(); ++run) {
    const Outcome& outcome = outcomes[run];
    bool converted = Converted(outcome);
    bool refused = WasRefused(outcome, module);
    if ((converted || refused) && outcome.errors.empty()) {
      tally.converted[IndexOf(outcome.direction)] += converted ? 1 : 0;
      tally.refused += refused ? 1 : 0;
      continue;
    }
    allRight = false;
    std::fprintf(stderr, "run %zu ended with %s; standard output: \"%s\"; standard error: \"%s\"\n",
                 run, DescribeEnd(outcome.end.waitStatus).c_str(),
                 Printable(outcome.console).c_str(), Printable(outcome.errors).c_str());
  }
  return allRight;
}

bool CheckFolder(const std::filesystem::path& folder, const std::string& input,
                 const std::array<std::string, 2>& expected, const std::vector<Outcome>& outcomes) {
  std::set<std::string> entries = EntriesOf(folder);
  // The exact set also catches a round in which all runs were refused and no older file existed,
  // since "vystup.rtf" is then missing.
  if (entries != std::set<std::string>{"vstup.txt", "vystup.rtf"}) {
    std::fprintf(stderr,
                 "the folder holds %zu entries, not just \"vstup.txt\" and \"vystup.rtf\"\n",
                 entries.size());
    return false;
  }
  if (ReadWholeFile(folder / "vstup.txt") != input) {
    std::fputs("\"vstup.txt\" was changed\n", stderr);
    return false;
  }
  std::string output = ReadWholeFile(folder / "vystup.rtf");
  for (std::size_t kind = 0; kind < expected.size(); ++kind) {
    if (output != expected[kind]) {
      continue;
    }
    // Matching content is not enough: a run of that direction must also have reported success in
    // this same round.
    for (const Outcome& outcome : outcomes) {
      if (IndexOf(outcome.direction) == kind && Converted(outcome)) {
        return true;
      }
    }
    std::fputs("\"vystup.rtf\" is the output of a direction in which no run converted\n", stderr);
    return false;
  }
  std::fprintf(stderr, "\"vystup.rtf\" (%zu bytes) is not the output of one whole run\n",
               output.size());
  return false;
}

int RunRounds(const std::string& program) {
  std::string input = WholeSample();
  std::array<std::string, 2> expected{ExpectedOutputOf(Direction::TextToNotes, input),
                                      ExpectedOutputOf(Direction::MorseToText, input)};
  // Failure reports are checked against the bare file name, so "/build/bin/tool" gives "tool".
  std::string module = std::filesystem::path(program).filename().string();
  ScratchFolder scratch;
  std::filesystem::path folder = scratch.Path() / "run";
  // The logs lie beside the run folder, not in it, because CheckFolder accepts no entries there
  // but the two files.
  std::filesystem::path logs = scratch.Path() / "logs";
  std::filesystem::create_directory(folder);
  std::filesystem::create_directory(logs);
  WriteWholeFile(folder / "vstup.txt", input);
  Tally tally;
  for (int round = 0; round < Rounds; ++round) {
    if (round % 2 == 0) {
      // Removing a file that does not exist is no error, so round 0 passes here too.
      std::filesystem::remove(folder / "vystup.rtf");
    } else {
      WriteWholeFile(folder / "vystup.rtf", OlderOutput);
    }
    std::vector<Outcome> outcomes = RunAllAtOnce(program, folder, logs);
    // Kept in a variable so that the folder is checked, and its faults printed, even when an
    // outcome was already wrong.
    bool outcomesRight = CheckOutcomes(outcomes, module, tally);
    if (!CheckFolder(folder, input, expected, outcomes) || !outcomesRight) {
      std::fprintf(stderr, "in round %d of %d runs at once\n", round + 1, RunsAtOnce);
      return 1;
    }
  }
  std::printf("%d rounds of %d runs: %d converted to notes, %d read Morse, %d refused\n", Rounds,
              RunsAtOnce, tally.converted[0], tally.converted[1], tally.refused);
  return 0;
}

} // namespace

// Ends with 2 for wrong usage, 1 for a failed round or an exception, and 0 when all rounds passed.
int main(int argc, char** argv) {
  if (argc != 3 || std::string_view(argv[1]) != "--program") {
    std::fputs("usage: side_by_side_test --program PATH\n", stderr);
    return 2;
  }
  try {
    return RunRounds(argv[2]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
