// The Linux side of taking back an unfinished output: POSIX calls only, and
// in the signal handler only those that are safe there.

#include "platform/take_back_linux.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>

namespace platform::linux_side {

namespace {

constexpr std::array<int, 3> InterruptingSignals{SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t rememberedFd = -1;
std::array<char, PATH_MAX> rememberedName{};

sigset_t InterruptingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signalNumber : InterruptingSignals) {
    sigaddset(&set, signalNumber);
  }
  return set;
}

void TakeBackAndEnd(int signalNumber) {
  int savedErrno = errno;
  if (rememberedFd >= 0) {
    TakeBack(rememberedFd, rememberedName.data());
  }
  signal(signalNumber, SIG_DFL);
  // Delivered as soon as this handler returns, with the default action.
  raise(signalNumber);
  errno = savedErrno;
}

bool StartedIgnoring(int signalNumber) {
  struct sigaction current {};
  return sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

} // namespace

void InstallInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = TakeBackAndEnd;
  action.sa_mask = InterruptingSet();
  for (int signalNumber : InterruptingSignals) {
    if (!StartedIgnoring(signalNumber)) {
      sigaction(signalNumber, &action, nullptr);
    }
  }
}

InterruptionsHeld::InterruptionsHeld() {
  sigset_t set = InterruptingSet();
  sigprocmask(SIG_BLOCK, &set, &saved_);
}

InterruptionsHeld::~InterruptionsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

void RememberForTakeBack(int fd, const char* name) {
  std::size_t length = 0;
  for (; name[length] != '\0' && length + 1 < rememberedName.size(); ++length) {
    rememberedName[length] = name[length];
  }
  rememberedName[length] = '\0';
  rememberedFd = fd;
}

void ForgetTakeBack(int fd) {
  if (rememberedFd == fd) {
    rememberedFd = -1;
  }
}

void TakeBack(int fd, const char* name) {
  struct stat held {};
  if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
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

} // namespace platform::linux_side
