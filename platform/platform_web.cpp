// The web side of the platform layer: the files of a run are strings in
// memory, reached by names as a folder's files are, standard output is one
// more such file, and nothing can interrupt a run, so nothing is taken back
// but by the run itself.

#include "platform/platform_web.h"

#include "platform/platform.h"

#include <emscripten.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

namespace {

// No name that the page gives holds angle brackets.
constexpr std::string_view StandardOutputName = "<standard output>";

using File = std::shared_ptr<std::string>;

// Names lead to files; a file may have several names, or none left.
std::map<std::string, File, std::less<>> names;
// Kept apart from `names`, so that standard error can never be opened as a file.
std::string standardError;

// Shares the file's bytes, so they outlast the removal of its names while a handle is open. The
// position serves reading only; writes append or name their offset.
struct OpenFile {
  File file;
  std::size_t position = 0;
  bool open = false;
};

// Handles are indices into this table.
std::vector<OpenFile> opened;

// The handle is not checked, so it must come from Open. The reference holds only until the next
// Open, which may move the table.
OpenFile& OpenedAs(Handle handle) { return opened[static_cast<std::size_t>(handle)]; }

File FileNamed(std::string_view name) {
  auto found = names.find(name);
  return found == names.end() ? nullptr : found->second;
}

// Takes the first closed slot: with 0, 1 and 2 given out and 1 closed, the next handle is 1. A
// handle kept after CloseFile may therefore lead to another file.
Handle Open(File file) {
  for (std::size_t k = 0; k < opened.size(); ++k) {
    if (!opened[k].open) {
      opened[k] = {std::move(file), 0, true};
      return static_cast<Handle>(k);
    }
  }
  opened.push_back({std::move(file), 0, true});
  return static_cast<Handle>(opened.size() - 1);
}

// Made on first use and then shared, so every handle to standard output adds to the same bytes.
File StandardOutputFile() {
  File& file = names[std::string(StandardOutputName)];
  if (file == nullptr) {
    file = std::make_shared<std::string>();
  }
  return file;
}

// The page shows how far a long run has come: the share of the input read,
// told every 16 KiB, some three thousand words of text.
constexpr std::size_t ProgressStep = 16 * 1024;

// The page need not set onProgress; without it nothing is told.
EM_JS(void, TellProgress, (double done, double total), {
  if (Module["onProgress"]) {
    Module["onProgress"](done, total);
  }
});

} // namespace

namespace web {

// Puts a new string in place rather than changing the old one, so a handle already open keeps
// reading the old bytes.
void SetFile(std::string_view name, std::string_view bytes) {
  names.insert_or_assign(std::string(name), std::make_shared<std::string>(bytes));
}

// Null if there is no such file. The bytes belong to the table, so the pointer must not be used
// after the file is replaced or removed, or after ForgetFiles.
const std::string* FileNamed(std::string_view name) {
  File file = platform::FileNamed(name);
  return file.get();
}

// Empties the handle table too, so no handle from before may be used afterwards.
void ForgetFiles() {
  names.clear();
  opened.clear();
  standardError.clear();
}

const std::string& StandardErrorText() { return standardError; }

} // namespace web

ErrorNumber ShownNumber(ErrorNumber failure) { return failure; }

FailureCause CauseOf(ErrorNumber failure) { return CauseOfShownNumber(failure); }

void PrepareProcess() {}

void TakeBackOnInterruptions(void (*)()) {}

void HoldInterruptions() {}

void LetInterruptionsThrough() {}

std::vector<std::string> ArgumentsInUtf8(int argc, char** argv) { return {argv, argv + argc}; }

void WriteStandardError(std::string_view text) { standardError.append(text); }

// The multiplier is odd, so no number repeats within 2^32 draws. The sequence is the same each
// time the module is loaded, beginning with 2654435761.
std::uint32_t FreshNumber() {
  static std::uint32_t drawn = 0;
  return ++drawn * 2654435761U;
}

ErrorNumber OpenFileForReading(const char* name, Handle& handle) {
  File file = FileNamed(name);
  if (file == nullptr) {
    return FileNotFound;
  }
  handle = Open(std::move(file));
  return 0;
}

// Handles carry no access mode here, so opening for writing is the same as opening for reading,
// and a missing name fails alike.
ErrorNumber OpenExistingForWriting(const char* name, Handle& handle) {
  return OpenFileForReading(name, handle);
}

ErrorNumber CreateNewFile(const char* name, Handle& handle) {
  // Looking the name up this way adds an empty entry if there is none; it is filled below before
  // anything else can see it. An existing file is left as it was.
  File& file = names[name];
  if (file != nullptr) {
    return FileExists;
  }
  file = std::make_shared<std::string>();
  handle = Open(file);
  return 0;
}

ErrorNumber LockForWriting(Handle) { return 0; }

bool HasName(Handle) { return true; }

ErrorNumber TakePermissionsOf(Handle, Handle) { return 0; }

ErrorNumber EmptyFile(Handle handle) {
  OpenedAs(handle).file->clear();
  return 0;
}

// The copy shares the bytes but has a position of its own, which starts at 0 wherever the original
// stands.
ErrorNumber DuplicateHandle(Handle handle, Handle& copy) {
  copy = Open(OpenedAs(handle).file);
  return 0;
}

// Lets go of the bytes and marks the slot free for Open. If no name or other handle holds the
// file, its bytes are freed here.
ErrorNumber CloseFile(Handle handle) {
  OpenedAs(handle) = {};
  return 0;
}

bool NamesOtherThanRegularFile(const char*) { return false; }

// Compares which string the handles share, not what it holds: two files with equal bytes are
// different files.
bool SameFile(Handle first, Handle second) { return OpenedAs(first).file == OpenedAs(second).file; }

bool NamesFileOf(const char* name, Handle handle) {
  File file = FileNamed(name);
  return file != nullptr && file == OpenedAs(handle).file;
}

ErrorNumber CompareWithName(const char* name, Handle handle, bool& same) {
  same = NamesFileOf(name, handle);
  return 0;
}

StandardStream StandardStreamOf(const char*) { return StandardStream::None; }

ErrorNumber DuplicateStandardStream(StandardStream, Handle&) { return GeneralFailure; }

// Standard input holds nothing: the page runs with a direction only.
ErrorNumber StandardInput(Handle& handle) {
  handle = Open(std::make_shared<std::string>());
  return 0;
}

ErrorNumber StandardOutput(Handle& handle) {
  handle = Open(StandardOutputFile());
  return 0;
}

// Standard output is known by its shared string, so a duplicate of its handle is a Pipe as well.
TargetKind KindOf(Handle handle) {
  return OpenedAs(handle).file == FileNamed(StandardOutputName) ? TargetKind::Pipe
                                                                : TargetKind::Disk;
}

ErrorNumber ReadBytes(Handle handle, char* buffer, std::uint32_t capacity,
                      std::uint32_t& delivered) {
  delivered = 0;
  OpenFile& file = OpenedAs(handle);
  const std::string& bytes = *file.file;
  // At the end, success with 0 delivered tells the caller that the input is over.
  if (file.position >= bytes.size()) {
    return 0;
  }
  delivered =
      static_cast<std::uint32_t>(std::min<std::size_t>(capacity, bytes.size() - file.position));
  std::memcpy(buffer, bytes.data() + file.position, delivered);
  // Tells the page only when a read crosses a multiple of 16384: from 16000, a read of 1000 ends
  // at 17000, and the quotient goes from 0 to 1. A read across several multiples tells once.
  if ((file.position + delivered) / ProgressStep != file.position / ProgressStep) {
    TellProgress(static_cast<double>(file.position + delivered), static_cast<double>(bytes.size()));
  }
  file.position += delivered;
  return 0;
}

// Adds at the end of the file, whatever the handle's position.
ErrorNumber WriteBytes(Handle handle, const char* bytes, std::uint32_t count) {
  OpenedAs(handle).file->append(bytes, count);
  return 0;
}

ErrorNumber WriteBytesAt(Handle handle, std::uint64_t offset, const char* bytes,
                         std::uint32_t count) {
  std::string& file = *OpenedAs(handle).file;
  // Only bytes already there can be overwritten. In a file of 10 bytes, offset 8 takes 2 bytes;
  // with 3 the call fails before anything is changed.
  if (offset + count > file.size()) {
    return GeneralFailure;
  }
  std::memcpy(file.data() + offset, bytes, count);
  return 0;
}

ErrorNumber FlushToDisk(Handle) { return 0; }

// Emptied first, so that other names and handles of the file keep nothing of this run. The name
// goes only if it still leads to this file; one that has since been given to another file stays.
void TakeBackFile(Handle handle, const char* name) {
  OpenedAs(handle).file->clear();
  if (NamesFileOf(name, handle)) {
    names.erase(names.find(name));
  }
}

// Every output is written beside its target and put in its place when the
// run is done, as on the other systems: a run that fails leaves an old file
// as it was.
NamedFile WhatNameLeadsTo(const char* name) {
  return FileNamed(name) == nullptr ? NamedFile::Nothing : NamedFile::SingleNamedFile;
}

std::string TargetOf(const char* name) { return name; }

std::size_t NameStart(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

ErrorNumber RenameToFreeName(Handle, const char* from, const char* to) {
  if (FileNamed(to) != nullptr) {
    return SharingViolation;
  }
  auto found = names.find(from);
  if (found == names.end()) {
    return FileNotFound;
  }
  // The copy keeps the bytes alive while no name leads to them, between the erase and the emplace.
  File file = found->second;
  names.erase(found);
  names.emplace(to, std::move(file));
  return 0;
}

ErrorNumber ExchangeNames(const char* first, const char* second) {
  auto one = names.find(first);
  auto other = names.find(second);
  if (one == names.end() || other == names.end()) {
    return FileNotFound;
  }
  // Swaps what the names lead to. Open handles stay with their file, not with the name they were
  // opened by.
  std::swap(one->second, other->second);
  return 0;
}

ErrorNumber KeepSecondName(const char* existing, const char* second) {
  File file = FileNamed(existing);
  if (file == nullptr) {
    return FileNotFound;
  }
  // emplace never replaces, so a taken second name stays as it was and FileExists is returned.
  return names.emplace(second, std::move(file)).second ? 0 : FileExists;
}

ErrorNumber ReplaceName(Handle, const char* from, const char* to, Handle&) {
  auto found = names.find(from);
  if (found == names.end()) {
    return FileNotFound;
  }
  File file = found->second;
  names.erase(found);
  // The old name is erased first, so even with `from` and `to` alike the file ends up under its
  // name. The file replaced lives on only through other names or open handles.
  names.insert_or_assign(to, std::move(file));
  return 0;
}

ErrorNumber RemoveName(const char* name) {
  auto found = names.find(name);
  if (found == names.end()) {
    return FileNotFound;
  }
  names.erase(found);
  return 0;
}

ErrorNumber OpenFolderOf(const std::string&, Folder& folder) {
  // A mark that the folder is open, not an index into `opened`; CloseFolder only resets it and
  // frees no slot.
  folder.handle = 0;
  return 0;
}

ErrorNumber LockFolder(Folder&) { return 0; }

ErrorNumber FlushFolder(const Folder&) { return 0; }

void CloseFolder(Folder& folder) { folder.handle = NoHandle; }

std::string ModuleName() { return "morsenotes.wasm"; }

std::uint32_t ImageOffset(const void*) { return 0; }

} // namespace platform
