#pragma once

// Runs the program as a child process in a folder of the test's choosing,
// with standard streams that the test prepares.

#include <sys/types.h>

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

struct ChildStreams {
  int input;
  int output;
  int errors;
};

struct ChildEnd {
  int waitStatus;
  // ru_maxrss of the child alone, in KiB.
  long peakMemoryKib;
};

// Holds the children started behind it until it opens, so that many can
// start the program at once.
class StartGate {
public:
  StartGate();
  ~StartGate();
  StartGate(const StartGate&) = delete;
  StartGate& operator=(const StartGate&) = delete;

  void Open();
  // In a child: returns once the gate is open.
  void Pass() const;

private:
  int waitingEnd_;
  int openingEnd_;
};

struct StartOptions {
  const StartGate* gate = nullptr;
  // The child asks to be traced by this process before it starts the
  // program, and so stops as the program starts.
  bool traced = false;
  // The program's arguments after its name.
  std::span<const std::string> arguments = {};
};

pid_t StartProgram(const std::string& program, const std::filesystem::path& folder,
                   ChildStreams streams, StartOptions options = {});

ChildEnd WaitForChild(pid_t child);

// What a child of this process holds from the fork alone: the peak memory of
// a child that ends at once. A child's figure at or below it shows only this
// process.
long InheritedPeakKib();

// "status N" or "killed by signal N".
std::string DescribeEnd(int waitStatus);

bool EndedWithStatus(int waitStatus, int status);

// The read end of a pipe that holds `bytes` and then ends.
int PipeHolding(std::string_view bytes);

// A file descriptor for a new file, to collect what a child writes.
int CreateCollector(const std::filesystem::path& path);
