#include "conversion/dialogue_report.h"

#include "channels/failure_report.h"
#include "conversion/console_line.h"

void DialogueReporter::TellFailure(const Exception& failure) {
  FailureReport(console_.output, failure);
}

// The same line for every limit, and no place: the dialogue's console says
// only that a word was too long.
void DialogueReporter::TellOverlongWord(OverlongWord, std::uint64_t) {
  WriteConsoleLine(console_.output, "Asi jsi to prehnal s delkou slova. HROUTIM SE!");
}
