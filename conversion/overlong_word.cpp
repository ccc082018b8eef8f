/*
 * Puts a passed limit into words, and stops the run by telling the reporter and then ending with
 * the failure status.
 */
#include "conversion/overlong_word.h"

#include "channels/program_end.h"
#include "conversion/failure_reporter.h"
#include "conversion/input_file.h"

std::string_view LimitPassed(OverlongWord kind) {
  switch (kind) {
  case OverlongWord::TextWord:
    return "a word of more than 48 characters";
  case OverlongWord::MorseLetter:
    return "a Morse letter of more than 9 signs";
  case OverlongWord::MorseWord:
    return "a Morse word of more than 48 letters";
  case OverlongWord::SpacedMorseLetter:
    return "a Morse letter of more than 9 signs (each letter's code must end with \"/\", each "
           "word with one more \"/\")";
  case OverlongWord::EndsInsideSpacedLetter:
    return "the Morse ends inside a letter (each letter's code must end with \"/\", each word "
           "with one more \"/\")";
  // The one kind that leaves the switch: its text is the return below, which also closes the
  // function's last path.
  case OverlongWord::EndsInsideLetter:
    break;
  }
  return "the Morse ends inside a letter (no \"/\" after it)";
}

void StopOnOverlongWord(const InputText& input, OverlongWord kind, std::uint64_t line) {
  // Told first: EndProgram does not come back.
  input.reporter.TellOverlongWord(kind, line);
  EndProgram(FailureStatus);
}
