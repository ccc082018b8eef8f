#pragma once

// How a run tells what ended it, chosen once for the run: the dialogue's
// report on the console, or the one-line form of a run with a direction.

#include "channels/failures.h"
#include "conversion/overlong_word.h"

#include <cstdint>

class FailureReporter {
public:
  virtual ~FailureReporter() = default;
  // A failure that reached the top of the run.
  virtual void TellFailure(const Exception& failure) = 0;
  // A word longer than the converters allow; the run then ends.
  virtual void TellOverlongWord(OverlongWord kind, std::uint64_t line) = 0;
};
