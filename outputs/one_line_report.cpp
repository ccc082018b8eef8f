#include "outputs/one_line_report.h"

#include "channels/failure_line.h"

#include <array>
#include <string>
#include <string_view>

namespace {

using platform::FailureKind;

struct KindWords {
  FailureKind kind;
  std::string_view words;
};

// The words that users know from other tools, the same on every system:
// the systems' own messages are localised on Windows.
constexpr std::array<KindWords, 13> WordsOfKinds{{
    {FailureKind::NoSuchFile, "No such file or folder"},
    {FailureKind::NotAFolder, "Not a folder"},
    {FailureKind::PermissionDenied, "Permission denied"},
    {FailureKind::IsAFolder, "Is a folder"},
    {FailureKind::InUse, "is in use by another program"},
    {FailureKind::NoSpace, "No space left on the device"},
    {FailureKind::FileTooLarge, "File too large"},
    {FailureKind::ReadOnlyFileSystem, "Read-only file system"},
    {FailureKind::InvalidName, "Invalid file name"},
    {FailureKind::TooManyFilesOpen, "Too many open files"},
    {FailureKind::InputOutput, "Input/output error"},
    {FailureKind::ReaderGone, "Input/output error"},
    {FailureKind::StreamClosed, "is closed"},
}};

std::string ReasonOf(platform::FailureCause cause) {
  for (const KindWords& entry : WordsOfKinds) {
    if (entry.kind == cause.kind) {
      return std::string(entry.words);
    }
  }
  return "system error " + std::to_string(cause.systemNumber);
}

} // namespace

void OneLineReporter::TellFailure(const Exception& failure) {
  const auto* ioError = dynamic_cast<const EInOutError*>(&failure);
  if (ioError == nullptr) {
    WriteFailureLine({}, "Out of memory.");
    return;
  }
  // A pipeline whose reader has gone ends quietly, as its other tools do;
  // the outputs are still taken back and the status is still a failure's.
  if (ioError->Cause().kind == FailureKind::ReaderGone &&
      files_.IsStandardOutput(ioError->Channel())) {
    return;
  }
  WriteFailureLine(files_.ShownNameOf(ioError->Channel()), ReasonOf(ioError->Cause()));
}

void OneLineReporter::TellOverlongWord(OverlongWord kind, std::uint64_t line) {
  std::string place = "line " + std::to_string(line) + ": ";
  WriteFailureLine(files_.ShownNameOf(&files_.InputFile), place.append(LimitPassed(kind)));
}
