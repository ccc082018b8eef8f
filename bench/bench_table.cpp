// Measures every row of the benchmark in one run and prints their table:
//   bench_table --program P --floor F --peer M --folder D --callgrind-folder C
// D is an empty folder for the inputs and outputs, on the file system to
// measure; C keeps the callgrind profiles of the 1 MiB runs.

#include "bench/bench_input.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Prepares four cases, text and Morse at 1 MiB and 64 MiB, times the commands of each as child
// processes and prints one table line per command. PrepareCase writes a case's input and tries
// each command once, since the output size of one row sets the arguments of a floor row after it.
// MeasureAll then adds wall times and peak memory, Profile adds instruction counts for the 1 MiB
// cases, and PrintCase divides each row's times by those of its floor row. The stages share one
// vector of cases and must keep this order, because printing needs times in every row. A command
// that ends with a nonzero status ends the whole benchmark through Fail.
constexpr std::uint64_t MiB = 1024 * 1024;
// One seed for all cases, so the inputs are the same bytes in every run of the benchmark and
// results can be compared between runs.
constexpr std::uint64_t Seed = 1;

// A size and the number of timed runs it gets; the larger input gets fewer because each of its
// runs takes longer.
struct InputSize {
  std::uint64_t bytes;
  int repetitions;
};

// The profiles run on the smaller input only: under callgrind a run is some
// fifty times slower.
constexpr std::array<InputSize, 2> InputSizes{{{1 * MiB, 15}, {64 * MiB, 7}}};
// Must equal one of the sizes in InputSizes, or Run profiles no case and the instruction columns
// show "-" throughout.
constexpr std::uint64_t ProfiledSize = 1 * MiB;
// The rows of a case, in the order that PrepareCase adds them.
constexpr std::size_t ProgramRow = 0;
// The default of Row::floor, so PrepareCase must add the floor row second.
constexpr std::size_t FloorRow = 1;
// Text to notes with every output on is measured on the smaller input only:
// its outputs are some 650 times the size of its text.
constexpr std::uint64_t EveryOutputSize = 1 * MiB;
// The block in which every output but the RTF document is written.
constexpr std::uint64_t OutputBlockSize = 64 * 1024;

struct Options {
  std::string program;
  std::string floor;
  std::string peer;
  std::string folder;
  std::string callgrindFolder;
};

// One child process: its arguments, the folder it starts in, and the files that stand for its
// standard input and output. StartChild truncates the standard output file at each run.
struct Command {
  // The program to run first.
  std::vector<std::string> arguments;
  std::string folder;
  std::string standardInput;
  std::string standardOutput;
  // The files that the run writes, in `folder`.
  std::vector<std::string> outputFiles;
};

// What one run gave: wall time, ru_maxrss in KiB, and an exit status in the shell's manner, where
// a death by signal is 128 plus the signal's number.
struct Measurement {
  double seconds;
  long peakKiB;
  int status;
};

// A command and what has been gathered about it. AddRow sets outputBytes, MeasureAll fills seconds
// and peakKiB, and Profile sets instructions, which stay empty for the sizes that are not
// profiled.
struct Row {
  std::string name;
  Command command;
  std::vector<double> seconds;
  long peakKiB = 0;
  std::uint64_t outputBytes = 0;
  std::optional<std::uint64_t> instructions;
  // The row whose wall time this row's is measured against.
  std::size_t floor = FloorRow;
};

struct Case {
  InputKind kind;
  InputSize size;
  std::string folder;
  // Rows refer to their floor by index into this vector, which stays valid while the vector grows
  // and when the case is moved.
  std::vector<Row> rows;
};

// For the parent process only: exit runs the exit handlers and flushes stdio buffers, which a
// forked child must not do a second time. The child's functions leave through _exit instead.
[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "bench_table: %s\n", message.c_str());
  std::exit(1);
}

// The monotonic clock, so that setting the system's time during a run cannot distort a difference
// of two calls.
double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void RedirectOrExit(const std::string& path, int flags, int target) {
  int fd = open(path.c_str(), flags, 0666);
  // The child cannot report an error itself, so it leaves with 126, which the parent reads as the
  // run's status.
  if (fd < 0 || dup2(fd, target) < 0) {
    _exit(126);
  }
  // The duplicate on `target` stays open across exec; the first descriptor is no longer needed and
  // would otherwise be inherited by the program.
  close(fd);
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void StartChild(const Command& command, char* const* argv) {
  // Done first, so that the program finds bare names among its arguments, such as vstup.txt, in
  // the folder of its case.
  if (chdir(command.folder.c_str()) != 0) {
    _exit(126);
  }
  RedirectOrExit(command.standardInput, O_RDONLY, STDIN_FILENO);
  RedirectOrExit(command.standardOutput, O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
  execvp(argv[0], argv);
  // Reached only when execvp has failed, for instance because the program does not exist; 127 is
  // the shell's status for that.
  _exit(127);
}

// A plain fork, not a spawn sharing this process's memory: the peak memory
// of the child would otherwise include this process.
Measurement RunOnce(const Command& command) {
  // Built before the fork, because allocating memory is not allowed between fork and exec. The
  // pointers refer to the strings of `command`, which must stay unchanged until the child has
  // started.
  std::vector<char*> argv;
  for (const std::string& argument : command.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  // execvp finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);
  // Taken before the fork, so the time covers fork, exec, the run itself and the wait for its end.
  double start = Now();
  pid_t child = fork();
  if (child < 0) {
    Fail("fork failed");
  }
  if (child == 0) {
    StartChild(command, argv.data());
  }
  int status = 0;
  rusage usage{};
  // wait4 rather than waitpid, because it also gives the resource usage of this one child;
  // getrusage would give the largest peak among all children so far.
  if (wait4(child, &status, 0, &usage) != child) {
    Fail("wait4 failed");
  }
  double seconds = Now() - start;
  // A child killed by signal 11 gives 128 + 11 = 139, so a crash is never mistaken for the success
  // status 0.
  int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return {seconds, usage.ru_maxrss, exitStatus};
}

std::uint64_t FileSize(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    Fail("no file " + path);
  }
  return static_cast<std::uint64_t>(status.st_size);
}

// Gives an empty string when the file cannot be opened, which suits its use in an error message.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushed here because the destructor would drop a write error without a word.
  if (!file.flush()) {
    Fail("cannot write " + path);
  }
}

std::string KindName(InputKind kind) { return kind == InputKind::Text ? "text" : "morse"; }

std::string ModeName(InputKind kind) {
  return kind == InputKind::Text ? "text to notes" : "Morse to text";
}

// Whole MiB only: the division drops any remainder.
std::string SizeName(std::uint64_t bytes) { return std::to_string(bytes / MiB) + " MiB"; }

void WriteInput(const Case& benchCase) {
  std::string path = benchCase.folder + "/vstup.txt";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    Fail("cannot create " + path);
  }
  bool written = WriteBenchInput(benchCase.kind, benchCase.size.bytes, Seed, file);
  // fclose stands first in the condition so that the file is closed even after a failed write; it
  // can also report an error of its own when it writes the last buffered bytes.
  if (std::fclose(file) != 0 || !written) {
    Fail("cannot write " + path);
  }
}

// Runs a command once to check it and to learn the size of what it writes.
std::uint64_t TryRun(const std::string& name, const Command& command) {
  Measurement measurement = RunOnce(command);
  if (measurement.status != 0) {
    Fail(name + " in " + command.folder + " ended with status " +
         std::to_string(measurement.status) +
         ", console: " + ReadWholeFile(command.standardOutput));
  }
  std::uint64_t bytes = 0;
  // The names are relative to the command's folder. A file that is missing ends the benchmark, so
  // this also checks that the run wrote each of its outputs.
  for (const std::string& file : command.outputFiles) {
    bytes += FileSize(command.folder + "/" + file);
  }
  return bytes;
}

void AddRow(Case& benchCase, const std::string& name, Command command) {
  Row row{name, std::move(command), {}, 0, 0, std::nullopt};
  // Runs the command now, before any timing, so that the caller can read this row's outputBytes
  // when it builds the next one. The trial run's time is not recorded.
  row.outputBytes = TryRun(name, row.command);
  benchCase.rows.push_back(std::move(row));
}

// Text to notes without the question, with every output on, each to a file
// of the case's folder.
// The files of the run with every output, which it commits together.
constexpr std::size_t EveryOutputFiles = 6;

// The file names in the arguments and in outputFiles must agree, and their number must equal
// EveryOutputFiles, or the block floor would share its bytes among a different number of files.
Command EveryOutputCommand(const Options& options, const std::string& folder) {
  return {{options.program, "--to-notes", "-i", "vstup.txt", "-o", "vystup.rtf", "--midi=noty.mid",
           "--musicxml=noty.musicxml", "--svg=noty.svg", "--pdf=noty.pdf", "--morse=klic.txt"},
          folder,
          "/dev/null",
          folder + "/all-outputs-console.txt",
          {"vystup.rtf", "noty.mid", "noty.musicxml", "noty.svg", "noty.pdf", "klic.txt"}};
}

Case PrepareCase(const Options& options, InputKind kind, InputSize size) {
  std::string folderName = KindName(kind) + "-" + std::to_string(size.bytes / MiB) + "MiB";
  Case benchCase{kind, size, options.folder + "/" + folderName, {}};
  // An existing folder is an error too, so the files of an earlier benchmark are never mixed with
  // new ones.
  if (mkdir(benchCase.folder.c_str(), 0777) != 0) {
    Fail("cannot create " + benchCase.folder);
  }
  WriteInput(benchCase);
  std::string answer = benchCase.folder + "/answer.txt";
  // The program row runs without options and takes this line on its standard input; the two kinds
  // need different answers.
  WriteWholeFile(answer, kind == InputKind::Text ? "DO M\n" : "Z M\n");
  const std::string& folder = benchCase.folder;
  std::string input = folder + "/vstup.txt";
  AddRow(benchCase, "morsenotes",
         {{options.program}, folder, answer, folder + "/console.txt", {"vystup.rtf"}});
  // The floor must write as many bytes as the program did, which is known only since AddRow ran
  // the program above.
  std::string outputBytes = std::to_string(benchCase.rows[ProgramRow].outputBytes);
  AddRow(benchCase, "floor",
         {{options.floor, input, folder + "/floor.out", outputBytes},
          folder,
          "/dev/null",
          "/dev/null",
          {"floor.out"}});
  if (kind == InputKind::Text) {
    // Only text has a peer row, which reads the input on standard input and whose console file is
    // its output.
    AddRow(benchCase, "peer",
           {{options.peer, "-s"}, folder, input, folder + "/peer.txt", {"peer.txt"}});
  }
  if (kind == InputKind::Text && size.bytes == EveryOutputSize) {
    AddRow(benchCase, "all outputs", EveryOutputCommand(options, folder));
    std::string allBytes = std::to_string(benchCase.rows.back().outputBytes);
    // The floor program with its two optional arguments: blocks of 65536 bytes and six files. It
    // names the first file as given and the others with ".2" to ".6", as listed below.
    AddRow(benchCase, "block floor",
           {{options.floor, input, folder + "/block-floor.out", allBytes,
             std::to_string(OutputBlockSize), std::to_string(EveryOutputFiles)},
            folder,
            "/dev/null",
            "/dev/null",
            {"block-floor.out", "block-floor.out.2", "block-floor.out.3", "block-floor.out.4",
             "block-floor.out.5", "block-floor.out.6"}});
    // The last two rows are "all outputs" and its block floor. Both are measured against the block
    // floor instead of the default row, so the block floor's own ratios come out as 1.00.
    benchCase.rows[benchCase.rows.size() - 2].floor = benchCase.rows.size() - 1;
    benchCase.rows.back().floor = benchCase.rows.size() - 1;
  }
  return benchCase;
}

// Every repetition runs each row once, so that a slower stretch of the
// machine falls on all rows alike.
void MeasureAll(std::vector<Case>& cases) {
  int rounds = 0;
  for (const InputSize& size : InputSizes) {
    // The largest count over all sizes. With 15 and 7, the rounds go to 15 and the 64 MiB cases
    // sit out from the eighth on.
    rounds = std::max(rounds, size.repetitions);
  }
  for (int round = 0; round < rounds; ++round) {
    std::fprintf(stderr, "round %d of %d\n", round + 1, rounds);
    for (Case& benchCase : cases) {
      if (round >= benchCase.size.repetitions) {
        continue;
      }
      for (Row& row : benchCase.rows) {
        Measurement measurement = RunOnce(row.command);
        if (measurement.status != 0) {
          Fail(row.name + " failed in " + benchCase.folder);
        }
        row.seconds.push_back(measurement.seconds);
        // The peak is the worst of all runs, while the times are all kept for the minimum and the
        // median.
        row.peakKiB = std::max(row.peakKiB, measurement.peakKiB);
      }
    }
  }
}

std::optional<std::uint64_t> TotalInstructions(const std::string& profile) {
  std::ifstream file(profile);
  std::string line;
  // The whole file is searched for "totals:" before "summary:" is tried, so the second key counts
  // only when the first is absent. An unreadable profile gives no value and later prints as "-".
  for (std::string_view key : {"totals:", "summary:"}) {
    // A search that reached the end leaves the stream failed, and seekg would do nothing until
    // that is cleared.
    file.clear();
    file.seekg(0);
    while (std::getline(file, line)) {
      if (line.starts_with(key)) {
        // strtoull skips the blanks after the key and stops after the first number.
        return std::strtoull(line.c_str() + key.size(), nullptr, 10);
      }
    }
  }
  return std::nullopt;
}

// The row's name in the name of its profile, a blank as "-".
std::string ProfileName(std::string name) {
  std::replace(name.begin(), name.end(), ' ', '-');
  return name;
}

void Profile(const Options& options, Case& benchCase) {
  for (Row& row : benchCase.rows) {
    // The name holds the kind and the row but not the size, so profiling a second size would
    // overwrite the profiles of the first.
    std::string profile = options.callgrindFolder + "/callgrind." + KindName(benchCase.kind) + "." +
                          ProfileName(row.name) + ".out";
    // A copy, so that the row's own command stays free of the valgrind prefix. The prefix goes in
    // front, which makes valgrind the program that execvp looks up in PATH.
    Command command = row.command;
    std::vector<std::string> prefix{"valgrind", "--tool=callgrind", "--quiet",
                                    "--callgrind-out-file=" + profile};
    command.arguments.insert(command.arguments.begin(), prefix.begin(), prefix.end());
    std::fprintf(stderr, "callgrind: %s, %s\n", ModeName(benchCase.kind).c_str(), row.name.c_str());
    if (RunOnce(command).status != 0) {
      Fail("callgrind of " + row.name + " failed in " + benchCase.folder);
    }
    row.instructions = TotalInstructions(profile);
  }
}

// Needs at least one value; PrintCase meets this because MeasureAll has timed each row by then.
double Minimum(std::vector<double> values) {
  return *std::min_element(values.begin(), values.end());
}

// Takes a copy because it sorts. Of 15 values it gives the one at index 7; of 4 it gives the mean
// of those at 1 and 2. An empty vector is not allowed.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The column widths must match those of the format in PrintCase.
void PrintHeader() {
  std::printf("%-14s %-7s %-11s %4s %9s %9s %9s %9s %10s %9s %9s %10s\n", "mode", "input", "row",
              "runs", "min s", "median s", "min/floor", "med/floor", "instr/byte", "instr/out",
              "peak KiB", "output MiB");
}

std::string InstructionsPerByte(const Row& row, std::uint64_t bytes) {
  // No profile, or no bytes to divide by, shows as "-". Otherwise 52428800 instructions over
  // 1048576 bytes print as 50.0.
  if (!row.instructions || bytes == 0) {
    return "-";
  }
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.1f",
                static_cast<double>(*row.instructions) / static_cast<double>(bytes));
  return text.data();
}

void PrintCase(const Case& benchCase) {
  bool first = true;
  for (const Row& row : benchCase.rows) {
    const Row& floorRow = benchCase.rows[row.floor];
    double floorMinimum = Minimum(floorRow.seconds);
    double floorMedian = Median(floorRow.seconds);
    std::string mode = first ? ModeName(benchCase.kind) : "";
    std::string input = first ? SizeName(benchCase.size.bytes) : "";
    // Mode and input size stand only on the first line of a case; its other rows leave those
    // columns blank.
    first = false;
    double minimum = Minimum(row.seconds);
    double median = Median(row.seconds);
    std::printf("%-14s %-7s %-11s %4zu %9.4f %9.4f %9.2f %9.2f %10s %9s %9ld %10.2f\n",
                mode.c_str(), input.c_str(), row.name.c_str(), row.seconds.size(), minimum, median,
                minimum / floorMinimum, median / floorMedian,
                InstructionsPerByte(row, benchCase.size.bytes).c_str(),
                InstructionsPerByte(row, row.outputBytes).c_str(), row.peakKiB,
                static_cast<double>(row.outputBytes) / static_cast<double>(MiB));
  }
}

// A forked child starts with a copy of this process's own pages, and its
// ru_maxrss is never below them: a peak is the child's own only above this.
long CopiedAtForkKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The number starts after the 8 characters of the key and is in KiB. If the line is not found,
    // the note reports 0.
    if (line.starts_with("RssAnon:")) {
      return std::strtol(line.c_str() + 8, nullptr, 10);
    }
  }
  return 0;
}

void PrintNotes() {
  std::printf(
      "\nfloor: only the 128-byte reads of the input and writes of an output of the "
      "size that morsenotes wrote\n"
      "peer: bsdgames' /usr/games/morse -s on the same text, standard output to a file\n"
      "all outputs: morsenotes --to-notes with --midi, --musicxml, --svg, --pdf and "
      "--morse, each to a file; its output is all its files, and its floor the block "
      "floor\n"
      "block floor: the floor of the same reads and of writes of the size of all the "
      "outputs in blocks of 64 KiB, as every output but the RTF document is written, into six "
      "temporaries that are flushed and renamed into place, as the run commits them\n"
      "min/floor, med/floor: the minimum and median wall time over the floor's, on the "
      "same input\n"
      "instr/byte: user-space instructions of the whole process per input byte, counted by "
      "callgrind on the 1 MiB input\n"
      "instr/out: the same per byte of output\n"
      "peak KiB: the largest ru_maxrss over the runs (a child of this benchmark starts "
      "with %ld KiB copied from it)\n",
      CopiedAtForkKiB());
}

std::optional<Options> ParseOptions(std::span<const std::string_view> arguments) {
  std::map<std::string_view, std::string> values;
  for (std::size_t k = 0; k + 1 < arguments.size(); k += 2) {
    // Arguments are taken in pairs of name and value, and a name given twice keeps its last value.
    values[arguments[k]] = arguments[k + 1];
  }
  // Looking up a missing name adds it with an empty value. After these five lookups the map holds
  // more than five entries exactly when an unknown name was given, and the check below relies on
  // that.
  Options options{values["--program"], values["--floor"], values["--peer"], values["--folder"],
                  values["--callgrind-folder"]};
  bool complete = arguments.size() == 10 && values.size() == 5 && !options.program.empty() &&
                  !options.floor.empty() && !options.peer.empty() && !options.folder.empty() &&
                  !options.callgrindFolder.empty();
  return complete ? std::optional<Options>(options) : std::nullopt;
}

int Run(std::span<const std::string_view> arguments) {
  std::optional<Options> options = ParseOptions(arguments);
  if (!options) {
    std::fputs("usage: bench_table --program P --floor F --peer M --folder D "
               "--callgrind-folder C\n",
               stderr);
    return 2;
  }
  // All cases are prepared before any is timed, since MeasureAll goes through all of them in each
  // round. Progress goes to standard error, so standard output holds only the table and its notes.
  std::vector<Case> cases;
  for (InputKind kind : {InputKind::Text, InputKind::Morse}) {
    for (const InputSize& size : InputSizes) {
      std::fprintf(stderr, "preparing %s, %s\n", ModeName(kind).c_str(),
                   SizeName(size.bytes).c_str());
      cases.push_back(PrepareCase(*options, kind, size));
    }
  }
  MeasureAll(cases);
  for (Case& benchCase : cases) {
    if (benchCase.size.bytes == ProfiledSize) {
      Profile(*options, benchCase);
    }
  }
  PrintHeader();
  for (const Case& benchCase : cases) {
    PrintCase(benchCase);
  }
  PrintNotes();
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return Run(arguments);
}
