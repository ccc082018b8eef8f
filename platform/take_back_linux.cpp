// The Linux side of taking back unfinished outputs: POSIX calls only, and
// in the signal handler only those that are safe there.

#include "platform/take_back_linux.h"

#include "platform/platform.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>

namespace platform::linux_side {

namespace {

// Every signal whose default action ends the process and that a handler
// can catch, but SIGPIPE, whose write fails instead, and SIGXFSZ, whose
// write too fails instead, with EFBIG.
constexpr std::array<int, 10> InterruptingSignals{SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGALRM,
                                                  SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};

// A place is free while its descriptor is -1; the name is written before
// the descriptor, so that a handler never reads a name half written.
struct RememberedFile {
  volatile sig_atomic_t fd = -1;
  std::array<char, PATH_MAX> name{};
};

std::array<RememberedFile, MostFilesTakenBack> remembered{};

RememberedFile* PlaceOf(int fd) {
  for (RememberedFile& place : remembered) {
    if (place.fd == fd) {
      return &place;
    }
  }
  return nullptr;
}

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
  for (const RememberedFile& place : remembered) {
    if (place.fd >= 0) {
      TakeBack(place.fd, place.name.data());
    }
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

bool RememberForTakeBack(int fd, const char* name) {
  RememberedFile* place = PlaceOf(-1);
  if (place == nullptr) {
    return false;
  }
  std::size_t length = 0;
  for (; name[length] != '\0' && length + 1 < place->name.size(); ++length) {
    place->name[length] = name[length];
  }
  place->name[length] = '\0';
  place->fd = fd;
  return true;
}

bool IsRemembered(int fd) { return fd >= 0 && PlaceOf(fd) != nullptr; }

void ForgetTakeBack(int fd) {
  if (RememberedFile* place = fd >= 0 ? PlaceOf(fd) : nullptr) {
    place->fd = -1;
  }
}

void ReplaceRemembered(int fd, int other) {
  if (RememberedFile* place = fd >= 0 ? PlaceOf(fd) : nullptr) {
    place->fd = other;
  }
}

void TakeBack(int fd, const char* name) {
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

} // namespace platform::linux_side
