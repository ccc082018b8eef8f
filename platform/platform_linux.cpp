// The Linux side of the platform layer: POSIX calls, plus the Linux and
// glibc services that POSIX lacks (flock, open-file-description locks,
// renameat2, /proc/self/exe, dladdr). The interruptions are in
// interruptions_linux.cpp.

#include "platform/platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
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

// MeaningOf stops at the first match, so each errno has one row, while several rows may share a
// shown number or a kind. The 17 is the count of rows: with a larger number, the rows left over
// would be zeros and would match errno 0.
constexpr std::array<ErrnoMeaning, 17> ErrnoMeanings{{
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
    {EEXIST, FileExists, FailureKind::InUse},
}};

// Null for an errno without a row; FromErrno then shows GeneralFailure, and CauseOf answers Other.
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
// 0xFFF shifted by 16 ends at bit 27, so a packed failure leaves the top four of 32 bits clear.
constexpr int LargestKeptErrno = 0xFFF;

// Packs both numbers into one. EIO, which is 5, is shown as 1117: 5 * 65536 + 1117 = 328797.
// ShownNumber later takes 1117 back out of it, and CauseOf takes the 5.
ErrorNumber FromErrno(int errnoValue) {
  const ErrnoMeaning* meaning = MeaningOf(errnoValue);
  ErrorNumber shown = meaning != nullptr ? meaning->shown : GeneralFailure;
  // An errno that does not fit is dropped and only the shown number goes on; CauseOf then judges
  // by that number.
  if (errnoValue <= 0 || errnoValue > LargestKeptErrno) {
    return shown;
  }
  return static_cast<ErrorNumber>((static_cast<unsigned>(errnoValue) << ErrnoShift) |
                                  static_cast<unsigned>(shown));
}

// Indexed by descriptor, 0 to 2, and set in PrepareProcess alone. Once the null device sits in a
// closed stream's place, fcntl finds the descriptor open, so this is the one record that it was
// not.
std::array<bool, 3> standardStreamClosed{};

// F_GETFD reads the descriptor's flags and moves no data, so the question is harmless to a pipe or
// a terminal.
bool IsClosedDescriptor(int fd) { return fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

// An open takes the lowest free number. Were 2 left free, the next file opened could become
// descriptor 2, and a failure line would be written into it. With the null device there, reads
// find the end at once and writes vanish.
void OccupyWithNullDevice(int fd) {
  int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  // Often the null device lands on the wanted number by itself, and closing it then would undo the
  // work.
  if (opened >= 0 && opened != fd) {
    dup2(opened, fd);
    close(opened);
  }
}

// The call may run several times, so it must be one that can be repeated whole. Its result keeps
// its own type, int or ssize_t, and errno is left as the last attempt set it, for the caller to
// read.
template <typename Call> auto RetryOnInterrupt(Call call) {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR) {
      return result;
    }
  }
}

// The caller works out the number from errno as an argument, that is, before the close here can
// change errno.
ErrorNumber CloseAfterFailure(int fd, ErrorNumber number) {
  close(fd);
  return number;
}

int Fd(Handle handle) { return static_cast<int>(handle); }

// For calls that answer 0 on success. It has to wrap the call directly, since anything run in
// between could change errno.
ErrorNumber Checked(int result) { return result == 0 ? 0 : FromErrno(errno); }

// A lock held by another run is the sharing violation of a file opened
// without write sharing. Beside the flock that other runs take, an
// open-file-description lock over the whole file sees the POSIX record
// locks of other programs; a system without those takes the flock alone.
ErrorNumber LockWithoutWaiting(int fd, int operation) {
  if (RetryOnInterrupt([&] { return flock(fd, operation | LOCK_NB); }) != 0) {
    return errno == EWOULDBLOCK ? SharingViolation : FromErrno(errno);
  }
  // The zeroed start and length cover the file from its first byte to its end, however far it
  // grows. The zeroed l_pid is needed too: open-file-description locks refuse any other value.
  struct flock record {};
  // A write lock needs a descriptor open for writing and a read lock one open for reading, which
  // is how LockForWriting and OpenFileForReading pair them.
  record.l_type = operation == LOCK_EX ? F_WRLCK : F_RDLCK;
  record.l_whence = SEEK_SET;
  if (RetryOnInterrupt([&] { return fcntl(fd, F_OFD_SETLK, &record); }) == 0 || errno == EINVAL) {
    return 0;
  }
  // Kept before the flock is given back, since that call may set errno anew. A refusal thus leaves
  // neither of the two locks behind.
  int failure = errno;
  flock(fd, LOCK_UN);
  return failure == EAGAIN || failure == EACCES ? SharingViolation : FromErrno(failure);
}

} // namespace

// Keeps the low 16 bits: 328797 becomes 1117. A number that never held an errno, such as
// SharingViolation, comes out as it went in.
ErrorNumber ShownNumber(ErrorNumber failure) {
  return static_cast<ErrorNumber>(static_cast<unsigned>(failure) & ((1U << ErrnoShift) - 1U));
}

FailureCause CauseOf(ErrorNumber failure) {
  const auto errnoValue = static_cast<int>(static_cast<unsigned>(failure) >> ErrnoShift);
  // Numbers returned without FromErrno, such as SharingViolation or InvalidHandle, have nothing in
  // the upper half and are judged by the shown number.
  if (errnoValue == 0) {
    return CauseOfShownNumber(failure);
  }
  const ErrnoMeaning* meaning = MeaningOf(errnoValue);
  return {meaning != nullptr ? meaning->kind : FailureKind::Other, errnoValue};
}

namespace {

// The mode counts only when O_CREAT is among the flags, and the process's umask narrows it.
// O_NOCTTY keeps a terminal opened by name from becoming the controlling terminal.
int OpenForWriting(const char* name, int flags) {
  return RetryOnInterrupt(
      [&] { return open(name, O_WRONLY | O_CLOEXEC | O_NOCTTY | flags, 0666); });
}

// The answers of a kernel or file system that lacks an operation, as against one that tried it and
// failed. Callers take another way, or report NotSupported.
bool IsNotSupported(int errnoValue) {
  return errnoValue == EINVAL || errnoValue == ENOSYS || errnoValue == EOPNOTSUPP;
}

} // namespace

// Has to run before the run opens any file, or a file could already sit on the number of a closed
// standard stream.
void PrepareProcess() {
  // With the signal ignored, a write to a pipe whose reader has gone fails with EPIPE, which the
  // table turns into ReaderGone, instead of ending the process.
  signal(SIGPIPE, SIG_IGN);
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (IsClosedDescriptor(fd)) {
      standardStreamClosed[static_cast<std::size_t>(fd)] = true;
      OccupyWithNullDevice(fd);
    }
  }
}

std::vector<std::string> ArgumentsInUtf8(int argc, char** argv) { return {argv, argv + argc}; }

// Writes on after a partial write and gives up silently on a failure, as there is no further
// stream to report it on.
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

// The process number sets runs apart, the clock sets moments apart, and the counter sets draws
// within one run apart. A repeat is unlikely but not ruled out. The products wrap, which is well
// defined for unsigned numbers.
std::uint32_t FreshNumber() {
  static std::uint32_t drawn = 0;
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (static_cast<std::uint32_t>(getpid()) * 2654435761U) ^
         static_cast<std::uint32_t>(now.tv_nsec) ^ (++drawn * 40503U);
}

// The handle is set only on success; on each failure after the open, the descriptor is closed
// first.
ErrorNumber OpenFileForReading(const char* name, Handle& handle) {
  int fd = RetryOnInterrupt([&] { return open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY); });
  if (fd < 0) {
    return FromErrno(errno);
  }
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    return CloseAfterFailure(fd, FromErrno(errno));
  }
  // Linux opens a folder for reading without complaint, and only a later read would fail. Refusing
  // it here gives the cause IsAFolder at once.
  if (S_ISDIR(status.st_mode)) {
    return CloseAfterFailure(fd, FromErrno(EISDIR));
  }
  // Pipes, terminals and other devices are read without a lock. The shared lock lets several runs
  // read one file but keeps out a run that asks for LOCK_EX.
  if (S_ISREG(status.st_mode)) {
    if (ErrorNumber refused = LockWithoutWaiting(fd, LOCK_SH)) {
      return CloseAfterFailure(fd, refused);
    }
  }
  handle = fd;
  return 0;
}

// No O_TRUNC: a file is emptied only once this run holds it, so that a file
// held by another run, or one that is also the input, stays whole.
ErrorNumber OpenExistingForWriting(const char* name, Handle& handle) {
  int fd = OpenForWriting(name, 0);
  if (fd < 0) {
    return FromErrno(errno);
  }
  handle = fd;
  return 0;
}

ErrorNumber CreateNewFile(const char* name, Handle& handle) {
  // O_EXCL makes the check and the creation one step, so of two runs that choose the same name
  // only one gets the file. A symbolic link in that place counts as taken, even if it leads
  // nowhere.
  int fd = OpenForWriting(name, O_CREAT | O_EXCL);
  if (fd < 0) {
    return FromErrno(errno);
  }
  handle = fd;
  return 0;
}

ErrorNumber LockForWriting(Handle handle) { return LockWithoutWaiting(Fd(handle), LOCK_EX); }

// The link count falls to 0 when the file's last name is removed while it is open. A lock on such
// a file guards nothing that another run could reach by name.
bool HasName(Handle handle) {
  struct stat status {};
  return fstat(Fd(handle), &status) == 0 && status.st_nlink > 0;
}

ErrorNumber TakePermissionsOf(Handle model, Handle file) {
  struct stat status {};
  if (fstat(Fd(model), &status) != 0) {
    return FromErrno(errno);
  }
  // The mask keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the
  // file type. Owner and group are not carried over.
  return Checked(fchmod(Fd(file), status.st_mode & 07777));
}

// The position is not moved: after 100 bytes written, the next WriteBytes would start at 100 and
// leave zeros before it. Empty a file before writing to it.
ErrorNumber EmptyFile(Handle handle) {
  return Checked(RetryOnInterrupt([&] { return ftruncate(Fd(handle), 0); }));
}

// The copy shares position and locks with the original, and the locks last until both are closed.
// Each needs its own CloseFile.
ErrorNumber DuplicateHandle(Handle handle, Handle& copy) {
  int fd = fcntl(Fd(handle), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    return FromErrno(errno);
  }
  copy = fd;
  return 0;
}

// The descriptor is released even when close is interrupted.
ErrorNumber CloseFile(Handle handle) {
  // The close is not repeated after EINTR, because the number may by then belong to another file.
  return close(Fd(handle)) != 0 && errno != EINTR ? FromErrno(errno) : 0;
}

// Links are followed, and a name that leads to nothing answers false.
bool NamesOtherThanRegularFile(const char* name) {
  struct stat status {};
  return stat(name, &status) == 0 && !S_ISREG(status.st_mode);
}

// Device and inode together identify a file, whatever names it was opened by. Character devices
// never count as the same, so one terminal or the null device can serve as both input and output.
bool SameFile(Handle first, Handle second) {
  struct stat a {};
  struct stat b {};
  return fstat(Fd(first), &a) == 0 && fstat(Fd(second), &b) == 0 && !S_ISCHR(a.st_mode) &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool NamesFileOf(const char* name, Handle handle) {
  struct stat named {};
  struct stat open {};
  return stat(name, &named) == 0 && fstat(Fd(handle), &open) == 0 && !S_ISCHR(named.st_mode) &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// Unlike NamesFileOf, this tells a missing name, which is success with `same` false, from a name
// that could not be examined. It compares character devices too.
ErrorNumber CompareWithName(const char* name, Handle handle, bool& same) {
  same = false;
  struct stat named {};
  struct stat open {};
  if (stat(name, &named) != 0) {
    return errno == ENOENT ? 0 : FromErrno(errno);
  }
  if (fstat(Fd(handle), &open) != 0) {
    return FromErrno(errno);
  }
  same = named.st_dev == open.st_dev && named.st_ino == open.st_ino;
  return 0;
}

StandardStream StandardStreamOf(const char* name) {
  struct stat named {};
  if (stat(name, &named) != 0 || !S_ISREG(named.st_mode)) {
    return StandardStream::None;
  }
  // Standard output is tried first, so a file that both streams lead to is reported as Output.
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat stream {};
    if (!standardStreamClosed[static_cast<std::size_t>(fd)] && fstat(fd, &stream) == 0 &&
        stream.st_dev == named.st_dev && stream.st_ino == named.st_ino) {
      return fd == STDOUT_FILENO ? StandardStream::Output : StandardStream::Error;
    }
  }
  return StandardStream::None;
}

// The duplicate can be closed without closing the stream itself, and it shares the stream's
// position, so writes continue where the stream stands. Any value but Output is taken as standard
// error.
ErrorNumber DuplicateStandardStream(StandardStream stream, Handle& handle) {
  int fd =
      fcntl(stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    return FromErrno(errno);
  }
  handle = fd;
  return 0;
}

// Hands out the descriptor itself, not a duplicate, so closing the handle closes standard input. A
// stream noted as closed is refused, though the null device would answer reads.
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

// Sockets count as pipes; folders and block devices are Unknown.
TargetKind KindOf(Handle handle) {
  struct stat status {};
  if (fstat(Fd(handle), &status) != 0) {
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

// Makes one successful read, which may deliver less than the capacity. Success with 0 delivered is
// the end of the input.
ErrorNumber ReadBytes(Handle handle, char* buffer, std::uint32_t capacity,
                      std::uint32_t& delivered) {
  ssize_t count = RetryOnInterrupt([&] { return read(Fd(handle), buffer, capacity); });
  if (count < 0) {
    delivered = 0;
    return FromErrno(errno);
  }
  delivered = static_cast<std::uint32_t>(count);
  return 0;
}

ErrorNumber WriteBytes(Handle handle, const char* bytes, std::uint32_t count) {
  while (count > 0) {
    ssize_t written = RetryOnInterrupt([&] { return write(Fd(handle), bytes, count); });
    if (written < 0) {
      return FromErrno(errno);
    }
    // Without this, a write that takes nothing would be repeated for ever.
    if (written == 0) {
      return GeneralFailure;
    }
    bytes += written;
    count -= static_cast<std::uint32_t>(written);
  }
  return 0;
}

// pwrite leaves the handle's position alone, so a later WriteBytes goes on where it was. The
// target must be seekable: a pipe fails with ESPIPE, which has no row in the table and is shown as
// GeneralFailure.
ErrorNumber WriteBytesAt(Handle handle, std::uint64_t offset, const char* bytes,
                         std::uint32_t count) {
  while (count > 0) {
    ssize_t written = RetryOnInterrupt(
        [&] { return pwrite(Fd(handle), bytes, count, static_cast<off_t>(offset)); });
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

ErrorNumber FlushToDisk(Handle handle) {
  return Checked(RetryOnInterrupt([&] { return fsync(Fd(handle)); }));
}

NamedFile WhatNameLeadsTo(const char* name) {
  struct stat status {};
  // lstat looks at the link itself, so a link to nothing is not mistaken for a free name.
  if (lstat(name, &status) != 0) {
    return errno == ENOENT ? NamedFile::Nothing : NamedFile::Other;
  }
  // A link to nothing is left to the holding in place, which refuses it.
  if (S_ISLNK(status.st_mode) && stat(name, &status) != 0) {
    return NamedFile::Other;
  }
  // For a link, the second stat has put the file behind it into `status`. A file with further
  // names is Other, since replacing one name would leave the rest on the old contents.
  return S_ISREG(status.st_mode) && status.st_nlink == 1 ? NamedFile::SingleNamedFile
                                                         : NamedFile::Other;
}

// "a/b.txt" gives 2, "b.txt" gives 0, and "a/" gives 2, its full length, with an empty name after
// it.
std::size_t NameStart(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

namespace {

// "b.txt" gives ".", "/b.txt" gives "/", and "a/b.txt" gives "a", without the slash.
std::string FolderOf(const std::string& path) {
  std::size_t start = NameStart(path);
  if (start == 0) {
    return ".";
  }
  return start == 1 ? "/" : path.substr(0, start - 1);
}

} // namespace

// A link gives the path of the file behind it. Otherwise only the folder is resolved and the last
// part is added as it stands, so a file that does not exist yet gets a full path too. If the
// folder cannot be resolved, the name comes back unchanged.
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
  // The root already ends in a slash; a second one would make "//b.txt".
  if (target != "/") {
    target += '/';
  }
  return target + path.substr(NameStart(path));
}

// A file system that cannot rename without replacing gives the file its new
// name as a second name, which is made only where it is free; one without
// second names looks first, which another run may beat.
ErrorNumber RenameToFreeName(Handle, const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
    return 0;
  }
  // A taken name is reported as in use, here and in both fallbacks below.
  if (errno == EEXIST) {
    return SharingViolation;
  }
  if (!IsNotSupported(errno)) {
    return FromErrno(errno);
  }
  if (link(from, to) == 0) {
    // Takes away the old name only; the contents live on under the new one.
    unlink(from);
    return 0;
  }
  if (errno == EEXIST) {
    return SharingViolation;
  }
  struct stat status {};
  // lstat, so that a link to nothing counts as taken: the rename below would replace it.
  if (lstat(to, &status) == 0) {
    return SharingViolation;
  }
  return Checked(rename(from, to));
}

// Both names must exist. The swap is one step, so neither name is ever without a file.
ErrorNumber ExchangeNames(const char* first, const char* second) {
  if (renameat2(AT_FDCWD, first, AT_FDCWD, second, RENAME_EXCHANGE) == 0) {
    return 0;
  }
  return IsNotSupported(errno) ? NotSupported : FromErrno(errno);
}

ErrorNumber KeepSecondName(const char* existing, const char* second) {
  if (link(existing, second) == 0) {
    return 0;
  }
  // EPERM is what Linux answers where the file system has no second names, so here it does not
  // mean a refused permission. A taken name comes back as EEXIST through FromErrno.
  return errno == EPERM || IsNotSupported(errno) ? NotSupported : FromErrno(errno);
}

// The rename replaces `to` in one step: whoever opens it finds the old file or the new one.
// Handles open on the old file keep it.
ErrorNumber ReplaceName(Handle, const char* from, const char* to, Handle&) {
  return Checked(rename(from, to));
}

ErrorNumber RemoveName(const char* name) { return Checked(unlink(name)); }

// The descriptor serves LockFolder and FlushFolder and is released by CloseFolder. Device and
// inode identify the folder however its path is spelled. On failure `folder` is left untouched.
ErrorNumber OpenFolderOf(const std::string& path, Folder& folder) {
  int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return FromErrno(errno);
  }
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    return CloseAfterFailure(fd, FromErrno(errno));
  }
  folder.handle = fd;
  folder.device = status.st_dev;
  folder.index = status.st_ino;
  return 0;
}

// Waits until the other holder is done, unlike LockWithoutWaiting. Closing the folder gives the
// lock back.
ErrorNumber LockFolder(Folder& folder) {
  return Checked(RetryOnInterrupt([&] { return flock(Fd(folder.handle), LOCK_EX); }));
}

// A file system that cannot make a folder durable says EINVAL.
ErrorNumber FlushFolder(const Folder& folder) {
  if (RetryOnInterrupt([&] { return fsync(Fd(folder.handle)); }) == 0 || errno == EINVAL) {
    return 0;
  }
  return FromErrno(errno);
}

void CloseFolder(Folder& folder) {
  // Makes a second call harmless, since the first one leaves NoHandle.
  if (folder.handle != NoHandle) {
    close(Fd(folder.handle));
    folder.handle = NoHandle;
  }
}

std::string ModuleName() {
  std::array<char, PATH_MAX> path{};
  // readlink adds no closing zero, so the text is bounded by the length it returns. Where it
  // fails, the name the program was called by stands in.
  ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  std::string_view full = length > 0
                              ? std::string_view(path.data(), static_cast<std::size_t>(length))
                              : std::string_view(program_invocation_name);
  std::size_t slash = full.rfind('/');
  return std::string(slash == std::string_view::npos ? full : full.substr(slash + 1));
}

// The distance from where the module was loaded stays the same from run to run, though the load
// address may not. An address in no loaded module gives 0.
std::uint32_t ImageOffset(const void* codeAddress) {
  Dl_info info{};
  if (dladdr(codeAddress, &info) == 0) {
    return 0;
  }
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(codeAddress) -
                                    reinterpret_cast<std::uintptr_t>(info.dli_fbase));
}

} // namespace platform
