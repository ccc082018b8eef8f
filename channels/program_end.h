#pragma once

// How a run ends. EndProgram unwinds to RunUntilEnd, which tells a failure,
// runs the end steps and hands back the exit status.

#include <cstdint>

class Exception;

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
// writes out what the console still holds. Returns the exit status. A
// failure is told by `tell`, or by the failure report.
std::int32_t RunUntilEnd(void (*body)(), void (*cleanUp)(), void (*tell)(const Exception&));
std::int32_t RunUntilEnd(void (*body)(), void (*cleanUp)());
