#include "conversion/console_line.h"

#include "channels/check_io.h"
#include "channels/failure_line.h"
#include "channels/program_end.h"
#include "channels/text_channel.h"
#include "conversion/input_file.h"
#include "conversion/run_files.h"
#include "conversion/run_request.h"

#include <string>

namespace {

std::string_view LimitPassed(OverlongWord kind) {
  switch (kind) {
  case OverlongWord::TextWord:
    return "a word of more than 48 characters";
  case OverlongWord::MorseLetter:
    return "a Morse letter of more than 9 signs";
  case OverlongWord::MorseWord:
    return "a Morse word of more than 48 letters";
  case OverlongWord::EndsInsideLetter:
    break;
  }
  return "the Morse ends inside a letter (no \"/\" after it)";
}

} // namespace

void WriteConsoleLine(std::string_view text) {
  PutText(ConsoleOutput, text);
  PutLineEnd(ConsoleOutput);
  CheckIo();
}

void StopOnOverlongWord(OverlongWord kind, std::uint64_t line) {
  if (Request.direction != Direction::Asked) {
    std::string place = "line " + std::to_string(line) + ": ";
    StopWithFailureLine(ShownNameOf(&InputFile), place.append(LimitPassed(kind)));
  }
  WriteConsoleLine("Asi jsi to prehnal s delkou slova. HROUTIM SE!");
  EndProgram(FailureStatus);
}
