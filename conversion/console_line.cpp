#include "conversion/console_line.h"

#include "channels/check_io.h"
#include "channels/program_end.h"
#include "channels/text_channel.h"

void WriteConsoleLine(std::string_view text) {
  PutText(ConsoleOutput, text);
  PutLineEnd(ConsoleOutput);
  CheckIo();
}

void StopOnOverlongWord() {
  WriteConsoleLine("Asi jsi to prehnal s delkou slova. HROUTIM SE!");
  EndProgram(FailureStatus);
}
