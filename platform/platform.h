#pragma once

// The operating-system services that the channels, the commit of a run's
// outputs and the failure report need, and nothing more: each a single
// step that every system gives. Each operating system has one source file
// that implements this header; the build picks it. A failure comes back as
// an ErrorNumber, 0 meaning success: ShownNumber gives the Windows error
// number that the dialogue's report shows, CauseOf what the system said.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using Handle = std::intptr_t;
using ErrorNumber = std::int32_t;

inline constexpr Handle NoHandle = -1;

inline constexpr ErrorNumber FileNotFound = 2;
inline constexpr ErrorNumber PathNotFound = 3;
inline constexpr ErrorNumber TooManyOpenFiles = 4;
inline constexpr ErrorNumber AccessDenied = 5;
inline constexpr ErrorNumber InvalidHandle = 6;
inline constexpr ErrorNumber GeneralFailure = 31;
inline constexpr ErrorNumber SharingViolation = 32;
// The file system cannot do what was asked, such as exchanging two names.
inline constexpr ErrorNumber NotSupported = 50;
// A file made only where its name is free found the name taken.
inline constexpr ErrorNumber FileExists = 80;
inline constexpr ErrorNumber BrokenPipe = 109;
inline constexpr ErrorNumber DiskFull = 112;
inline constexpr ErrorNumber NameTooLong = 206;
// A write to a pipe whose reader has gone.
inline constexpr ErrorNumber PipeClosed = 232;

// Why a call failed, sorted the same way on every system into the causes
// that users know from other tools; any other code of the system is Other,
// with its number.
enum class FailureKind {
  NoSuchFile,
  NotAFolder,
  PermissionDenied,
  IsAFolder,
  InUse,
  NoSpace,
  FileTooLarge,
  ReadOnlyFileSystem,
  InvalidName,
  TooManyFilesOpen,
  InputOutput,
  ReaderGone,
  // A standard stream that the program was started without.
  StreamClosed,
  Other,
};

struct FailureCause {
  FailureKind kind;
  // The system's own code: errno on Linux, the error number on Windows.
  std::int32_t systemNumber;
};

// For the failures that this layer returns, and the channels' own numbers.
ErrorNumber ShownNumber(ErrorNumber failure);
FailureCause CauseOf(ErrorNumber failure);
// The cause of a failure told by a Windows error number alone.
FailureCause CauseOfShownNumber(ErrorNumber number);

// --- The process ---------------------------------------------------------

// Sets the process up, once, before its first run: a closed standard stream
// is noted and its number taken, so that no file opened later can pose as
// it, and a write to a pipe whose reader has gone fails instead of ending
// the process.
void PrepareProcess();
// For the program's own process only, not for a host that runs conversions
// (a fuzzer keeps its signals): every signal whose default action ends the
// process or dumps core and that can be caught, and the console's break,
// first calls `takeBack`, then ends the process as it would have (128 + n,
// a core dump where the system makes one). A signal that the process was
// started to ignore stays ignored. A write past the file size limit fails
// as a write to a full disk does instead of ending the process. `takeBack`
// runs in a signal handler, or on a thread of its own while the run's
// thread waits: it may only make calls that are safe there.
void TakeBackOnInterruptions(void (*takeBack)());
// Holds every such interruption off until LetInterruptionsThrough; one
// that comes meanwhile waits, and then ends the process. Not nested.
void HoldInterruptions();
void LetInterruptionsThrough();

// The program's arguments, its own name first, each in UTF-8, whatever the
// system hands `main`: on Windows `argv` is in the ANSI code page, which
// cannot hold every name a user gives.
std::vector<std::string> ArgumentsInUtf8(int argc, char** argv);

// Writes UTF-8 text on standard error: its bytes to a file or a pipe, its
// characters to a console, which would show other bytes as other letters.
void WriteStandardError(std::string_view text);

// A number that differs from call to call and from process to process, for
// names that must not be guessed twice.
std::uint32_t FreshNumber();

// --- Opening and holding files -------------------------------------------
// File names are UTF-8 throughout. A file opened for writing is shared for
// reading only: no other program may write it while the run holds it.

// Opens an existing file for reading; others may read it too, none may write.
ErrorNumber OpenFileForReading(const char* name, Handle& handle);
// Opens what `name` leads to for writing, as it is; FileNotFound where the
// name is free. A FIFO waits here for its reader.
ErrorNumber OpenExistingForWriting(const char* name, Handle& handle);
// Makes a new empty regular file, only where the name is free (FileExists
// otherwise; a link that leads nowhere counts as taken), with the
// permissions that new files get.
ErrorNumber CreateNewFile(const char* name, Handle& handle);
// Holds an open regular file against every other run of the program and
// every program that locks its files: SharingViolation where one holds it.
ErrorNumber LockForWriting(Handle handle);
// Whether the open file still has a name: another run may have removed it
// between the open and the lock.
bool HasName(Handle handle);
// Gives `file` the permissions of `model`, where the system has them.
ErrorNumber TakePermissionsOf(Handle model, Handle file);
ErrorNumber EmptyFile(Handle handle);
// A second handle of the same open file, which holds the same lock.
ErrorNumber DuplicateHandle(Handle handle, Handle& copy);
// The handle is released even where the close fails.
ErrorNumber CloseFile(Handle handle);

// Whether `name` leads to something that is there and is not a regular
// file, such as a FIFO, whose opening for writing would wait for a reader.
bool NamesOtherThanRegularFile(const char* name);
// Whether both handles lead to the same file. A character device never
// counts: a terminal or a null device takes any number of streams.
bool SameFile(Handle first, Handle second);
// Whether `name` leads to the file open as `handle`, by the same rule.
bool NamesFileOf(const char* name, Handle handle);
// The same, with the reason where it cannot be told; a name that leads
// nowhere is no failure.
ErrorNumber CompareWithName(const char* name, Handle handle, bool& same);

enum class StandardStream { None, Output, Error };
// The standard stream, output or error, whose regular file `name` leads
// to: such an output is written as the stream is, never emptied, replaced
// or taken back.
StandardStream StandardStreamOf(const char* name);
// A second handle of the stream, which writes where the stream does and
// which the run may close.
ErrorNumber DuplicateStandardStream(StandardStream stream, Handle& handle);
ErrorNumber StandardInput(Handle& handle);
ErrorNumber StandardOutput(Handle& handle);

enum class TargetKind { Disk, Character, Pipe, Unknown };
TargetKind KindOf(Handle handle);

// --- Reading and writing -------------------------------------------------

// One read of up to `capacity` bytes; 0 delivered means the end of the data.
ErrorNumber ReadBytes(Handle handle, char* buffer, std::uint32_t capacity,
                      std::uint32_t& delivered);
// Writes all `count` bytes, or reports why it could not.
ErrorNumber WriteBytes(Handle handle, const char* bytes, std::uint32_t count);
// Overwrites `count` bytes of a regular file from `offset` on; the place of
// the next WriteBytes stays where it was.
ErrorNumber WriteBytesAt(Handle handle, std::uint64_t offset, const char* bytes,
                         std::uint32_t count);
// Makes the file's bytes durable.
ErrorNumber FlushToDisk(Handle handle);

// Empties a regular file and removes `name` where it still leads to it;
// leaves alone a file of any other kind, and one that another run holds
// now. Safe where `takeBack` of TakeBackOnInterruptions runs.
void TakeBackFile(Handle handle, const char* name);

// --- Names in a folder ---------------------------------------------------

// What an output's name leads to: nothing yet, a regular file with this
// one name, which the run may replace by another, or anything else (a
// device, a FIFO, a file with a second name, a link that leads nowhere, a
// name that cannot be looked at), which is written in place.
enum class NamedFile { Nothing, SingleNamedFile, Other };
NamedFile WhatNameLeadsTo(const char* name);
// The name of the file that an output of `name` replaces: a symbolic link
// followed once, the folder made absolute, so that two names of one target
// compare equal.
std::string TargetOf(const char* name);
// Where the file's own name starts in `path`, after its folder's.
std::size_t NameStart(std::string_view path);
// The longest name of a file in a folder, in bytes of UTF-8.
inline constexpr std::size_t MostNameBytes = 255;

// The file open as `moved`, named `from`, takes the name `to` only where
// `to` is free: SharingViolation where another file has it.
ErrorNumber RenameToFreeName(Handle moved, const char* from, const char* to);
// The two names swap their files in one step; NotSupported where the file
// system cannot.
ErrorNumber ExchangeNames(const char* first, const char* second);
// Gives the file of `existing` the further name `second`, which must be
// free (FileExists otherwise); NotSupported where the file system has no
// second names.
ErrorNumber KeepSecondName(const char* existing, const char* second);
// The file open as `moved`, named `from`, takes the name `to` in one step,
// in place of the file there, which this run may hold as `replaced`. A
// system that cannot replace a file that is open lets go of `replaced`
// first and sets it to NoHandle.
ErrorNumber ReplaceName(Handle moved, const char* from, const char* to, Handle& replaced);
ErrorNumber RemoveName(const char* name);

// The folder that holds a file, as one commit into it sees it.
struct Folder {
  Handle handle = NoHandle;
  // Tells two folders apart and orders them, whatever names lead there.
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  bool locked = false;
};
// Opens the folder of `path`, and tells which it is.
ErrorNumber OpenFolderOf(const std::string& path, Folder& folder);
// Waits until no other run commits into the folder, and keeps the others
// waiting until CloseFolder; leaves nothing behind in the folder.
ErrorNumber LockFolder(Folder& folder);
// Makes the names in the folder durable. A file system that has no such
// step succeeds.
ErrorNumber FlushFolder(const Folder& folder);
void CloseFolder(Folder& folder);

// --- The failure report --------------------------------------------------

// The file name of the running program, without its folder.
std::string ModuleName();
// The offset of a code address from the start of the loaded image holding it.
std::uint32_t ImageOffset(const void* codeAddress);

} // namespace platform

// The address that the function using it returns to, for ImageOffset. The
// web core's report shows no place, and asking there would cost the core a
// map of its own code offsets.
#ifdef __EMSCRIPTEN__
#define MORSENOTES_RETURN_ADDRESS() nullptr
#else
#define MORSENOTES_RETURN_ADDRESS() __builtin_return_address(0)
#endif
