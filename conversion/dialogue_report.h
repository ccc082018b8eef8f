#pragma once

// How the dialogue tells what ended it: the failure report on standard
// output, and the line in Czech for a word too long, on the console.

#include "channels/text_channel.h"
#include "conversion/failure_reporter.h"

class DialogueReporter final : public FailureReporter {
public:
  explicit DialogueReporter(Console& console) : console_(console) {}

  void TellFailure(const Exception& failure) override;
  void TellOverlongWord(OverlongWord kind, std::uint64_t line) override;

private:
  Console& console_;
};
