#include "conversion/console_line.h"

#include "channels/check_io.h"
#include "channels/program_end.h"
#include "channels/text_channel.h"

std::optional<OverlongWordStop> LastOverlongWordStop;

void WriteConsoleLine(std::string_view text) {
  PutText(ConsoleOutput, text);
  PutLineEnd(ConsoleOutput);
  CheckIo();
}

void StopOnOverlongWord(OverlongWord kind, std::uint64_t line) {
  LastOverlongWordStop = OverlongWordStop{kind, line};
  WriteConsoleLine("Asi jsi to prehnal s delkou slova. HROUTIM SE!");
  EndProgram(FailureStatus);
}
