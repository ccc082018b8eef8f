#pragma once

// The input as the converters read it, one character at a time: its
// channel, the line breaks taken so far, and the reporter that tells a word
// too long. Every read and every end test is checked.

#include "channels/check_io.h"
#include "channels/text_channel.h"

#include <cstdint>

class FailureReporter;

struct InputText {
  InputText(TextChannel& inputFile, FailureReporter& stopReporter)
      : InputFile(inputFile), reporter(stopReporter), io(*inputFile.io) {}

  TextChannel& InputFile;
  FailureReporter& reporter;
  // The pending error of the input's channel, held here too: the readers
  // check it at every byte they fetch.
  IoStatus& io;
  // The LF bytes that the converters have taken, each counted by the reader
  // that took it, so that a stop can name its line.
  std::uint64_t InputLineBreaks = 0;
  // Morse to text: the token of the word being read (its number from 1, the
  // count of tokens before it and one, so that a token's end needs no reset)
  // that met a blank or a line break after a sign, 0 for none, and the signs
  // it had then.
  int SpacedToken = 0;
  unsigned SignsBeforeLayout = 0;
};

inline FetchedChar ReadInputChar(InputText& input) {
  FetchedChar fetched = FetchChar(input.InputFile);
  CheckIo(input.io);
  return fetched;
}

inline FetchedChar PeekInputChar(InputText& input) {
  FetchedChar next = PeekChar(input.InputFile);
  CheckIo(input.io);
  return next;
}

inline bool InputAtEnd(InputText& input) {
  bool atEnd = AtInputEnd(input.InputFile);
  CheckIo(input.io);
  return atEnd;
}

// A UTF-8 byte-order mark at the start is no part of the text.
inline void SkipInputByteOrderMark(InputText& input) {
  SkipByteOrderMark(input.InputFile);
  CheckIo(input.io);
}

inline void CountInputLineBreak(InputText& input) { ++input.InputLineBreaks; }
inline std::uint64_t InputLineNumber(const InputText& input) { return 1 + input.InputLineBreaks; }
