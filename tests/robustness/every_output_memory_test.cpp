// One run of text to notes on 1 MiB of text with every output on, each to a
// file: the run ends well, and its peak memory stays under 8 MiB, for every
// output is written as the conversion goes.
//
// Usage: every_output_memory_test --program PATH

#include "child_process.h"
#include "console_text.h"
#include "sample_input.h"
#include "scratch_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// A fixed seed gives each run of the test the same input bytes.
constexpr std::uint64_t Seed = 1;
constexpr std::uint64_t InputBytes = 1024 * 1024;
constexpr long PeakLimitKib = 8 * 1024;

// StartOptions takes a span over this array, so it must outlive the start. The file names are
// relative and resolve in the run's folder, which the child enters before exec.
const std::array<std::string, 10> EveryOutput{"--to-notes",
                                              "-i",
                                              "vstup.txt",
                                              "-o",
                                              "vystup.rtf",
                                              "--midi=noty.mid",
                                              "--musicxml=noty.musicxml",
                                              "--svg=noty.svg",
                                              "--pdf=noty.pdf",
                                              "--morse=klic.txt"};
// These must match the file names given in EveryOutput: a name found only there would go
// unchecked.
constexpr std::array<std::string_view, 6> OutputNames{"vystup.rtf", "noty.mid", "noty.musicxml",
                                                      "noty.svg",   "noty.pdf", "klic.txt"};

// Writes one piece at a time, so that the test itself stays small: what this process holds at the
// fork counts towards the child's peak.
void WriteInput(const std::filesystem::path& path) {
  std::ofstream file(path, std::ios::binary);
  SampleInput input(SampleKind::Text, Seed, InputBytes);
  for (std::string_view piece = input.NextPiece(); !piece.empty(); piece = input.NextPiece()) {
    file.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  }
  // A failed write leaves the stream in a failed state, so this one check after the loop covers
  // each piece as well as the last flush.
  if (!file.flush()) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

// Reading /dev/null ends at once, so a program that asks a question on the console gets no answer
// and cannot hang the test.
int OpenEmptyInput() {
  int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    throw std::system_error(errno, std::generic_category(), "open /dev/null");
  }
  return fd;
}

// What is wrong with the run's end and its files; empty when nothing is.
std::vector<std::string> TroublesOf(const ChildEnd& end, const std::filesystem::path& scratch,
                                    const std::filesystem::path& folder) {
  std::vector<std::string> troubles;
  if (!EndedWithStatus(end.waitStatus, 0)) {
    troubles.push_back("the program ended with " + DescribeEnd(end.waitStatus));
  }
  for (std::string_view stream : {"console", "errors"}) {
    std::string bytes = ReadWholeFile(scratch / stream);
    if (!bytes.empty()) {
      troubles.push_back(std::string(stream) + ": \"" + Printable(bytes) + "\"");
    }
  }
  for (std::string_view name : OutputNames) {
    std::error_code error;
    // The call has to run before `error` is read. For a missing file it returns the largest value,
    // not 0, so the size alone would let that file pass.
    if (std::filesystem::file_size(folder / name, error) == 0 || error) {
      troubles.push_back("no output in " + std::string(name));
    }
  }
  return troubles;
}

int CheckPeak(const std::string& program) {
  ScratchFolder scratch;
  std::filesystem::path folder = scratch.Path() / "run";
  std::filesystem::create_directory(folder);
  WriteInput(folder / "vstup.txt");
  ChildStreams streams{OpenEmptyInput(), CreateCollector(scratch.Path() / "console"),
                       CreateCollector(scratch.Path() / "errors")};
  // Taken just before the start, so that this process is about as large here as when the program's
  // own child is forked.
  long inheritedKib = InheritedPeakKib();
  pid_t child = StartProgram(program, folder, streams, {.arguments = EveryOutput});
  // The child has its own copies of these descriptors, so the parent can drop its copies while the
  // program still runs.
  close(streams.input);
  close(streams.output);
  close(streams.errors);
  ChildEnd end = WaitForChild(child);
  std::vector<std::string> troubles = TroublesOf(end, scratch.Path(), folder);
  for (const std::string& trouble : troubles) {
    std::fprintf(stderr, "%s\n", trouble.c_str());
  }
  // Trouble ends the test before the peak is judged: a run that stopped early could show a small
  // peak that proves nothing.
  if (!troubles.empty()) {
    return 1;
  }
  std::printf("peak memory: %ld KiB; inherited from the test: %ld KiB; limit: %ld KiB\n",
              end.peakMemoryKib, inheritedKib, PeakLimitKib);
  // The child's figure includes the moment between fork and exec. If the test held 9000 KiB there,
  // a program that needs 5000 KiB would still show about 9000, so such a result counts as a
  // failure and not as a measurement.
  if (end.peakMemoryKib <= inheritedKib) {
    std::fprintf(stderr, "the peak shows only what the run inherited from the test\n");
    return 1;
  }
  if (end.peakMemoryKib >= PeakLimitKib) {
    std::fprintf(stderr, "the run with every output on takes 8 MiB or more\n");
    return 1;
  }
  return 0;
}

} // namespace

// Ends with 0 when the check passes, 1 when it fails or throws, and 2 for a wrong command line.
int main(int argc, char** argv) {
  if (argc != 3 || std::string_view(argv[1]) != "--program") {
    std::fputs("usage: every_output_memory_test --program PATH\n", stderr);
    return 2;
  }
  try {
    return CheckPeak(argv[2]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
