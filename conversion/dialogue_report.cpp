#include "conversion/dialogue_report.h"

#include "channels/checked_io.h"
#include "channels/failure_report.h"

void DialogueReporter::TellFailure(const Exception& failure) {
  FailureReport(console_.ConsoleOutput, failure);
}

// The same line for every limit, and no place: the dialogue's console says
// only that a word was too long.
void DialogueReporter::TellOverlongWord(OverlongWord, std::uint64_t) {
  WriteLineChecked(console_.ConsoleOutput, "Asi jsi to prehnal s delkou slova. HROUTIM SE!");
}
