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
bool NameIsThisFile(const std::wstring& name, HANDLE held) {
  HANDLE named = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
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

void TakeBack(HANDLE file, const std::wstring& name) {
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
// while its handle is null. The names are kept as the wide calls take them,
// so that the handler has nothing to convert.
SRWLOCK takeBackLock = SRWLOCK_INIT;

struct RememberedFile {
  HANDLE file = nullptr;
  std::wstring name;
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
  place->name = WideFromUtf8(name);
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
      TakeBack(place.file, place.name);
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
  NoteIfClosed(standardInput);
  NoteIfClosed(standardOutput);
}

void TakeBackOnSignals() { SetConsoleCtrlHandler(TakeBackAndEnd, TRUE); }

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
    TakeBack(ToWindows(handle), WideFromUtf8(name));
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
  HANDLE process = GetCurrentProcess();
  HANDLE copy = nullptr;
  if (!DuplicateHandle(
          process,
          GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE),
          process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    return LastError();
  }
  handle = FromWindows(copy);
  return 0;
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

ErrorNumber CloseFile(Handle& handle) {
  HANDLE file = ToWindows(handle);
  TakeBackLocked locked;
  ForgetTakeBack(file);
  if (!CloseHandle(file)) {
    return LastError();
  }
  return 0;
}

void DiscardFile(Handle handle, const char*) {
  HANDLE file = ToWindows(handle);
  TakeBackLocked locked;
  if (RememberedFile* place = file != nullptr ? PlaceOf(file) : nullptr) {
    // The remembered name needs no conversion, which could run out of
    // memory on the way out of a run that already has.
    TakeBack(file, place->name);
    place->file = nullptr;
  }
  CloseHandle(file);
}

namespace {

std::size_t FolderEnd(const std::wstring& path) {
  std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? 0 : separator + 1;
}

// ".NAME.morsenotes-" or ".NAME.morsenotes-old-" and six hex digits, beside
// `path`; a new number for every name asked for in this process.
std::wstring BesideName(const std::wstring& path, std::wstring_view kind) {
  static std::uint32_t drawn = 0;
  std::uint32_t number = (GetCurrentProcessId() * 2654435761U) ^
                         static_cast<std::uint32_t>(GetTickCount64()) ^ (++drawn * 40503U);
  std::array<wchar_t, 7> digits{};
  for (std::size_t k = 0; k < 6; ++k) {
    digits[k] = L"0123456789abcdef"[(number >> (4 * k)) & 0xFU];
  }
  std::size_t end = FolderEnd(path);
  std::wstring name = path.substr(0, end);
  name.append(L".").append(path.substr(end)).append(L".morsenotes").append(kind);
  return name.append(digits.data(), 6);
}

// Renames the file of `file`, which must have been opened with the access
// to delete, without replacing what `name` may lead to.
bool RenameHeld(HANDLE file, const std::wstring& name) {
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::copy(name.begin(), name.end(), info->FileName);
  return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size()));
}

ErrorNumber CreateTemporary(Replacement& replacement) {
  const std::wstring target = WideFromUtf8(replacement.target);
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::wstring name = BesideName(target, L"-");
    TakeBackLocked locked;
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) {
        continue;
      }
      return LastError();
    }
    replacement.temporary = Utf8FromWide(name);
    if (!Remember(file, replacement.temporary.c_str())) {
      MarkForDeletion(file);
      CloseHandle(file);
      replacement.temporary.clear();
      return TooManyOpenFiles;
    }
    replacement.written = FromWindows(file);
    return 0;
  }
  return ERROR_FILE_EXISTS;
}

// Holds an existing regular target with a single name, as the holding in
// place does; false where the target is to be written in place.
ErrorNumber HoldExistingTarget(const char* name, HANDLE& held, bool& inPlace) {
  Handle opened = NoHandle;
  if (ErrorNumber failure = OpenNamed(name, GENERIC_WRITE | DELETE, OPEN_EXISTING, opened)) {
    return failure;
  }
  held = ToWindows(opened);
  BY_HANDLE_FILE_INFORMATION information{};
  inPlace = GetFileType(held) != FILE_TYPE_DISK ||
            !GetFileInformationByHandle(held, &information) || information.nNumberOfLinks > 1;
  if (inPlace) {
    CloseHandle(held);
    held = nullptr;
  }
  return 0;
}

// The name of the file that `held` has open, links followed: the target
// that a link's replacement goes to, so that the link stays a link.
std::string FinalNameOf(HANDLE held, const char* name) {
  std::array<wchar_t, 32768> path{};
  DWORD length = GetFinalPathNameByHandleW(held, path.data(), static_cast<DWORD>(path.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= path.size()) {
    return TargetOf(name);
  }
  return Utf8FromWide({path.data(), length});
}

} // namespace

std::string TargetOf(const char* name) {
  const std::wstring wide = WideFromUtf8(name);
  DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) {
    return name;
  }
  std::wstring full(length, L'\0');
  length = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  full.resize(length);
  return Utf8FromWide(full);
}

ErrorNumber PrepareReplacement(const char* name, Replacement& replacement, bool& inPlace) {
  inPlace = true;
  DWORD attributes = GetFileAttributesW(WideFromUtf8(name).c_str());
  bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if ((!exists && GetLastError() != ERROR_FILE_NOT_FOUND) ||
      (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)) {
    return 0;
  }
  HANDLE held = nullptr;
  if (exists) {
    if (ErrorNumber failure = HoldExistingTarget(name, held, inPlace)) {
      return failure;
    }
    if (inPlace) {
      return 0;
    }
  }
  replacement.target = held != nullptr ? FinalNameOf(held, name) : TargetOf(name);
  if (ErrorNumber failure = CreateTemporary(replacement)) {
    if (held != nullptr) {
      CloseHandle(held);
    }
    inPlace = true;
    return failure == AccessDenied ? 0 : failure;
  }
  replacement.held = held != nullptr ? FromWindows(held) : NoHandle;
  inPlace = false;
  return 0;
}

ErrorNumber FlushToDisk(Handle handle) {
  return FlushFileBuffers(ToWindows(handle)) ? 0 : LastError();
}

ErrorNumber CommitReplacements(std::vector<Replacement*>& replacements, std::size_t& failed) {
  TakeBackLocked locked;
  std::size_t setAside = 0;
  std::size_t renamed = 0;
  ErrorNumber failure = 0;
  for (; setAside < replacements.size(); ++setAside) {
    const Replacement& replacement = *replacements[setAside];
    if (replacement.held != NoHandle &&
        !RenameHeld(ToWindows(replacement.held),
                    BesideName(WideFromUtf8(replacement.target), L"-old-"))) {
      failure = LastError();
      failed = setAside;
      break;
    }
  }
  for (; failure == 0 && renamed < replacements.size(); ++renamed) {
    const Replacement& replacement = *replacements[renamed];
    if (!RenameHeld(ToWindows(replacement.written), WideFromUtf8(replacement.target))) {
      failure = LastError();
      failed = renamed;
      break;
    }
  }
  if (failure != 0) {
    while (renamed-- > 0) {
      RenameHeld(ToWindows(replacements[renamed]->written),
                 WideFromUtf8(replacements[renamed]->temporary));
    }
    while (setAside-- > 0) {
      if (replacements[setAside]->held != NoHandle) {
        RenameHeld(ToWindows(replacements[setAside]->held),
                   WideFromUtf8(replacements[setAside]->target));
      }
    }
    return failure;
  }
  for (Replacement* replacement : replacements) {
    ForgetTakeBack(ToWindows(replacement->written));
    if (replacement->held != NoHandle) {
      MarkForDeletion(ToWindows(replacement->held));
    }
  }
  return 0;
}

void LetGoOfTarget(Replacement& replacement) {
  if (replacement.held != NoHandle) {
    CloseHandle(ToWindows(replacement.held));
    replacement.held = NoHandle;
  }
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
