#pragma once

// A run of the program traced with ptrace until it enters a chosen system
// call, and held there, before that call has done anything or right after
// it has returned, until the test lets it go on. So a test can put the steps
// of two runs, or a run and a signal, in any order it likes without waiting
// for time to pass.

#include "child_process.h"

#include <sys/ptrace.h>

#include <optional>

// Whether this process may trace its children here.
bool CanTraceChildren();

using SystemCallTest = bool (*)(const __ptrace_syscall_info& call);

// The removal of a file by name.
bool IsRemoval(const __ptrace_syscall_info& call);

// An exclusive flock.
bool IsExclusiveLock(const __ptrace_syscall_info& call);

// The truncation of an open file.
bool IsTruncation(const __ptrace_syscall_info& call);

enum class HoldMoment { BeforeTheCall, AfterTheCall };

class HeldRun {
public:
  HeldRun(const std::string& program, const std::filesystem::path& folder, ChildStreams streams,
          SystemCallTest holdAt, HoldMoment moment = HoldMoment::BeforeTheCall);
  ~HeldRun();
  HeldRun(const HeldRun&) = delete;
  HeldRun& operator=(const HeldRun&) = delete;

  // False when the run ended before that call.
  bool Held() const { return !end_.has_value(); }
  // Sends a signal to the held run; it meets the signal once it goes on.
  void Send(int signalNumber) const;
  // Lets the run go on untraced, and waits for its end.
  ChildEnd Finish();

private:
  pid_t child_;
  std::optional<ChildEnd> end_;
};
