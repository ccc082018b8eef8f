/*
 * Appends the text and a line end, then checks the channel once.
 */
#include "conversion/console_line.h"

#include "channels/check_io.h"

void WriteConsoleLine(TextChannel& consoleOutput, std::string_view text) {
  PutText(consoleOutput, text);
  PutLineEnd(consoleOutput);
  CheckIo(consoleOutput);
}
