#include "outputs/one_line_report.h"

#include "channels/failure_line.h"

#include <string>

void OneLineReporter::TellFailure(const Exception& failure) {
  if (dynamic_cast<const EOutOfMemory*>(&failure) != nullptr) {
    WriteFailureLine({}, "Out of memory.");
    return;
  }
  const auto* ioError = dynamic_cast<const EInOutError*>(&failure);
  // A pipeline whose reader has gone ends quietly, as its other tools do;
  // the outputs are still taken back and the status is still a failure's.
  if (ioError != nullptr && ioError->ErrorNumber() == platform::PipeClosed &&
      files_.IsStandardOutput(ioError->Channel())) {
    return;
  }
  std::string_view name =
      ioError != nullptr ? files_.ShownNameOf(ioError->Channel()) : std::string_view{};
  // The words of the report's second line, full stop included.
  const std::string& message = failure.Message();
  bool needsFullStop = !message.empty() && message.back() != '.';
  WriteFailureLine(name, needsFullStop ? message + "." : message);
}

void OneLineReporter::TellOverlongWord(OverlongWord kind, std::uint64_t line) {
  std::string place = "line " + std::to_string(line) + ": ";
  WriteFailureLine(files_.ShownNameOf(&files_.InputFile), place.append(LimitPassed(kind)));
}
