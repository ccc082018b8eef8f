/*
 * Prepares an output beside its target: the existing target is opened and locked first, then a
 * temporary with a drawn name is made in the same folder. Where the folder refuses a new file, the
 * hold is let go and the caller is told to write in place.
 */
#include "channels/replacement.h"

#include "channels/held_file.h"

namespace {

using platform::ErrorNumber;
using platform::Handle;

// Fresh names are drawn until one is free; another run drawing the same
// number this many times over is beyond chance.
constexpr int NameAttempts = 16;

bool IsContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U; }

// Cut at a character's start, so that the name stays UTF-8.
std::string_view CutToFit(std::string_view name, std::size_t most) {
  if (name.size() <= most) {
    return name;
  }
  std::size_t end = most;
  // name[end] is the first byte left out; if it continues a character, the cut would split that
  // character. "aé" has 3 bytes: cut to 2, the end moves back to 1 and "a" remains.
  while (end > 0 && IsContinuationByte(name[end])) {
    --end;
  }
  return name.substr(0, end);
}

// Holds an existing target as a file held in place is held, but never
// creates one.
ErrorNumber HoldExistingTarget(const std::string& target, Handle& held) {
  if (ErrorNumber failure = platform::OpenExistingForWriting(target.c_str(), held)) {
    return failure;
  }
  ErrorNumber failure = platform::LockForWriting(held);
  if (failure == 0 && !platform::HasName(held)) {
    failure = platform::SharingViolation;
  }
  if (failure != 0) {
    platform::CloseFile(held);
    held = platform::NoHandle;
  }
  return failure;
}

ErrorNumber CreateTemporary(Replacement& replacement, TakeBackList* list, Handle& file) {
  ErrorNumber failure = platform::FileExists;
  for (int attempt = 0; attempt < NameAttempts; ++attempt) {
    std::string name = NameBeside(replacement.target, "-", platform::FreshNumber());
    failure = CreateHeldFile(name.c_str(), replacement.held, list, file);
    if (failure == 0) {
      replacement.temporary = std::move(name);
      return 0;
    }
    // Only a taken name is worth another draw; any other failure would meet the next name too.
    if (platform::ShownNumber(failure) != platform::FileExists) {
      return failure;
    }
  }
  return failure;
}

bool CannotMakeFileThere(ErrorNumber failure) {
  platform::FailureKind kind = platform::CauseOf(failure).kind;
  return kind == platform::FailureKind::PermissionDenied ||
         kind == platform::FailureKind::ReadOnlyFileSystem;
}

} // namespace

std::string NameBeside(const std::string& path, std::string_view kind, std::uint32_t number) {
  constexpr std::string_view Mark = ".morsenotes";
  constexpr std::size_t Digits = 6;
  const std::size_t start = platform::NameStart(path);
  // For the kind "-" this is 19 bytes below the limit: 1 for the dot, 11 for the mark, 1 for the
  // kind and 6 for the digits.
  const std::size_t room = platform::MostNameBytes - 1 - Mark.size() - kind.size() - Digits;
  std::string name = path.substr(0, start);
  name.append(".").append(CutToFit(std::string_view(path).substr(start), room));
  name.append(Mark).append(kind);
  for (std::size_t k = 0; k < Digits; ++k) {
    // The lowest four bits come first, so 0x12 gives "210000"; bits above the 24th are not used.
    name.push_back("0123456789abcdef"[(number >> (4 * k)) & 0xFU]);
  }
  return name;
}

ErrorNumber PrepareReplacement(const char* name, TakeBackList* list, Replacement& replacement,
                               Handle& temporaryFile, bool& inPlace) {
  inPlace = true;
  const platform::NamedFile named = platform::WhatNameLeadsTo(name);
  if (named == platform::NamedFile::Other) {
    return 0;
  }
  replacement.target = platform::TargetOf(name);
  if (named == platform::NamedFile::SingleNamedFile) {
    if (ErrorNumber failure = HoldExistingTarget(replacement.target, replacement.held)) {
      return failure;
    }
  }
  if (ErrorNumber failure = CreateTemporary(replacement, list, temporaryFile)) {
    // The lock must go before the caller opens the same target again to write in place. A 0
    // returned here leaves inPlace true.
    LetGoOfReplacement(replacement);
    return CannotMakeFileThere(failure) ? 0 : failure;
  }
  inPlace = false;
  return 0;
}

void LetGoOfReplacement(Replacement& replacement) {
  for (Handle* handle : {&replacement.held, &replacement.written}) {
    if (*handle != platform::NoHandle) {
      platform::CloseFile(*handle);
      *handle = platform::NoHandle;
    }
  }
}
