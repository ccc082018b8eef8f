#pragma once

// How a run with a direction tells what ended it: one line on standard
// error (see channels/failure_line.h), in place of the dialogue's report.

#include "conversion/failure_reporter.h"
#include "outputs/run_files.h"

class OneLineReporter final : public FailureReporter {
public:
  explicit OneLineReporter(const RunFiles& files) : files_(files) {}

  // An input or output failure names the file whose channel failed;
  // running out of memory names none.
  void TellFailure(const Exception& failure) override;
  // The input's name and the line on which the limit was passed.
  void TellOverlongWord(OverlongWord kind, std::uint64_t line) override;

private:
  void TellInOutError(const EInOutError& failure);

  const RunFiles& files_;
};
