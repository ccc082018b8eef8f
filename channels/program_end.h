#pragma once

// How a run ends. EndProgram unwinds to RunUntilEnd, which shows the report
// of a failure, runs the end steps and hands back the exit status.

#include <cstdint>

inline constexpr std::int32_t FailureStatus = 1;

class ProgramEnd {
public:
  explicit ProgramEnd(std::int32_t status) : status_(status) {}
  std::int32_t Status() const { return status_; }

private:
  std::int32_t status_;
};

[[noreturn]] void EndProgram(std::int32_t status);

// Runs `body` until it ends the program or fails, then `cleanUp`, then
// writes out what the console still holds. Returns the exit status.
std::int32_t RunUntilEnd(void (*body)(), void (*cleanUp)());
