#pragma once

#include "channels/text_channel.h"

// Raises the pending error as a failure. Out of line, and declared as if it
// returned, so that every check keeps a call of its own that the compiler
// neither merges with another nor turns into a jump: the return address of
// that call is the place of the check, which the report shows.
[[gnu::noinline]] void RaisePendingIoError();

// Run after every channel operation: a pending error ends the run with the
// failure report.
inline void CheckIo() {
  if (PendingIoError != 0) [[unlikely]] {
    RaisePendingIoError();
  }
}
