#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <vector>

namespace {

// The status a child ends with when it could not become the program.
constexpr int CannotStartStatus = 127;

[[noreturn]] void ThrowSystemError(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Between fork and exec only calls that are safe there.
[[noreturn]] void BecomeProgram(char* const* argv, const std::filesystem::path& folder,
                                ChildStreams streams, StartOptions options) {
  if (options.gate != nullptr) {
    options.gate->Pass();
  }
  // An ignored signal stays ignored across exec: the program starts with the
  // default, as from a shell, whatever the test ignores itself.
  signal(SIGPIPE, SIG_DFL);
  if (chdir(folder.c_str()) != 0 || dup2(streams.input, STDIN_FILENO) < 0 ||
      dup2(streams.output, STDOUT_FILENO) < 0 || dup2(streams.errors, STDERR_FILENO) < 0) {
    _exit(CannotStartStatus);
  }
  if (options.traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
    _exit(CannotStartStatus);
  }
  execv(argv[0], argv);
  _exit(CannotStartStatus);
}

} // namespace

StartGate::StartGate() {
  std::array<int, 2> ends{};
  if (pipe2(ends.data(), O_CLOEXEC) != 0) {
    ThrowSystemError("pipe2");
  }
  waitingEnd_ = ends[0];
  openingEnd_ = ends[1];
}

StartGate::~StartGate() {
  Open();
  close(waitingEnd_);
}

// The pipe ends when the last copy of its writing end closes: each child
// closes its own copy, the gate the original.
void StartGate::Open() {
  if (openingEnd_ >= 0) {
    close(openingEnd_);
    openingEnd_ = -1;
  }
}

void StartGate::Pass() const {
  close(openingEnd_);
  char byte = 0;
  ssize_t got = 0;
  do {
    got = read(waitingEnd_, &byte, 1);
  } while (got > 0 || (got < 0 && errno == EINTR));
}

pid_t StartProgram(const std::string& program, const std::filesystem::path& folder,
                   ChildStreams streams, StartOptions options) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : options.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child < 0) {
    ThrowSystemError("fork");
  }
  if (child == 0) {
    BecomeProgram(argv.data(), folder, streams, options);
  }
  return child;
}

ChildEnd WaitForChild(pid_t child) {
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      ThrowSystemError("wait4");
    }
  }
  return {status, usage.ru_maxrss};
}

long InheritedPeakKib() {
  pid_t child = fork();
  if (child < 0) {
    ThrowSystemError("fork");
  }
  if (child == 0) {
    _exit(0);
  }
  return WaitForChild(child).peakMemoryKib;
}

std::string DescribeEnd(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) {
    return "killed by signal " + std::to_string(WTERMSIG(waitStatus));
  }
  return "status " + std::to_string(WEXITSTATUS(waitStatus));
}

bool EndedWithStatus(int waitStatus, int status) {
  return WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == status;
}

int PipeHolding(std::string_view bytes) {
  std::array<int, 2> ends{};
  if (pipe2(ends.data(), O_CLOEXEC) != 0) {
    ThrowSystemError("pipe2");
  }
  // A console answer is far below the pipe's capacity, so this never waits.
  if (write(ends[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    ThrowSystemError("write to pipe");
  }
  close(ends[1]);
  return ends[0];
}

int CreateCollector(const std::filesystem::path& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    ThrowSystemError("open collector");
  }
  return fd;
}
