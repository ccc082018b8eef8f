#include "outputs/one_line_report.h"

#include "channels/failure_line.h"

void OneLineReporter::TellFailure(const Exception& failure) {
  switch (failure.Kind()) {
  case ExceptionKind::InOutError:
    TellInOutError(static_cast<const EInOutError&>(failure));
    return;
  case ExceptionKind::OutOfMemory:
    WriteFailureLine({}, {Fault::OutOfMemory});
    return;
  case ExceptionKind::Unknown:
    WriteFailureLine({}, {Fault::Other, {failure.Message()}});
    return;
  }
}

// A pipeline whose reader has gone ends quietly, as its other tools do; the
// outputs are still taken back and the status is still a failure's.
void OneLineReporter::TellInOutError(const EInOutError& failure) {
  if (failure.Cause().kind == platform::FailureKind::ReaderGone &&
      files_.IsStandardOutput(failure.Channel())) {
    return;
  }
  WriteFailureLine(files_.ShownNameOf(failure.Channel()), failure.Cause());
}

void OneLineReporter::TellOverlongWord(OverlongWord kind, std::uint64_t line) {
  WriteFailureLine(files_.ShownNameOf(&files_.InputFile),
                   {LimitPassed(kind), {}, {FailurePlace::Kind::Line, line}});
}
