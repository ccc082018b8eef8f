#pragma once

// The operating-system services that the channels and the failure report
// need, and nothing more. Each operating system has one source file that
// implements this header; the build picks it. A failure comes back as an
// ErrorNumber, 0 meaning success: ShownNumber gives the Windows error number
// that the dialogue's report shows, CauseOf what the system said.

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
inline constexpr ErrorNumber BrokenPipe = 109;
inline constexpr ErrorNumber DiskFull = 112;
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

enum class TargetKind { Disk, Character, Pipe, Unknown };

// The most files that one run writes at a time, and so the most that an
// interruption may have to take back.
inline constexpr std::size_t MostFilesTakenBack = 6;

// Sets the process up once, before the first run: a closed standard stream
// is noted and its number taken, so that no file opened later can pose as it.
void PrepareProcess();
// For the program's own process only, not for a host that runs conversions
// (a fuzzer keeps its signals): every signal that would end the process and
// can be caught, and the console's break, first takes back the unfinished
// outputs, then ends the process as it would have (128 + n). A signal that
// the process was started to ignore stays ignored. A write past the file
// size limit fails as a write to a full disk does instead of ending it.
void TakeBackOnSignals();

// The program's arguments, its own name first, each in UTF-8, whatever the
// system hands `main`: on Windows `argv` is in the ANSI code page, which
// cannot hold every name a user gives.
std::vector<std::string> ArgumentsInUtf8(int argc, char** argv);

// Writes UTF-8 text on standard error: its bytes to a file or a pipe, its
// characters to a console, which would show other bytes as other letters.
void WriteStandardError(std::string_view text);

// File names are UTF-8 throughout.
// Opens an existing file for reading; others may read it too, none may write.
ErrorNumber OpenFileForReading(const char* name, Handle& handle);
// Creates a file, or empties an existing one once it is held; others may
// read it, none may write it.
ErrorNumber CreateFileForWriting(const char* name, Handle& handle);
// The two halves of CreateFileForWriting, for a run that must hold all its
// outputs before it empties any: the first holds the file as it is (a file
// that it had to create is taken back if the run does not end normally),
// the second empties it, and from then on the file is taken back too.
ErrorNumber HoldFileForWriting(const char* name, Handle& handle);
ErrorNumber EmptyHeldFile(Handle handle, const char* name);
// Whether `name` leads to something that is there and is not a regular
// file, such as a FIFO, whose opening for writing would wait for a reader.
bool NamesOtherThanRegularFile(const char* name);
// Whether both handles lead to the same file. A character device never
// counts: a terminal or a null device takes any number of streams.
bool SameFile(Handle first, Handle second);
// Whether `name` leads to the file open as `handle`, by the same rule.
bool NamesFileOf(const char* name, Handle handle);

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

TargetKind KindOf(Handle handle);

// One read of up to `capacity` bytes; 0 delivered means the end of the data.
ErrorNumber ReadBytes(Handle handle, char* buffer, std::uint32_t capacity,
                      std::uint32_t& delivered);
// Writes all `count` bytes, or reports why it could not.
ErrorNumber WriteBytes(Handle handle, const char* bytes, std::uint32_t count);
// Overwrites `count` bytes of a regular file from `offset` on; the place of
// the next WriteBytes stays where it was.
ErrorNumber WriteBytesAt(Handle handle, std::uint64_t offset, const char* bytes,
                         std::uint32_t count);
// A file that an unfinished run would take back stays so when its close
// fails: `handle` is then what still holds it, for DiscardFile.
ErrorNumber CloseFile(Handle& handle);

// An output written beside its target, in a temporary file of the same
// folder that takes the target's place only when the whole run is done,
// so that a target is never seen half written.
struct Replacement {
  // The file that the output replaces, a symbolic link followed once.
  std::string target;
  // ".NAME.morsenotes-XXXXXX" beside it.
  std::string temporary;
  // An existing target, held against other runs; NoHandle where there is
  // none yet.
  Handle held = NoHandle;
  // The temporary, which the run writes.
  Handle written = NoHandle;
};
// Where `name` is a regular file with no other name, or nothing yet, and a
// file can be made in its folder: holds the target as HoldFileForWriting
// does, without changing it, and creates the temporary with the target's
// permissions, taken back if the run does not end normally. Otherwise sets
// `inPlace` and opens nothing: the output is written into the target.
ErrorNumber PrepareReplacement(const char* name, Replacement& replacement, bool& inPlace);
// The name that PrepareReplacement takes as the target of `name`, to tell
// two names of one target apart from two targets.
std::string TargetOf(const char* name);
// Makes the temporary's bytes durable.
ErrorNumber FlushToDisk(Handle handle);
// Puts every temporary in its target's place, all or none, with every
// interruption held off: each existing target is set aside, each temporary
// renamed onto its target, then the old ones removed and the folders
// synced. Where a rename fails, the ones done are undone, every target is
// as before, and `failed` is the index of the one that could not be
// replaced. The temporaries are no longer taken back after success.
ErrorNumber CommitReplacements(std::vector<Replacement*>& replacements, std::size_t& failed);
// Lets go of the target that the replacement holds. The temporary belongs
// to the channel that writes it, and goes with it.
void LetGoOfTarget(Replacement& replacement);
// Closes a file opened for writing as `name`, taking it back if it is one
// to take back (emptied or created by this run): a regular file is emptied
// and, unless `name` is only a link to it, removed while still held. A file
// only held, a device, a pipe or a socket is left as it is.
void DiscardFile(Handle handle, const char* name);

// The file name of the running program, without its folder.
std::string ModuleName();
// The offset of a code address from the start of the loaded image holding it.
std::uint32_t ImageOffset(const void* codeAddress);

} // namespace platform
