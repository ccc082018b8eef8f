#pragma once

// "vstup.txt", read by the converters one character at a time. Every read
// and every end test is checked.

#include "channels/check_io.h"
#include "channels/text_channel.h"

#include <cstdint>

extern TextChannel InputFile;

inline FetchedChar ReadInputChar() {
  FetchedChar fetched = FetchChar(InputFile);
  CheckIo();
  return fetched;
}

inline FetchedChar PeekInputChar() {
  FetchedChar next = PeekChar(InputFile);
  CheckIo();
  return next;
}

inline bool InputAtEnd() {
  bool atEnd = AtInputEnd(InputFile);
  CheckIo();
  return atEnd;
}

// A UTF-8 byte-order mark at the start is no part of the text.
void SkipInputByteOrderMark();

// The LF bytes that the converters have taken, each counted by the reader
// that took it, so that a stop can name its line.
extern std::uint64_t InputLineBreaks;

inline void CountInputLineBreak() { ++InputLineBreaks; }
inline std::uint64_t InputLineNumber() { return 1 + InputLineBreaks; }
