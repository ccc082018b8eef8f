#pragma once

// How a run ends. EndProgram unwinds to RunUntilEnd, which tells a failure,
// runs the end steps and hands back the exit status.

#include "channels/failures.h"
#include "channels/text_channel.h"

#include <cstdint>
#include <new>

inline constexpr std::int32_t FailureStatus = 1;

class ProgramEnd {
public:
  explicit ProgramEnd(std::int32_t status) : status_(status) {}
  std::int32_t Status() const { return status_; }

private:
  std::int32_t status_;
};

[[noreturn]] void EndProgram(std::int32_t status);

// The place in the program where running out of memory reached the top:
// memory runs out deep inside the standard library.
[[gnu::noinline]] std::uint32_t PlaceOfThisCall();

// Runs `body` until it ends the program or fails, then `cleanUp`, then
// writes out what the console still holds. Returns the exit status. A
// failure is told by `tell`, given the failure.
template <typename Body, typename CleanUp, typename Tell>
std::int32_t RunUntilEnd(Console& console, Body&& body, CleanUp&& cleanUp, Tell&& tell) {
  std::int32_t status = 0;
  try {
    body();
  } catch (const ProgramEnd& end) {
    status = end.Status();
  } catch (const Exception& failure) {
    tell(failure);
    status = FailureStatus;
  } catch (const std::bad_alloc&) {
    tell(EOutOfMemory(PlaceOfThisCall()));
    status = FailureStatus;
  }
  cleanUp();
  // Nothing checks these any more: a failure here changes no status.
  CloseChannel(console.ConsoleInput);
  CloseChannel(console.ConsoleOutput);
  return status;
}
