#pragma once

// Inside the Linux side of the platform layer: taking back unfinished
// outputs, at the end of a run or when a signal interrupts it.

#include <signal.h>

namespace platform::linux_side {

// Ctrl-C, SIGTERM, SIGHUP and every other signal that would end the
// process and can be caught first take back every remembered file, then
// end the process as the signal would have. A signal that the process was
// started to ignore stays ignored.
void InstallInterruptHandlers();

// Holds back the interrupting signals for as long as it lives, so that a
// handler never sees the remembered files half changed.
class InterruptionsHeld {
public:
  InterruptionsHeld();
  ~InterruptionsHeld();
  InterruptionsHeld(const InterruptionsHeld&) = delete;
  InterruptionsHeld& operator=(const InterruptionsHeld&) = delete;

private:
  sigset_t saved_;
};

// The files that an interruption takes back, as many as one run writes.
// Called with the interruptions held. Remembering fails only when every
// place is taken.
bool RememberForTakeBack(int fd, const char* name);
bool IsRemembered(int fd);
void ForgetTakeBack(int fd);
// The file remembered as `fd` is from now on remembered as `other`.
void ReplaceRemembered(int fd, int other);

// Empties a regular file and, unless `name` is only a link to it, removes
// its name; anything else, and a file that another run holds, is left
// alone. Safe in a signal handler.
void TakeBack(int fd, const char* name);

} // namespace platform::linux_side
