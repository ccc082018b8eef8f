// The Windows side of the platform layer: kernel32 calls, available since
// Windows Vista, CommandLineToArgvW of shell32, and the C runtime's _setmode.
// Names are UTF-8 above this file and UTF-16 in the wide calls made here.

// Set before any header, since every system header reads it.
#define _WIN32_WINNT 0x0600
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/platform.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace {

HANDLE ToWindows(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

Handle FromWindows(HANDLE handle) { return reinterpret_cast<Handle>(handle); }

ErrorNumber LastError() { return static_cast<ErrorNumber>(GetLastError()); }

// A sequence that is not UTF-8 becomes U+FFFD, as the system's own
// conversions do.
std::wstring WideFromUtf8(std::string_view text) {
  if (text.empty()) {
    return {};
  }
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) {
    return {};
  }
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

// Bit 29 of an error number is the application's: no system code has it.
// Set on ERROR_ACCESS_DENIED, it tells that the name is a folder.
constexpr ErrorNumber FolderMark = ErrorNumber{1} << 29;

bool IsFolder(const std::wstring& name) {
  DWORD attributes = GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Both files share reading only, so no other process can write either of
// them while this run holds it.
ErrorNumber OpenNamed(const char* name, DWORD access, DWORD disposition, Handle& handle) {
  const std::wstring wide = WideFromUtf8(name);
  HANDLE opened = CreateFileW(wide.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    ErrorNumber failure = LastError();
    return failure == AccessDenied && IsFolder(wide) ? (failure | FolderMark) : failure;
  }
  handle = FromWindows(opened);
  return 0;
}

bool IsMissing(HANDLE handle) { return handle == nullptr || handle == INVALID_HANDLE_VALUE; }

// A standard handle that this process does not own is as good as closed:
// its value may be handed out again to the next file that the run opens.
bool IsStale(HANDLE handle) {
  SetLastError(NO_ERROR);
  return GetFileType(handle) == FILE_TYPE_UNKNOWN && GetLastError() == ERROR_INVALID_HANDLE;
}

struct NotedStream {
  DWORD which;
  bool closed;
};

NotedStream standardInput{STD_INPUT_HANDLE, false};
NotedStream standardOutput{STD_OUTPUT_HANDLE, false};

void NoteIfClosed(NotedStream& stream) {
  HANDLE handle = GetStdHandle(stream.which);
  stream.closed = IsMissing(handle) || IsStale(handle);
}

ErrorNumber OpenStandard(const NotedStream& stream, Handle& handle) {
  if (stream.closed) {
    return InvalidHandle;
  }
  HANDLE standard = GetStdHandle(stream.which);
  if (IsMissing(standard)) {
    return InvalidHandle;
  }
  handle = FromWindows(standard);
  return 0;
}

bool SameFileInformation(HANDLE first, HANDLE second) {
  BY_HANDLE_FILE_INFORMATION a{};
  BY_HANDLE_FILE_INFORMATION b{};
  return GetFileInformationByHandle(first, &a) && GetFileInformationByHandle(second, &b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// Whether `name` itself is the held file, and not a symbolic link that led
// to it. Asking for the attributes only, and sharing everything, does not
// clash with the run's own handle.
bool NameIsThisFile(const wchar_t* name, HANDLE held) {
  HANDLE named = CreateFileW(name, FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (named == INVALID_HANDLE_VALUE) {
    return false;
  }
  bool same = SameFileInformation(named, held);
  CloseHandle(named);
  return same;
}

// The file goes when its last handle closes; until then no one can open it.
void MarkForDeletion(HANDLE file) {
  FILE_DISPOSITION_INFO disposition{TRUE};
  SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

void EmptyHeld(HANDLE file) {
  LARGE_INTEGER start{};
  if (SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
    SetEndOfFile(file);
  }
}

// The console control handler runs on a thread of its own: it takes the
// files back under this lock, which the run's thread holds, exclusively,
// while it changes which files are taken back, and shared while it writes
// to a disk file, so that no write lands after a take-back. A write to a
// pipe or the console, which may wait for ever, is never in the way. Only
// the run's thread holds or lets through, so it knows whether it holds the
// lock already.
SRWLOCK interruptionLock = SRWLOCK_INIT;
bool heldByRun = false;
void (*takeBackOnInterruption)() = nullptr;

class WritingLocked {
public:
  explicit WritingLocked(HANDLE file) : taken_(!heldByRun && GetFileType(file) == FILE_TYPE_DISK) {
    if (taken_) {
      AcquireSRWLockShared(&interruptionLock);
    }
  }
  ~WritingLocked() {
    if (taken_) {
      ReleaseSRWLockShared(&interruptionLock);
    }
  }
  WritingLocked(const WritingLocked&) = delete;
  WritingLocked& operator=(const WritingLocked&) = delete;

private:
  bool taken_;
};

// Ctrl-C, Ctrl-Break, the console window closing and the end of the session
// all end the process; the lock is never let go, so the run cannot touch
// the files again before the process is gone.
BOOL WINAPI TakeBackAndEnd(DWORD) {
  AcquireSRWLockExclusive(&interruptionLock);
  if (takeBackOnInterruption != nullptr) {
    takeBackOnInterruption();
  }
  TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  return TRUE;
}

// A crash takes the files back where the run's thread is not in the middle
// of changing them, then goes on as the system would have it: its report,
// its dump.
LONG WINAPI TakeBackAfterCrash(EXCEPTION_POINTERS*) {
  if (!heldByRun && TryAcquireSRWLockExclusive(&interruptionLock) &&
      takeBackOnInterruption != nullptr) {
    takeBackOnInterruption();
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

ErrorNumber WriteAll(HANDLE file, const char* bytes, std::uint32_t count) {
  while (count > 0) {
    DWORD written = 0;
    if (!WriteFile(file, bytes, count, &written, nullptr)) {
      return LastError();
    }
    if (written == 0) {
      return GeneralFailure;
    }
    bytes += written;
    count -= written;
  }
  return 0;
}

// The C runtime writes its streams in text mode, which would turn each LF
// of the usage text into CR LF. A stream without a handle is left alone.
void WriteUntranslated(std::FILE* stream, DWORD which) {
  if (!IsMissing(GetStdHandle(which))) {
    _setmode(_fileno(stream), _O_BINARY);
  }
}

bool IsAnyOf(DWORD error, std::initializer_list<DWORD> errors) {
  return std::find(errors.begin(), errors.end(), error) != errors.end();
}

// Renames the file of `file`, which must have been opened with the access
// to delete: `flags` 0 keeps a file that `name` leads to, 1 replaces it, 3
// replaces it even while it is open (the flags of FileRenameInfoEx, which
// share their place with ReplaceIfExists).
bool RenameByHandle(HANDLE file, const std::wstring& name, DWORD flags, bool extended) {
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  std::memcpy(buffer.data(), &flags, extended ? sizeof flags : sizeof info->ReplaceIfExists);
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::copy(name.begin(), name.end(), info->FileName);
  // FileRenameInfoEx, of Windows 10 1607 on: an older system refuses it.
  constexpr auto RenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
  return SetFileInformationByHandle(file, extended ? RenameInfoEx : FileRenameInfo, info,
                                    static_cast<DWORD>(buffer.size()));
}

// A handle to rename a file by, where the run has none of its own.
HANDLE OpenToRename(const std::wstring& name) {
  return CreateFileW(name.c_str(), DELETE | SYNCHRONIZE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

ErrorNumber TakenNameIsInUse(ErrorNumber failure) {
  return failure == ERROR_ALREADY_EXISTS || failure == ERROR_FILE_EXISTS ? SharingViolation
                                                                         : failure;
}

} // namespace

void PrepareProcess() {
  WriteUntranslated(stdout, STD_OUTPUT_HANDLE);
  NoteIfClosed(standardInput);
  NoteIfClosed(standardOutput);
}

void TakeBackOnInterruptions(void (*takeBack)()) {
  takeBackOnInterruption = takeBack;
  SetConsoleCtrlHandler(TakeBackAndEnd, TRUE);
  SetUnhandledExceptionFilter(TakeBackAfterCrash);
}

void HoldInterruptions() {
  AcquireSRWLockExclusive(&interruptionLock);
  heldByRun = true;
}

void LetInterruptionsThrough() {
  heldByRun = false;
  ReleaseSRWLockExclusive(&interruptionLock);
}

std::vector<std::string> ArgumentsInUtf8(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    return {argv, argv + argc};
  }
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int index = 0; index < count; ++index) {
    arguments.push_back(Utf8FromWide(wide[index]));
  }
  LocalFree(wide);
  return arguments;
}

void WriteStandardError(std::string_view text) {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (IsMissing(error) || text.empty()) {
    return;
  }
  DWORD mode = 0;
  if (!GetConsoleMode(error, &mode)) {
    WriteAll(error, text.data(), static_cast<std::uint32_t>(text.size()));
    return;
  }
  const std::wstring wide = WideFromUtf8(text);
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    DWORD written = 0;
    if (!WriteConsoleW(error, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    rest.remove_prefix(written);
  }
}

std::uint32_t FreshNumber() {
  static std::uint32_t drawn = 0;
  return (GetCurrentProcessId() * 2654435761U) ^ static_cast<std::uint32_t>(GetTickCount64()) ^
         (++drawn * 40503U);
}

ErrorNumber ShownNumber(ErrorNumber failure) { return failure & ~FolderMark; }

FailureCause CauseOf(ErrorNumber failure) {
  if (failure == (AccessDenied | FolderMark)) {
    return {FailureKind::IsAFolder, AccessDenied};
  }
  return CauseOfShownNumber(failure);
}

ErrorNumber OpenFileForReading(const char* name, Handle& handle) {
  return OpenNamed(name, GENERIC_READ, OPEN_EXISTING, handle);
}

// The access to delete lets an unfinished run take the file back, and a
// commit rename it, through its own handle.
ErrorNumber OpenExistingForWriting(const char* name, Handle& handle) {
  return OpenNamed(name, GENERIC_WRITE | DELETE, OPEN_EXISTING, handle);
}

ErrorNumber CreateNewFile(const char* name, Handle& handle) {
  ErrorNumber failure = OpenNamed(name, GENERIC_WRITE | DELETE, CREATE_NEW, handle);
  return failure == ERROR_ALREADY_EXISTS ? FileExists : failure;
}

// The sharing of the open already keeps every other writer out.
ErrorNumber LockForWriting(Handle) { return 0; }

// A file that is to be deleted cannot be opened any more.
bool HasName(Handle) { return true; }

ErrorNumber TakePermissionsOf(Handle, Handle) { return 0; }

ErrorNumber EmptyFile(Handle handle) {
  HANDLE file = ToWindows(handle);
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
    return LastError();
  }
  return 0;
}

ErrorNumber DuplicateHandle(Handle handle, Handle& copy) {
  HANDLE process = GetCurrentProcess();
  HANDLE duplicate = nullptr;
  if (!::DuplicateHandle(process, ToWindows(handle), process, &duplicate, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
    return LastError();
  }
  copy = FromWindows(duplicate);
  return 0;
}

ErrorNumber CloseFile(Handle handle) { return CloseHandle(ToWindows(handle)) ? 0 : LastError(); }

bool NamesOtherThanRegularFile(const char* name) {
  const std::wstring wide = WideFromUtf8(name);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return true;
  }
  HANDLE named = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (named == INVALID_HANDLE_VALUE) {
    return false;
  }
  bool other = GetFileType(named) != FILE_TYPE_DISK;
  CloseHandle(named);
  return other;
}

bool SameFile(Handle first, Handle second) {
  HANDLE a = ToWindows(first);
  return GetFileType(a) != FILE_TYPE_CHAR && SameFileInformation(a, ToWindows(second));
}

bool NamesFileOf(const char* name, Handle handle) {
  HANDLE named = CreateFileW(WideFromUtf8(name).c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) {
    return false;
  }
  bool same = GetFileType(named) != FILE_TYPE_CHAR && SameFileInformation(named, ToWindows(handle));
  CloseHandle(named);
  return same;
}

ErrorNumber CompareWithName(const char* name, Handle handle, bool& same) {
  same = false;
  HANDLE named = CreateFileW(WideFromUtf8(name).c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) {
    ErrorNumber failure = LastError();
    return failure == FileNotFound || failure == PathNotFound ? 0 : failure;
  }
  BY_HANDLE_FILE_INFORMATION a{};
  BY_HANDLE_FILE_INFORMATION b{};
  ErrorNumber failure = 0;
  if (!GetFileInformationByHandle(named, &a) ||
      !GetFileInformationByHandle(ToWindows(handle), &b)) {
    failure = LastError();
  } else {
    same = a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
  }
  CloseHandle(named);
  return failure;
}

StandardStream StandardStreamOf(const char* name) {
  HANDLE named = CreateFileW(WideFromUtf8(name).c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (named == INVALID_HANDLE_VALUE) {
    return StandardStream::None;
  }
  StandardStream found = StandardStream::None;
  if (GetFileType(named) == FILE_TYPE_DISK) {
    for (DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
      HANDLE stream = GetStdHandle(which);
      if (found == StandardStream::None && !IsMissing(stream) &&
          GetFileType(stream) == FILE_TYPE_DISK && SameFileInformation(named, stream)) {
        found = which == STD_OUTPUT_HANDLE ? StandardStream::Output : StandardStream::Error;
      }
    }
  }
  CloseHandle(named);
  return found;
}

ErrorNumber DuplicateStandardStream(StandardStream stream, Handle& handle) {
  return DuplicateHandle(
      FromWindows(
          GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE)),
      handle);
}

ErrorNumber StandardInput(Handle& handle) { return OpenStandard(standardInput, handle); }

ErrorNumber StandardOutput(Handle& handle) { return OpenStandard(standardOutput, handle); }

TargetKind KindOf(Handle handle) {
  switch (GetFileType(ToWindows(handle))) {
  case FILE_TYPE_DISK:
    return TargetKind::Disk;
  case FILE_TYPE_CHAR:
    return TargetKind::Character;
  case FILE_TYPE_PIPE:
    return TargetKind::Pipe;
  default:
    return TargetKind::Unknown;
  }
}

ErrorNumber ReadBytes(Handle handle, char* buffer, std::uint32_t capacity,
                      std::uint32_t& delivered) {
  DWORD count = 0;
  if (!ReadFile(ToWindows(handle), buffer, capacity, &count, nullptr)) {
    delivered = 0;
    return LastError();
  }
  delivered = count;
  return 0;
}

ErrorNumber WriteBytes(Handle handle, const char* bytes, std::uint32_t count) {
  WritingLocked locked(ToWindows(handle));
  return WriteAll(ToWindows(handle), bytes, count);
}

ErrorNumber WriteBytesAt(Handle handle, std::uint64_t offset, const char* bytes,
                         std::uint32_t count) {
  HANDLE file = ToWindows(handle);
  WritingLocked locked(file);
  LARGE_INTEGER here{};
  LARGE_INTEGER none{};
  if (!SetFilePointerEx(file, none, &here, FILE_CURRENT)) {
    return LastError();
  }
  LARGE_INTEGER there{};
  there.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file, there, nullptr, FILE_BEGIN)) {
    return LastError();
  }
  ErrorNumber failure = WriteAll(file, bytes, count);
  if (!SetFilePointerEx(file, here, nullptr, FILE_BEGIN) && failure == 0) {
    failure = LastError();
  }
  return failure;
}

ErrorNumber FlushToDisk(Handle handle) {
  return FlushFileBuffers(ToWindows(handle)) ? 0 : LastError();
}

// Called with the lock held, by the run's thread or the handler's: the name
// is converted in a buffer of its own, which needs no memory on the way out
// of a run that has run out of it.
void TakeBackFile(Handle handle, const char* name) {
  static std::array<wchar_t, 32768> wide{};
  HANDLE file = ToWindows(handle);
  if (GetFileType(file) != FILE_TYPE_DISK) {
    return;
  }
  // Emptied first: another name of the same file keeps nothing of this run,
  // and so does this one if it cannot be deleted.
  EmptyHeld(file);
  int length =
      MultiByteToWideChar(CP_UTF8, 0, name, -1, wide.data(), static_cast<int>(wide.size()));
  // Through a symbolic link the handle holds the file behind it, which is
  // not this run's to delete.
  if (length > 0 && NameIsThisFile(wide.data(), file)) {
    MarkForDeletion(file);
  }
}

NamedFile WhatNameLeadsTo(const char* name) {
  const std::wstring wide = WideFromUtf8(name);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return GetLastError() == ERROR_FILE_NOT_FOUND ? NamedFile::Nothing : NamedFile::Other;
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return NamedFile::Other;
  }
  HANDLE named = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (named == INVALID_HANDLE_VALUE) {
    return NamedFile::Other;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  bool single = GetFileType(named) == FILE_TYPE_DISK &&
                GetFileInformationByHandle(named, &information) && information.nNumberOfLinks == 1;
  CloseHandle(named);
  return single ? NamedFile::SingleNamedFile : NamedFile::Other;
}

std::size_t NameStart(std::string_view path) {
  std::size_t separator = path.find_last_of("\\/");
  return separator == std::string_view::npos ? 0 : separator + 1;
}

namespace {

std::string FullPathOf(const std::wstring& name) {
  DWORD length = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (length == 0) {
    return Utf8FromWide(name);
  }
  std::wstring full(length, L'\0');
  length = GetFullPathNameW(name.c_str(), length, full.data(), nullptr);
  full.resize(length);
  return Utf8FromWide(full);
}

} // namespace

// An existing file by the name that the system has for it, links followed,
// so that a link's replacement goes to its file and the link stays a link.
std::string TargetOf(const char* name) {
  const std::wstring wide = WideFromUtf8(name);
  HANDLE named = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (named == INVALID_HANDLE_VALUE) {
    return FullPathOf(wide);
  }
  std::array<wchar_t, 32768> path{};
  DWORD length = GetFinalPathNameByHandleW(named, path.data(), static_cast<DWORD>(path.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  CloseHandle(named);
  if (length == 0 || length >= path.size()) {
    return FullPathOf(wide);
  }
  return Utf8FromWide({path.data(), length});
}

ErrorNumber RenameToFreeName(Handle moved, const char* from, const char* to) {
  const std::wstring target = WideFromUtf8(to);
  if (moved != NoHandle) {
    return RenameByHandle(ToWindows(moved), target, 0, false) ? 0 : TakenNameIsInUse(LastError());
  }
  return MoveFileExW(WideFromUtf8(from).c_str(), target.c_str(), 0) ? 0
                                                                    : TakenNameIsInUse(LastError());
}

ErrorNumber ExchangeNames(const char*, const char*) { return NotSupported; }

ErrorNumber KeepSecondName(const char* existing, const char* second) {
  if (CreateHardLinkW(WideFromUtf8(second).c_str(), WideFromUtf8(existing).c_str(), nullptr)) {
    return 0;
  }
  ErrorNumber failure = LastError();
  if (failure == ERROR_ALREADY_EXISTS || failure == ERROR_FILE_EXISTS) {
    return FileExists;
  }
  return IsAnyOf(static_cast<DWORD>(failure),
                 {ERROR_INVALID_FUNCTION, ERROR_NOT_SUPPORTED, ERROR_INVALID_PARAMETER})
             ? NotSupported
             : failure;
}

// Replacing a file that is open needs the rename of Windows 10 1607 on; an
// older system, or a file system without it, replaces only a file that no
// handle holds, so the run lets go of its own first.
ErrorNumber ReplaceName(Handle moved, const char* from, const char* to, Handle& replaced) {
  const std::wstring target = WideFromUtf8(to);
  HANDLE file = moved != NoHandle ? ToWindows(moved) : OpenToRename(WideFromUtf8(from));
  if (file == INVALID_HANDLE_VALUE) {
    return LastError();
  }
  constexpr DWORD ReplaceEvenIfOpen = 3;
  constexpr DWORD Replace = 1;
  ErrorNumber failure = 0;
  if (!RenameByHandle(file, target, ReplaceEvenIfOpen, true)) {
    failure = LastError();
    if (IsAnyOf(static_cast<DWORD>(failure),
                {ERROR_INVALID_PARAMETER, ERROR_NOT_SUPPORTED, ERROR_INVALID_FUNCTION})) {
      if (replaced != NoHandle) {
        CloseHandle(ToWindows(replaced));
        replaced = NoHandle;
      }
      failure = RenameByHandle(file, target, Replace, false) ? 0 : LastError();
    }
  }
  if (moved == NoHandle) {
    CloseHandle(file);
  }
  return failure;
}

ErrorNumber RemoveName(const char* name) {
  return DeleteFileW(WideFromUtf8(name).c_str()) ? 0 : LastError();
}

// The lock of a folder is a mutex named by the folder's volume and index,
// which every run on the machine sees, and which goes with the last run
// that has it open: nothing is left in the folder.
ErrorNumber OpenFolderOf(const std::string& path, Folder& folder) {
  std::wstring name = WideFromUtf8(path.substr(0, NameStart(path)));
  if (name.empty()) {
    name = L".";
  }
  HANDLE opened = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    return LastError();
  }
  BY_HANDLE_FILE_INFORMATION information{};
  bool known = GetFileInformationByHandle(opened, &information);
  ErrorNumber failure = known ? 0 : LastError();
  CloseHandle(opened);
  if (!known) {
    return failure;
  }
  folder.device = information.dwVolumeSerialNumber;
  folder.index = (std::uint64_t{information.nFileIndexHigh} << 32U) | information.nFileIndexLow;
  std::array<wchar_t, 64> mutexName{};
  for (const wchar_t* space : {L"Global", L"Local"}) {
    swprintf(mutexName.data(), mutexName.size(), L"%ls\\morsenotes-commit-%08llx-%016llx", space,
             static_cast<unsigned long long>(folder.device),
             static_cast<unsigned long long>(folder.index));
    if (HANDLE mutex = CreateMutexW(nullptr, FALSE, mutexName.data())) {
      folder.handle = FromWindows(mutex);
      return 0;
    }
  }
  return LastError();
}

ErrorNumber LockFolder(Folder& folder) {
  DWORD waited = WaitForSingleObject(ToWindows(folder.handle), INFINITE);
  // A run that ended while it had the lock leaves it abandoned, and free.
  folder.locked = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
  return folder.locked ? 0 : LastError();
}

ErrorNumber FlushFolder(const Folder&) { return 0; }

void CloseFolder(Folder& folder) {
  if (folder.handle == NoHandle) {
    return;
  }
  if (folder.locked) {
    ReleaseMutex(ToWindows(folder.handle));
    folder.locked = false;
  }
  CloseHandle(ToWindows(folder.handle));
  folder.handle = NoHandle;
}

std::string ModuleName() {
  // Room for the longest path that Windows allows.
  std::array<wchar_t, 32768> path{};
  DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  std::wstring_view full(path.data(), length);
  std::size_t separator = full.find_last_of(L"\\/");
  return Utf8FromWide(separator == std::wstring_view::npos ? full : full.substr(separator + 1));
}

std::uint32_t ImageOffset(const void* codeAddress) {
  MEMORY_BASIC_INFORMATION region{};
  if (VirtualQuery(codeAddress, &region, sizeof region) == 0) {
    return 0;
  }
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(codeAddress) -
                                    reinterpret_cast<std::uintptr_t>(region.AllocationBase));
}

} // namespace platform
