#pragma once

#include "channels/text_channel.h"

// Raises the pending error as a failure. Out of line, and declared as if it
// returned, so that every check keeps a call of its own that the compiler
// neither merges with another nor turns into a jump: the return address of
// that call is the place of the check, which the report shows.
[[gnu::noinline]] void RaisePendingIoError(IoStatus& io);

// Run after every operation on `channel`: a pending error of the run's
// channels ends the run with the failure report. Always inlined, for the
// same reason: an out-of-line check would be one place for all.
[[gnu::always_inline]] inline void CheckIo(IoStatus& io) {
  if (io.PendingIoError != 0) [[unlikely]] {
    RaisePendingIoError(io);
  }
}

[[gnu::always_inline]] inline void CheckIo(const TextChannel& channel) { CheckIo(*channel.io); }
