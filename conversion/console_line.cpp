#include "conversion/console_line.h"

#include "channels/check_io.h"
#include "channels/failure_line.h"
#include "channels/program_end.h"
#include "channels/text_channel.h"
#include "conversion/input_file.h"
#include "conversion/run_files.h"
#include "conversion/run_request.h"

void WriteConsoleLine(std::string_view text) {
  PutText(ConsoleOutput, text);
  PutLineEnd(ConsoleOutput);
  CheckIo();
}

void StopOnOverlongWord() {
  if (Request.direction != Direction::Asked) {
    StopWithFailureLine(ShownNameOf(&InputFile), "a word too long");
  }
  WriteConsoleLine("Asi jsi to prehnal s delkou slova. HROUTIM SE!");
  EndProgram(FailureStatus);
}
