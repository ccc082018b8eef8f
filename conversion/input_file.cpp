#include "conversion/input_file.h"

#include "channels/check_io.h"

TextChannel InputFile;

FetchedChar ReadInputChar() {
  FetchedChar fetched = FetchChar(InputFile);
  CheckIo();
  return fetched;
}

bool InputAtEnd() {
  bool atEnd = AtInputEnd(InputFile);
  CheckIo();
  return atEnd;
}
