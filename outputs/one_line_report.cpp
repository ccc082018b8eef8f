#include "outputs/one_line_report.h"

#include "channels/failure_line.h"

#include <string>

void OneLineReporter::TellFailure(const Exception& failure) {
  const auto* ioError = dynamic_cast<const EInOutError*>(&failure);
  if (ioError == nullptr) {
    WriteFailureLine({}, "Out of memory.");
    return;
  }
  // A pipeline whose reader has gone ends quietly, as its other tools do;
  // the outputs are still taken back and the status is still a failure's.
  if (ioError->Cause().kind == platform::FailureKind::ReaderGone &&
      files_.IsStandardOutput(ioError->Channel())) {
    return;
  }
  WriteFailureLine(files_.ShownNameOf(ioError->Channel()), ioError->Cause());
}

void OneLineReporter::TellOverlongWord(OverlongWord kind, std::uint64_t line) {
  std::string place = "line " + std::to_string(line) + ": ";
  WriteFailureLine(files_.ShownNameOf(&files_.InputFile), place.append(LimitPassed(kind)));
}
