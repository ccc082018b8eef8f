/*
 * Starts the program under ptrace and steps it from one system call stop to the next until a
 * chosen call matches. The constructor does all the stepping and leaves the child either stopped,
 * with end_ empty, or ended, with end_ set. Finish then detaches a held child and waits for it,
 * while the destructor kills one that is still held. The predicates here are the ready-made
 * choices of call.
 */
#include "held_run.h"

#include <signal.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace {

// PTRACE_O_TRACESYSGOOD adds the 0x80 bit, which tells a system call stop from a real SIGTRAP.
constexpr int SystemCallStop = SIGTRAP | 0x80;

// The third and fourth arguments of ptrace, whose meaning each request
// chooses.
struct TraceArguments {
  void* address = nullptr;
  void* data = nullptr;
};

long Trace(__ptrace_request request, pid_t child, TraceArguments arguments = {}) {
  long result = ptrace(request, child, arguments.address, arguments.data);
  if (result == -1) {
    throw std::system_error(errno, std::generic_category(), "ptrace");
  }
  return result;
}

__ptrace_syscall_info SystemCallInfo(pid_t child) {
  __ptrace_syscall_info call{};
  // This request takes the buffer's size in the address argument and the buffer itself in the data
  // argument.
  Trace(PTRACE_GET_SYSCALL_INFO, child, {reinterpret_cast<void*>(sizeof call), &call});
  return call;
}

int WaitForStop(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      throw std::system_error(errno, std::generic_category(), "waitpid");
    }
  }
  return status;
}

} // namespace

// Tries it in a short-lived child, because a successful PTRACE_TRACEME would change the process
// that makes it.
bool CanTraceChildren() {
  pid_t child = fork();
  if (child < 0) {
    throw std::system_error(errno, std::generic_category(), "fork");
  }
  if (child == 0) {
    _exit(ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0 ? 0 : 1);
  }
  return EndedWithStatus(WaitForChild(child).waitStatus, 0);
}

// The `entry` fields are valid only at an entry stop, so the caller must check `op` first. Some
// architectures have no unlink call, only unlinkat.
bool IsRemoval(const __ptrace_syscall_info& call) {
#ifdef SYS_unlink
  if (call.entry.nr == SYS_unlink) {
    return true;
  }
#endif
  return call.entry.nr == SYS_unlinkat;
}

bool IsExclusiveLock(const __ptrace_syscall_info& call) {
  // A bit test, so that LOCK_EX combined with LOCK_NB matches too.
  return call.entry.nr == SYS_flock && (call.entry.args[1] & LOCK_EX) != 0;
}

bool IsTruncation(const __ptrace_syscall_info& call) { return call.entry.nr == SYS_ftruncate; }

HeldRun::HeldRun(const std::string& program, const std::filesystem::path& folder,
                 ChildStreams streams, SystemCallTest holdAt, HoldMoment moment)
    : child_(StartProgram(program, folder, streams, {.traced = true})) {
  // The first stop is the start of the program; signals other than the
  // stops of the tracing itself go on to the program.
  int status = WaitForStop(child_);
  // The child ended before exec succeeded, for example with status 127 after a failed chdir. No
  // peak is measured on this path, hence the 0.
  if (!WIFSTOPPED(status)) {
    end_ = ChildEnd{status, 0};
    return;
  }
  // EXITKILL makes the kernel kill the program if the test dies, so no stopped child is left
  // behind.
  Trace(PTRACE_SETOPTIONS, child_,
        {.data = reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL)});
  std::intptr_t passOn = 0;
  // The stop after a call is the next system call stop after its entry.
  bool calledAlready = false;
  for (;;) {
    Trace(PTRACE_SYSCALL, child_, {.data = reinterpret_cast<void*>(passOn)});
    status = WaitForStop(child_);
    if (!WIFSTOPPED(status)) {
      end_ = ChildEnd{status, 0};
      return;
    }
    passOn = 0;
    // A signal stop withholds the signal from the program; the next resume delivers it through
    // passOn. It also skips the check below, so a signal that arrives during the chosen call is
    // not taken for its return.
    if (WSTOPSIG(status) != SystemCallStop) {
      passOn = WSTOPSIG(status);
      continue;
    }
    if (calledAlready) {
      return;
    }
    __ptrace_syscall_info call = SystemCallInfo(child_);
    // A call stops on entry and on return, and only the entry carries its number and arguments.
    if (call.op == PTRACE_SYSCALL_INFO_ENTRY && holdAt(call)) {
      if (moment == HoldMoment::BeforeTheCall) {
        return;
      }
      calledAlready = true;
    }
  }
}

// SIGKILL ends even a stopped child, and the wait reaps it so that no zombie remains.
HeldRun::~HeldRun() {
  if (Held()) {
    kill(child_, SIGKILL);
    WaitForChild(child_);
  }
}

void HeldRun::Send(int signalNumber) const {
  if (kill(child_, signalNumber) != 0) {
    throw std::system_error(errno, std::generic_category(), "kill");
  }
}

ChildEnd HeldRun::Finish() {
  // The end is stored, so a second call returns it again without touching a process that is
  // already reaped.
  if (!end_) {
    Trace(PTRACE_DETACH, child_);
    end_ = WaitForChild(child_);
  }
  return *end_;
}
