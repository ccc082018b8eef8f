// The Linux side of the platform layer: POSIX calls, plus the Linux and
// glibc services that POSIX lacks (flock, /proc/self/exe, dladdr).

#include "platform/platform.h"

#include "platform/take_back_linux.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

namespace {

// What each errno that the program tells apart means: the Windows number
// that the dialogue's report shows, and the cause of the failure line.
struct ErrnoMeaning {
  int errnoValue;
  ErrorNumber shown;
  FailureKind kind;
};

constexpr std::array<ErrnoMeaning, 16> ErrnoMeanings{{
    {ENOENT, FileNotFound, FailureKind::NoSuchFile},
    {ENOTDIR, PathNotFound, FailureKind::NotAFolder},
    {EMFILE, TooManyOpenFiles, FailureKind::TooManyFilesOpen},
    {ENFILE, TooManyOpenFiles, FailureKind::TooManyFilesOpen},
    {EACCES, AccessDenied, FailureKind::PermissionDenied},
    {EPERM, AccessDenied, FailureKind::PermissionDenied},
    {EROFS, AccessDenied, FailureKind::ReadOnlyFileSystem},
    {EISDIR, AccessDenied, FailureKind::IsAFolder},
    {EBADF, InvalidHandle, FailureKind::StreamClosed},
    {ENOSPC, DiskFull, FailureKind::NoSpace},
    {EDQUOT, DiskFull, FailureKind::NoSpace},
    {ENAMETOOLONG, 206, FailureKind::InvalidName},
    {EILSEQ, GeneralFailure, FailureKind::InvalidName},
    {EFBIG, 223, FailureKind::FileTooLarge},
    {EPIPE, PipeClosed, FailureKind::ReaderGone},
    {EIO, 1117, FailureKind::InputOutput},
}};

const ErrnoMeaning* MeaningOf(int errnoValue) {
  for (const ErrnoMeaning& meaning : ErrnoMeanings) {
    if (meaning.errnoValue == errnoValue) {
      return &meaning;
    }
  }
  return nullptr;
}

// A failure told by errno keeps it above the number shown, which is below
// 2^16; errno values are far below 2^12.
constexpr unsigned ErrnoShift = 16;
constexpr int LargestKeptErrno = 0xFFF;

ErrorNumber FromErrno(int errnoValue) {
  const ErrnoMeaning* meaning = MeaningOf(errnoValue);
  ErrorNumber shown = meaning != nullptr ? meaning->shown : GeneralFailure;
  if (errnoValue <= 0 || errnoValue > LargestKeptErrno) {
    return shown;
  }
  return static_cast<ErrorNumber>((static_cast<unsigned>(errnoValue) << ErrnoShift) |
                                  static_cast<unsigned>(shown));
}

std::array<bool, 3> standardStreamClosed{};

bool IsClosedDescriptor(int fd) { return fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

void OccupyWithNullDevice(int fd) {
  int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  if (opened >= 0 && opened != fd) {
    dup2(opened, fd);
    close(opened);
  }
}

template <typename Call> auto RetryOnInterrupt(Call call) {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR) {
      return result;
    }
  }
}

ErrorNumber CloseAfterFailure(int fd, ErrorNumber number) {
  close(fd);
  return number;
}

// A lock held by another run is the sharing violation of a file opened
// without write sharing. Beside the flock that other runs take, an
// open-file-description lock over the whole file sees the POSIX record
// locks of other programs; a system without those takes the flock alone.
ErrorNumber LockWithoutWaiting(int fd, int operation) {
  if (RetryOnInterrupt([&] { return flock(fd, operation | LOCK_NB); }) != 0) {
    return errno == EWOULDBLOCK ? SharingViolation : FromErrno(errno);
  }
  struct flock record {};
  record.l_type = operation == LOCK_EX ? F_WRLCK : F_RDLCK;
  record.l_whence = SEEK_SET;
  if (RetryOnInterrupt([&] { return fcntl(fd, F_OFD_SETLK, &record); }) == 0 || errno == EINVAL) {
    return 0;
  }
  int failure = errno;
  flock(fd, LOCK_UN);
  return failure == EAGAIN || failure == EACCES ? SharingViolation : FromErrno(failure);
}

} // namespace

ErrorNumber ShownNumber(ErrorNumber failure) {
  return static_cast<ErrorNumber>(static_cast<unsigned>(failure) & ((1U << ErrnoShift) - 1U));
}

FailureCause CauseOf(ErrorNumber failure) {
  const auto errnoValue = static_cast<int>(static_cast<unsigned>(failure) >> ErrnoShift);
  if (errnoValue == 0) {
    return CauseOfShownNumber(failure);
  }
  const ErrnoMeaning* meaning = MeaningOf(errnoValue);
  return {meaning != nullptr ? meaning->kind : FailureKind::Other, errnoValue};
}

namespace {

int OpenForWriting(const char* name, int flags) {
  return RetryOnInterrupt(
      [&] { return open(name, O_WRONLY | O_CLOEXEC | O_NOCTTY | flags, 0666); });
}

// No O_TRUNC: a file is emptied only once this run holds it, so that a file
// held by another run, or one that is also the input, stays whole. A new
// file is made only where the name is free: a link to nothing would make the
// run create a file outside its folder.
ErrorNumber OpenOrCreateForWriting(const char* name, int& fd, bool& created) {
  created = false;
  fd = OpenForWriting(name, 0);
  if (fd >= 0 || errno != ENOENT) {
    return fd >= 0 ? 0 : FromErrno(errno);
  }
  {
    // A file made here is taken back from the moment it exists.
    linux_side::InterruptionsHeld held;
    fd = OpenForWriting(name, O_CREAT | O_EXCL);
    if (fd >= 0 && !linux_side::RememberForTakeBack(fd, name)) {
      unlink(name);
      close(fd);
      return TooManyOpenFiles;
    }
  }
  if (fd >= 0 || errno != EEXIST) {
    created = fd >= 0;
    return fd >= 0 ? 0 : FromErrno(errno);
  }
  // The name exists but leads nowhere, unless another run made the file
  // just now.
  fd = OpenForWriting(name, 0);
  if (fd >= 0) {
    return 0;
  }
  return errno == ENOENT ? AccessDenied : FromErrno(errno);
}

bool IsRegularFile(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

void PrepareProcess() {
  static bool prepared = false;
  if (prepared) {
    return;
  }
  prepared = true;
  signal(SIGPIPE, SIG_IGN);
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (IsClosedDescriptor(fd)) {
      standardStreamClosed[static_cast<std::size_t>(fd)] = true;
      OccupyWithNullDevice(fd);
    }
  }
}

void TakeBackOnSignals() {
  signal(SIGXFSZ, SIG_IGN);
  linux_side::InstallInterruptHandlers();
}

std::vector<std::string> ArgumentsInUtf8(int argc, char** argv) { return {argv, argv + argc}; }

void WriteStandardError(std::string_view text) {
  while (!text.empty()) {
    ssize_t written =
        RetryOnInterrupt([&] { return write(STDERR_FILENO, text.data(), text.size()); });
    if (written <= 0) {
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

ErrorNumber OpenFileForReading(const char* name, Handle& handle) {
  int fd = RetryOnInterrupt([&] { return open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY); });
  if (fd < 0) {
    return FromErrno(errno);
  }
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    return CloseAfterFailure(fd, FromErrno(errno));
  }
  if (S_ISDIR(status.st_mode)) {
    return CloseAfterFailure(fd, FromErrno(EISDIR));
  }
  if (S_ISREG(status.st_mode)) {
    if (ErrorNumber refused = LockWithoutWaiting(fd, LOCK_SH)) {
      return CloseAfterFailure(fd, refused);
    }
  }
  handle = fd;
  return 0;
}

namespace {

// Closes a file that could not be held; one that this run made goes again.
ErrorNumber DiscardAfterFailure(int fd, const char* name, ErrorNumber number) {
  DiscardFile(fd, name);
  return number;
}

// Opens and holds the file; `regular` tells whether it is one to empty,
// `created` whether this call made it, which is then remembered for
// take-back.
ErrorNumber HoldFile(const char* name, int& fd, bool& regular, bool& created) {
  if (ErrorNumber failure = OpenOrCreateForWriting(name, fd, created)) {
    return failure;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    return DiscardAfterFailure(fd, name, FromErrno(errno));
  }
  // Devices and pipes are shared by nature, and are never emptied.
  regular = S_ISREG(status.st_mode);
  if (!regular) {
    return 0;
  }
  if (ErrorNumber refused = LockWithoutWaiting(fd, LOCK_EX)) {
    return DiscardAfterFailure(fd, name, refused);
  }
  // Another run removed the file between this open and this lock: the name
  // now belongs to a new file, and this one is as good as still held.
  if (fstat(fd, &status) != 0) {
    return DiscardAfterFailure(fd, name, FromErrno(errno));
  }
  if (status.st_nlink == 0) {
    return DiscardAfterFailure(fd, name, SharingViolation);
  }
  return 0;
}

// From the moment the old content is lost, an interruption takes the file
// back.
ErrorNumber EmptyRegularFile(int fd, const char* name) {
  linux_side::InterruptionsHeld held;
  bool rememberedBefore = linux_side::IsRemembered(fd);
  if (!rememberedBefore && !linux_side::RememberForTakeBack(fd, name)) {
    return TooManyOpenFiles;
  }
  if (RetryOnInterrupt([&] { return ftruncate(fd, 0); }) != 0) {
    if (!rememberedBefore) {
      linux_side::ForgetTakeBack(fd);
    }
    return FromErrno(errno);
  }
  return 0;
}

} // namespace

ErrorNumber HoldFileForWriting(const char* name, Handle& handle) {
  int fd = -1;
  bool regular = false;
  bool created = false;
  if (ErrorNumber failure = HoldFile(name, fd, regular, created)) {
    return failure;
  }
  handle = fd;
  return 0;
}

ErrorNumber EmptyHeldFile(Handle handle, const char* name) {
  int fd = static_cast<int>(handle);
  return IsRegularFile(fd) ? EmptyRegularFile(fd, name) : 0;
}

ErrorNumber CreateFileForWriting(const char* name, Handle& handle) {
  int fd = -1;
  bool regular = false;
  bool created = false;
  if (ErrorNumber failure = HoldFile(name, fd, regular, created)) {
    return failure;
  }
  if (regular) {
    if (ErrorNumber failure = EmptyRegularFile(fd, name)) {
      DiscardFile(fd, name);
      return failure;
    }
  }
  handle = fd;
  return 0;
}

bool NamesOtherThanRegularFile(const char* name) {
  struct stat status {};
  return stat(name, &status) == 0 && !S_ISREG(status.st_mode);
}

bool SameFile(Handle first, Handle second) {
  struct stat a {};
  struct stat b {};
  return fstat(static_cast<int>(first), &a) == 0 && fstat(static_cast<int>(second), &b) == 0 &&
         !S_ISCHR(a.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool NamesFileOf(const char* name, Handle handle) {
  struct stat named {};
  struct stat open {};
  return stat(name, &named) == 0 && fstat(static_cast<int>(handle), &open) == 0 &&
         !S_ISCHR(named.st_mode) && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

StandardStream StandardStreamOf(const char* name) {
  struct stat named {};
  if (stat(name, &named) != 0 || !S_ISREG(named.st_mode)) {
    return StandardStream::None;
  }
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat stream {};
    if (!standardStreamClosed[static_cast<std::size_t>(fd)] && fstat(fd, &stream) == 0 &&
        stream.st_dev == named.st_dev && stream.st_ino == named.st_ino) {
      return fd == STDOUT_FILENO ? StandardStream::Output : StandardStream::Error;
    }
  }
  return StandardStream::None;
}

ErrorNumber DuplicateStandardStream(StandardStream stream, Handle& handle) {
  int fd =
      fcntl(stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    return FromErrno(errno);
  }
  handle = fd;
  return 0;
}

ErrorNumber StandardInput(Handle& handle) {
  if (standardStreamClosed[STDIN_FILENO]) {
    return InvalidHandle;
  }
  handle = STDIN_FILENO;
  return 0;
}

ErrorNumber StandardOutput(Handle& handle) {
  if (standardStreamClosed[STDOUT_FILENO]) {
    return InvalidHandle;
  }
  handle = STDOUT_FILENO;
  return 0;
}

TargetKind KindOf(Handle handle) {
  struct stat status {};
  if (fstat(static_cast<int>(handle), &status) != 0) {
    return TargetKind::Unknown;
  }
  if (S_ISCHR(status.st_mode)) {
    return TargetKind::Character;
  }
  if (S_ISREG(status.st_mode)) {
    return TargetKind::Disk;
  }
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
    return TargetKind::Pipe;
  }
  return TargetKind::Unknown;
}

ErrorNumber ReadBytes(Handle handle, char* buffer, std::uint32_t capacity,
                      std::uint32_t& delivered) {
  ssize_t count =
      RetryOnInterrupt([&] { return read(static_cast<int>(handle), buffer, capacity); });
  if (count < 0) {
    delivered = 0;
    return FromErrno(errno);
  }
  delivered = static_cast<std::uint32_t>(count);
  return 0;
}

ErrorNumber WriteBytes(Handle handle, const char* bytes, std::uint32_t count) {
  while (count > 0) {
    ssize_t written =
        RetryOnInterrupt([&] { return write(static_cast<int>(handle), bytes, count); });
    if (written < 0) {
      return FromErrno(errno);
    }
    if (written == 0) {
      return GeneralFailure;
    }
    bytes += written;
    count -= static_cast<std::uint32_t>(written);
  }
  return 0;
}

ErrorNumber WriteBytesAt(Handle handle, std::uint64_t offset, const char* bytes,
                         std::uint32_t count) {
  while (count > 0) {
    ssize_t written = RetryOnInterrupt(
        [&] { return pwrite(static_cast<int>(handle), bytes, count, static_cast<off_t>(offset)); });
    if (written < 0) {
      return FromErrno(errno);
    }
    if (written == 0) {
      return GeneralFailure;
    }
    bytes += written;
    offset += static_cast<std::uint64_t>(written);
    count -= static_cast<std::uint32_t>(written);
  }
  return 0;
}

// A file to take back leaves the list only once its close has succeeded.
// A failed close still frees the descriptor, so a second one, which holds
// the same lock, takes its place until the take-back is done.
ErrorNumber CloseFile(Handle& handle) {
  const int fd = static_cast<int>(handle);
  linux_side::InterruptionsHeld held;
  if (!linux_side::IsRemembered(fd)) {
    // The descriptor is released even when close is interrupted.
    return close(fd) != 0 && errno != EINTR ? FromErrno(errno) : 0;
  }
  const int second = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (close(fd) == 0 || errno == EINTR) {
    linux_side::ForgetTakeBack(fd);
    if (second >= 0) {
      close(second);
    }
    return 0;
  }
  ErrorNumber failure = FromErrno(errno);
  if (second >= 0) {
    linux_side::ReplaceRemembered(fd, second);
    handle = second;
  }
  return failure;
}

void DiscardFile(Handle handle, const char* name) {
  int fd = static_cast<int>(handle);
  linux_side::InterruptionsHeld held;
  if (linux_side::IsRemembered(fd)) {
    linux_side::ForgetTakeBack(fd);
    linux_side::TakeBack(fd, name);
  }
  close(fd);
}

namespace {

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name beside `path` that shows what it is: ".NAME.morsenotes-" and six
// letters that mkstemp fills in.
std::string BesideTemplate(const std::string& path, std::string_view kind) {
  std::string name = FolderOf(path);
  name.append("/.").append(BaseOf(path)).append(".morsenotes").append(kind).append("XXXXXX");
  return name;
}

mode_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// A temporary beside the target, remembered for take-back from the moment
// it exists: the interruptions are held from before its creation.
ErrorNumber CreateTemporary(Replacement& replacement, mode_t mode) {
  linux_side::InterruptionsHeld held;
  std::string name = BesideTemplate(replacement.target, "-");
  int fd = mkstemp(name.data());
  if (fd < 0) {
    return FromErrno(errno);
  }
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  if (fchmod(fd, mode) != 0 || !linux_side::RememberForTakeBack(fd, name.c_str())) {
    int failure = errno;
    unlink(name.c_str());
    close(fd);
    return failure != 0 ? FromErrno(failure) : TooManyOpenFiles;
  }
  replacement.temporary = std::move(name);
  replacement.written = fd;
  return 0;
}

bool CannotMakeFileThere(int errnoValue) {
  return errnoValue == EACCES || errnoValue == EPERM || errnoValue == EROFS;
}

// Holds an existing target as HoldFile does, but never creates one.
ErrorNumber HoldExistingTarget(const std::string& target, int& fd) {
  fd = OpenForWriting(target.c_str(), 0);
  if (fd < 0) {
    return FromErrno(errno);
  }
  if (ErrorNumber refused = LockWithoutWaiting(fd, LOCK_EX)) {
    return CloseAfterFailure(fd, refused);
  }
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    return CloseAfterFailure(fd, FromErrno(errno));
  }
  if (status.st_nlink == 0) {
    return CloseAfterFailure(fd, SharingViolation);
  }
  return 0;
}

void SyncFolder(const std::string& path) {
  int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

} // namespace

std::string TargetOf(const char* name) {
  std::array<char, PATH_MAX> resolved{};
  struct stat link {};
  if (lstat(name, &link) == 0 && S_ISLNK(link.st_mode) &&
      realpath(name, resolved.data()) != nullptr) {
    return resolved.data();
  }
  std::string path = name;
  if (realpath(FolderOf(path).c_str(), resolved.data()) == nullptr) {
    return path;
  }
  std::string target = resolved.data();
  if (target != "/") {
    target += '/';
  }
  return target + BaseOf(path);
}

ErrorNumber PrepareReplacement(const char* name, Replacement& replacement, bool& inPlace) {
  inPlace = true;
  struct stat status {};
  bool exists = lstat(name, &status) == 0;
  if (exists && S_ISLNK(status.st_mode) && stat(name, &status) != 0) {
    // A link to nothing is left to the holding in place, which refuses it.
    return 0;
  }
  if (exists && (!S_ISREG(status.st_mode) || status.st_nlink > 1)) {
    return 0;
  }
  replacement.target = TargetOf(name);
  mode_t mode = exists ? (status.st_mode & 07777) : NewFileMode();
  int fd = -1;
  if (exists) {
    if (ErrorNumber failure = HoldExistingTarget(replacement.target, fd)) {
      return failure;
    }
  }
  if (ErrorNumber failure = CreateTemporary(replacement, mode)) {
    if (fd >= 0) {
      close(fd);
    }
    int cause = static_cast<int>(static_cast<unsigned>(failure) >> ErrnoShift);
    return CannotMakeFileThere(cause) ? 0 : failure;
  }
  replacement.held = fd >= 0 ? fd : NoHandle;
  inPlace = false;
  return 0;
}

ErrorNumber FlushToDisk(Handle handle) {
  if (RetryOnInterrupt([&] { return fsync(static_cast<int>(handle)); }) != 0) {
    return FromErrno(errno);
  }
  return 0;
}

namespace {

// Sets the existing target aside under a new name, made by mkstemp so that
// it is free, which the rename then takes over.
bool SetAside(const Replacement& replacement, std::string& aside) {
  std::string name = BesideTemplate(replacement.target, "-old-");
  int placeholder = mkstemp(name.data());
  if (placeholder < 0) {
    return false;
  }
  close(placeholder);
  if (rename(replacement.target.c_str(), name.c_str()) != 0) {
    int failure = errno;
    unlink(name.c_str());
    errno = failure;
    return false;
  }
  aside = std::move(name);
  return true;
}

// The target's name is free once the old file is set aside: where another
// run has put a file there meanwhile, the rename fails and is undone with
// the rest, so that what is left is one run's set. A file system that
// cannot tell renames the plain way.
bool RenameOntoFreeName(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  return errno == EINVAL && rename(from.c_str(), to.c_str()) == 0;
}

} // namespace

ErrorNumber CommitReplacements(std::vector<Replacement*>& replacements, std::size_t& failed) {
  linux_side::InterruptionsHeld held;
  std::vector<std::string> aside(replacements.size());
  std::size_t setAside = 0;
  std::size_t renamed = 0;
  ErrorNumber failure = 0;
  for (; setAside < replacements.size(); ++setAside) {
    if (replacements[setAside]->held != NoHandle &&
        !SetAside(*replacements[setAside], aside[setAside])) {
      failure = FromErrno(errno);
      failed = setAside;
      break;
    }
  }
  for (; failure == 0 && renamed < replacements.size(); ++renamed) {
    const Replacement& replacement = *replacements[renamed];
    if (!RenameOntoFreeName(replacement.temporary, replacement.target)) {
      failure = FromErrno(errno);
      failed = renamed;
      break;
    }
  }
  if (failure != 0) {
    while (renamed-- > 0) {
      rename(replacements[renamed]->target.c_str(), replacements[renamed]->temporary.c_str());
    }
    while (setAside-- > 0) {
      if (!aside[setAside].empty()) {
        rename(aside[setAside].c_str(), replacements[setAside]->target.c_str());
      }
    }
    return failure;
  }
  for (std::size_t k = 0; k < replacements.size(); ++k) {
    linux_side::ForgetTakeBack(static_cast<int>(replacements[k]->written));
    if (!aside[k].empty()) {
      unlink(aside[k].c_str());
    }
    SyncFolder(replacements[k]->target);
  }
  return 0;
}

void LetGoOfTarget(Replacement& replacement) {
  if (replacement.held != NoHandle) {
    close(static_cast<int>(replacement.held));
    replacement.held = NoHandle;
  }
}

std::string ModuleName() {
  std::array<char, PATH_MAX> path{};
  ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  std::string_view full = length > 0
                              ? std::string_view(path.data(), static_cast<std::size_t>(length))
                              : std::string_view(program_invocation_name);
  std::size_t slash = full.rfind('/');
  return std::string(slash == std::string_view::npos ? full : full.substr(slash + 1));
}

std::uint32_t ImageOffset(const void* codeAddress) {
  Dl_info info{};
  if (dladdr(codeAddress, &info) == 0) {
    return 0;
  }
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(codeAddress) -
                                    reinterpret_cast<std::uintptr_t>(info.dli_fbase));
}

} // namespace platform
