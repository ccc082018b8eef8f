// The Windows side of the platform layer: kernel32 calls, available since
// Windows Vista, and the C runtime's _setmode.

// Set before any header, since every system header reads it.
#define _WIN32_WINNT 0x0600
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/platform.h"

#include <fcntl.h>
#include <io.h>

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

namespace {

HANDLE ToWindows(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

Handle FromWindows(HANDLE handle) { return reinterpret_cast<Handle>(handle); }

ErrorNumber LastError() { return static_cast<ErrorNumber>(GetLastError()); }

// Both files share reading only, so no other process can write either of
// them while this run holds it.
ErrorNumber OpenNamed(const char* name, DWORD access, DWORD disposition, Handle& handle) {
  HANDLE opened = CreateFileA(name, access, FILE_SHARE_READ, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    return LastError();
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

struct StandardStream {
  DWORD which;
  bool closed;
};

StandardStream standardInput{STD_INPUT_HANDLE, false};
StandardStream standardOutput{STD_OUTPUT_HANDLE, false};

void NoteIfClosed(StandardStream& stream) {
  HANDLE handle = GetStdHandle(stream.which);
  stream.closed = IsMissing(handle) || IsStale(handle);
}

ErrorNumber OpenStandard(const StandardStream& stream, Handle& handle) {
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

void EmptyFile(HANDLE file) {
  LARGE_INTEGER start{};
  if (SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
    SetEndOfFile(file);
  }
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
bool NameIsThisFile(const char* name, HANDLE held) {
  HANDLE named = CreateFileA(name, FILE_READ_ATTRIBUTES,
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

void TakeBack(HANDLE file, const char* name) {
  if (GetFileType(file) != FILE_TYPE_DISK) {
    return;
  }
  // Emptied first: another name of the same file keeps nothing of this run,
  // and so does this one if it cannot be deleted.
  EmptyFile(file);
  // Through a symbolic link the handle holds the file behind it, which is
  // not this run's to delete.
  if (NameIsThisFile(name, file)) {
    MarkForDeletion(file);
  }
}

// The files that an interruption takes back. The console control handler
// runs on a thread of its own, so it reads them only under the lock, and
// the run's own thread changes them only under the lock. A place is free
// while its handle is null.
SRWLOCK takeBackLock = SRWLOCK_INIT;

struct RememberedFile {
  HANDLE file = nullptr;
  std::string name;
};

std::array<RememberedFile, MostFilesTakenBack> remembered{};

class TakeBackLocked {
public:
  TakeBackLocked() { AcquireSRWLockExclusive(&takeBackLock); }
  ~TakeBackLocked() { ReleaseSRWLockExclusive(&takeBackLock); }
  TakeBackLocked(const TakeBackLocked&) = delete;
  TakeBackLocked& operator=(const TakeBackLocked&) = delete;
};

RememberedFile* PlaceOf(HANDLE file) {
  for (RememberedFile& place : remembered) {
    if (place.file == file) {
      return &place;
    }
  }
  return nullptr;
}

bool IsRemembered(HANDLE file) { return file != nullptr && PlaceOf(file) != nullptr; }

bool Remember(HANDLE file, const char* name) {
  RememberedFile* place = PlaceOf(nullptr);
  if (place == nullptr) {
    return false;
  }
  place->name = name;
  place->file = file;
  return true;
}

void ForgetTakeBack(HANDLE file) {
  if (RememberedFile* place = file != nullptr ? PlaceOf(file) : nullptr) {
    place->file = nullptr;
  }
}

// Ctrl-C, Ctrl-Break, the console window closing and the end of the session
// all end the process; the lock is never let go, so the run cannot touch
// the files again before the process is gone.
BOOL WINAPI TakeBackAndEnd(DWORD) {
  AcquireSRWLockExclusive(&takeBackLock);
  for (const RememberedFile& place : remembered) {
    if (place.file != nullptr) {
      TakeBack(place.file, place.name.c_str());
      CloseHandle(place.file);
    }
  }
  TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  return TRUE;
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

} // namespace

void PrepareProcess() {
  static bool prepared = false;
  if (prepared) {
    return;
  }
  prepared = true;
  WriteUntranslated(stdout, STD_OUTPUT_HANDLE);
  WriteUntranslated(stderr, STD_ERROR_HANDLE);
  SetConsoleCtrlHandler(TakeBackAndEnd, TRUE);
  NoteIfClosed(standardInput);
  NoteIfClosed(standardOutput);
}

ErrorNumber OpenFileForReading(const char* name, Handle& handle) {
  return OpenNamed(name, GENERIC_READ, OPEN_EXISTING, handle);
}

ErrorNumber CreateFileForWriting(const char* name, Handle& handle) {
  // The same call that gets hold of the file empties it, so an interruption
  // waits for both, and then finds the file remembered.
  TakeBackLocked locked;
  // The access to delete lets an unfinished run take the file back through
  // its own handle.
  ErrorNumber failure = OpenNamed(name, GENERIC_WRITE | DELETE, CREATE_ALWAYS, handle);
  if (failure == 0 && !Remember(ToWindows(handle), name)) {
    CloseHandle(ToWindows(handle));
    return TooManyOpenFiles;
  }
  return failure;
}

ErrorNumber HoldFileForWriting(const char* name, Handle& handle) {
  TakeBackLocked locked;
  ErrorNumber failure = OpenNamed(name, GENERIC_WRITE | DELETE, OPEN_ALWAYS, handle);
  if (failure != 0) {
    return failure;
  }
  // OPEN_ALWAYS tells an existing file by this error, set on success.
  bool created = GetLastError() != ERROR_ALREADY_EXISTS;
  if (created && !Remember(ToWindows(handle), name)) {
    TakeBack(ToWindows(handle), name);
    CloseHandle(ToWindows(handle));
    return TooManyOpenFiles;
  }
  return 0;
}

ErrorNumber EmptyHeldFile(Handle handle, const char* name) {
  HANDLE file = ToWindows(handle);
  if (GetFileType(file) != FILE_TYPE_DISK) {
    return 0;
  }
  TakeBackLocked locked;
  bool rememberedBefore = IsRemembered(file);
  if (!rememberedBefore && !Remember(file, name)) {
    return TooManyOpenFiles;
  }
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
    ErrorNumber failure = LastError();
    if (!rememberedBefore) {
      ForgetTakeBack(file);
    }
    return failure;
  }
  return 0;
}

bool NamesOtherThanRegularFile(const char* name) {
  DWORD attributes = GetFileAttributesA(name);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return true;
  }
  HANDLE named = CreateFileA(name, FILE_READ_ATTRIBUTES,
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
  HANDLE file = ToWindows(handle);
  // Only the run's own thread changes which files are remembered, so it may
  // look without the lock; a write to such a file never overlaps its
  // take-back.
  if (IsRemembered(file)) {
    TakeBackLocked locked;
    return WriteAll(file, bytes, count);
  }
  return WriteAll(file, bytes, count);
}

ErrorNumber WriteBytesAt(Handle handle, std::uint64_t offset, const char* bytes,
                         std::uint32_t count) {
  HANDLE file = ToWindows(handle);
  TakeBackLocked locked;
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

ErrorNumber CloseFile(Handle handle) {
  HANDLE file = ToWindows(handle);
  TakeBackLocked locked;
  ForgetTakeBack(file);
  if (!CloseHandle(file)) {
    return LastError();
  }
  return 0;
}

void DiscardFile(Handle handle, const char* name) {
  HANDLE file = ToWindows(handle);
  TakeBackLocked locked;
  if (IsRemembered(file)) {
    ForgetTakeBack(file);
    TakeBack(file, name);
  }
  CloseHandle(file);
}

std::string ModuleName() {
  // Room for the longest path that Windows allows.
  std::array<char, 32768> path{};
  DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
  std::string_view full(path.data(), length);
  std::size_t separator = full.find_last_of("\\/");
  return std::string(separator == std::string_view::npos ? full : full.substr(separator + 1));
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
