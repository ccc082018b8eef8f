#pragma once

// The input as the converters read it, one character at a time: its
// channel, the line breaks taken so far, and the reporter that tells a word
// too long. Every read and every end test is checked.

#include "channels/check_io.h"
#include "channels/text_channel.h"

#include <cstdint>

class FailureReporter;

struct InputText {
  InputText(TextChannel& inputFile, FailureReporter& reporter)
      : InputFile(inputFile), Reporter(reporter), io(*inputFile.io) {}

  TextChannel& InputFile;
  FailureReporter& Reporter;
  // The pending error of the input's channel, held here too: the readers
  // check it at every byte they fetch.
  IoStatus& io;
  // The LF bytes that the converters have taken, each counted by the reader
  // that took it, so that a stop can name its line.
  std::uint64_t InputLineBreaks = 0;
};

// CheckIo on the input's channel.
[[gnu::always_inline]] inline void CheckInput(InputText& input) {
  if (input.io.PendingIoError != 0) [[unlikely]] {
    RaisePendingIoError(input.io);
  }
}

inline FetchedChar ReadInputChar(InputText& input) {
  FetchedChar fetched = FetchChar(input.InputFile);
  CheckInput(input);
  return fetched;
}

inline FetchedChar PeekInputChar(InputText& input) {
  FetchedChar next = PeekChar(input.InputFile);
  CheckInput(input);
  return next;
}

inline bool InputAtEnd(InputText& input) {
  bool atEnd = AtInputEnd(input.InputFile);
  CheckInput(input);
  return atEnd;
}

// A UTF-8 byte-order mark at the start is no part of the text.
inline void SkipInputByteOrderMark(InputText& input) {
  SkipByteOrderMark(input.InputFile);
  CheckInput(input);
}

inline void CountInputLineBreak(InputText& input) { ++input.InputLineBreaks; }
inline std::uint64_t InputLineNumber(const InputText& input) { return 1 + input.InputLineBreaks; }
