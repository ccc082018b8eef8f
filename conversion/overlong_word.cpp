/*
 * Turns each kind of overlong word into its failure code, and ends a run that meets one, with the
 * reporter told before the program ends.
 */
#include "conversion/overlong_word.h"

#include "channels/program_end.h"
#include "conversion/failure_reporter.h"
#include "conversion/input_file.h"

Fault LimitPassed(OverlongWord kind) {
  switch (kind) {
  case OverlongWord::TextWord:
    return Fault::TextWordTooLong;
  case OverlongWord::MorseLetter:
    return Fault::MorseLetterTooLong;
  case OverlongWord::MorseWord:
    return Fault::MorseWordTooLong;
  case OverlongWord::SpacedMorseLetter:
    return Fault::SpacedMorseLetterTooLong;
  case OverlongWord::EndsInsideSpacedLetter:
    return Fault::EndsInsideSpacedLetter;
  // Shares the return after the switch, which also gives a value outside the enumerators a result.
  case OverlongWord::EndsInsideLetter:
    break;
  }
  return Fault::EndsInsideLetter;
}

void StopOnOverlongWord(const InputText& input, OverlongWord kind, std::uint64_t line) {
  input.reporter.TellOverlongWord(kind, line);
  EndProgram(FailureStatus);
}
