// The web side of the platform layer: the files of a run are strings in
// memory, standard output is one more such file, and nothing can interrupt
// a run, so nothing is taken back but by the run itself.

#include "platform/platform_web.h"

#include "platform/platform.h"

#include <emscripten.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace platform {

namespace {

// No name that the page gives holds angle brackets.
constexpr std::string_view StandardOutputName = "<standard output>";

struct OpenFile {
  std::string name;
  std::size_t position = 0;
  bool open = false;
  // Emptied or made by this run: a file that the run takes back is removed.
  bool takenBack = false;
};

std::map<std::string, std::string, std::less<>> files;
std::string standardError;
// Handles are indices into this table.
std::vector<OpenFile> opened;

std::string* FileOf(Handle handle) {
  auto found = files.find(opened[static_cast<std::size_t>(handle)].name);
  return found == files.end() ? nullptr : &found->second;
}

Handle Open(std::string_view name, bool takenBack) {
  for (std::size_t k = 0; k < opened.size(); ++k) {
    if (!opened[k].open) {
      opened[k] = {std::string(name), 0, true, takenBack};
      return static_cast<Handle>(k);
    }
  }
  opened.push_back({std::string(name), 0, true, takenBack});
  return static_cast<Handle>(opened.size() - 1);
}

bool Exists(std::string_view name) { return files.find(name) != files.end(); }

// The page shows how far a long run has come: the share of the input read,
// told every 16 KiB, some three thousand words of text.
constexpr std::size_t ProgressStep = 16 * 1024;

EM_JS(void, TellProgress, (double done, double total), {
  if (Module["onProgress"]) {
    Module["onProgress"](done, total);
  }
});

} // namespace

namespace web {

void SetFile(std::string_view name, std::string_view bytes) {
  files.insert_or_assign(std::string(name), std::string(bytes));
}

const std::string* FileNamed(std::string_view name) {
  auto found = files.find(name);
  return found == files.end() ? nullptr : &found->second;
}

void ForgetFiles() {
  files.clear();
  opened.clear();
  standardError.clear();
}

const std::string& StandardErrorText() { return standardError; }

} // namespace web

ErrorNumber ShownNumber(ErrorNumber failure) { return failure; }

FailureCause CauseOf(ErrorNumber failure) { return CauseOfShownNumber(failure); }

void PrepareProcess() {}

void TakeBackOnSignals() {}

std::vector<std::string> ArgumentsInUtf8(int argc, char** argv) { return {argv, argv + argc}; }

void WriteStandardError(std::string_view text) { standardError.append(text); }

ErrorNumber OpenFileForReading(const char* name, Handle& handle) {
  if (!Exists(name)) {
    return FileNotFound;
  }
  handle = Open(name, false);
  return 0;
}

ErrorNumber HoldFileForWriting(const char* name, Handle& handle) {
  bool created = !Exists(name);
  if (created) {
    files.emplace(name, std::string{});
  }
  handle = Open(name, created);
  return 0;
}

ErrorNumber EmptyHeldFile(Handle handle, const char*) {
  if (std::string* file = FileOf(handle)) {
    file->clear();
    opened[static_cast<std::size_t>(handle)].takenBack = true;
  }
  return 0;
}

ErrorNumber CreateFileForWriting(const char* name, Handle& handle) {
  HoldFileForWriting(name, handle);
  return EmptyHeldFile(handle, name);
}

bool NamesOtherThanRegularFile(const char*) { return false; }

bool SameFile(Handle first, Handle second) {
  return opened[static_cast<std::size_t>(first)].name ==
         opened[static_cast<std::size_t>(second)].name;
}

bool NamesFileOf(const char* name, Handle handle) {
  return opened[static_cast<std::size_t>(handle)].name == name;
}

StandardStream StandardStreamOf(const char*) { return StandardStream::None; }

ErrorNumber DuplicateStandardStream(StandardStream, Handle&) { return GeneralFailure; }

// Standard input holds nothing: the page runs with a direction only.
ErrorNumber StandardInput(Handle& handle) {
  handle = Open("<standard input>", false);
  return 0;
}

ErrorNumber StandardOutput(Handle& handle) {
  if (!Exists(StandardOutputName)) {
    files.emplace(std::string(StandardOutputName), std::string{});
  }
  handle = Open(StandardOutputName, false);
  return 0;
}

TargetKind KindOf(Handle handle) {
  return opened[static_cast<std::size_t>(handle)].name == StandardOutputName ? TargetKind::Pipe
                                                                             : TargetKind::Disk;
}

ErrorNumber ReadBytes(Handle handle, char* buffer, std::uint32_t capacity,
                      std::uint32_t& delivered) {
  delivered = 0;
  OpenFile& file = opened[static_cast<std::size_t>(handle)];
  const std::string* bytes = FileOf(handle);
  if (bytes == nullptr || file.position >= bytes->size()) {
    return 0;
  }
  delivered =
      static_cast<std::uint32_t>(std::min<std::size_t>(capacity, bytes->size() - file.position));
  std::memcpy(buffer, bytes->data() + file.position, delivered);
  if ((file.position + delivered) / ProgressStep != file.position / ProgressStep) {
    TellProgress(static_cast<double>(file.position + delivered),
                 static_cast<double>(bytes->size()));
  }
  file.position += delivered;
  return 0;
}

ErrorNumber WriteBytes(Handle handle, const char* bytes, std::uint32_t count) {
  std::string* file = FileOf(handle);
  if (file == nullptr) {
    return InvalidHandle;
  }
  file->append(bytes, count);
  return 0;
}

ErrorNumber WriteBytesAt(Handle handle, std::uint64_t offset, const char* bytes,
                         std::uint32_t count) {
  std::string* file = FileOf(handle);
  if (file == nullptr || offset + count > file->size()) {
    return GeneralFailure;
  }
  std::memcpy(file->data() + offset, bytes, count);
  return 0;
}

ErrorNumber CloseFile(Handle& handle) {
  opened[static_cast<std::size_t>(handle)].open = false;
  return 0;
}

// An output is written beside its target and put in its place when the run
// is done, as on the other systems: a run that fails leaves an old file as
// it was.
ErrorNumber PrepareReplacement(const char* name, Replacement& replacement, bool& inPlace) {
  inPlace = false;
  replacement.target = name;
  replacement.temporary = "<" + replacement.target + " being written>";
  files.insert_or_assign(replacement.temporary, std::string{});
  replacement.written = Open(replacement.temporary, true);
  return 0;
}

std::string TargetOf(const char* name) { return name; }

ErrorNumber FlushToDisk(Handle) { return 0; }

ErrorNumber CommitReplacements(std::vector<Replacement*>& replacements, std::size_t&) {
  for (Replacement* replacement : replacements) {
    auto written = files.find(replacement->temporary);
    files.insert_or_assign(replacement->target, std::move(written->second));
    files.erase(written);
    OpenFile& file = opened[static_cast<std::size_t>(replacement->written)];
    file.name = replacement->target;
    file.takenBack = false;
  }
  return 0;
}

void LetGoOfTarget(Replacement&) {}

void DiscardFile(Handle handle, const char*) {
  OpenFile& file = opened[static_cast<std::size_t>(handle)];
  if (file.takenBack) {
    files.erase(file.name);
  }
  file.open = false;
}

std::string ModuleName() { return "morsenotes.wasm"; }

std::uint32_t ImageOffset(const void*) { return 0; }

} // namespace platform
