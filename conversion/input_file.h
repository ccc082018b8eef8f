#pragma once

// "vstup.txt", read by the converters one character at a time. Every read
// and every end test is checked.

#include "channels/check_io.h"
#include "channels/text_channel.h"

extern TextChannel InputFile;

inline FetchedChar ReadInputChar() {
  FetchedChar fetched = FetchChar(InputFile);
  CheckIo();
  return fetched;
}

inline bool InputAtEnd() {
  bool atEnd = AtInputEnd(InputFile);
  CheckIo();
  return atEnd;
}
