// The Linux side of interruptions: the signals that end the process, held
// off and caught, and the take-back of one file, with only the calls that
// are safe in a signal handler.

#include "platform/platform.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace platform {

namespace {

// Every signal whose default action ends the process or dumps core and
// that a handler can catch, but SIGPIPE, whose write fails instead, and
// SIGXFSZ, whose write too fails instead, with EFBIG; the real-time signals
// are added to them.
constexpr std::array StandardInterruptions{
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV,
    SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,  SIGPWR,  SIGSYS,
};

void (*takeBackOnInterruption)() = nullptr;
sigset_t maskBeforeTheHold;

sigset_t InterruptingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signalNumber : StandardInterruptions) {
    sigaddset(&set, signalNumber);
  }
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) {
    sigaddset(&set, signalNumber);
  }
  return set;
}

// The signal arrives again as soon as this handler returns, with its
// default action: the status tells which signal ended the process, and a
// signal of a fault meets the fault again, so that the core dump shows it.
void TakeBackAndEnd(int signalNumber) {
  int savedErrno = errno;
  if (takeBackOnInterruption != nullptr) {
    takeBackOnInterruption();
  }
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
  errno = savedErrno;
}

bool StartedIgnoring(int signalNumber) {
  struct sigaction current {};
  return sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

} // namespace

void TakeBackOnInterruptions(void (*takeBack)()) {
  signal(SIGXFSZ, SIG_IGN);
  takeBackOnInterruption = takeBack;
  struct sigaction action {};
  action.sa_handler = TakeBackAndEnd;
  action.sa_mask = InterruptingSet();
  for (int signalNumber = 1; signalNumber <= SIGRTMAX; ++signalNumber) {
    if (sigismember(&action.sa_mask, signalNumber) == 1 && !StartedIgnoring(signalNumber)) {
      sigaction(signalNumber, &action, nullptr);
    }
  }
}

void HoldInterruptions() {
  sigset_t set = InterruptingSet();
  sigprocmask(SIG_BLOCK, &set, &maskBeforeTheHold);
}

void LetInterruptionsThrough() { sigprocmask(SIG_SETMASK, &maskBeforeTheHold, nullptr); }

void TakeBackFile(Handle handle, const char* name) {
  const int fd = static_cast<int>(handle);
  struct stat held {};
  if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
    return;
  }
  // A file that this run made but another run holds now is that run's: it
  // opened the file between the making and this run's lock.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    return;
  }
  // Emptied first: another name of the same file keeps nothing of this run.
  while (ftruncate(fd, 0) != 0 && errno == EINTR) {
  }
  struct stat named {};
  bool nameIsThisFile = lstat(name, &named) == 0 && S_ISREG(named.st_mode) &&
                        named.st_dev == held.st_dev && named.st_ino == held.st_ino;
  if (nameIsThisFile) {
    unlink(name);
  }
}

} // namespace platform
