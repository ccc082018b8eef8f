#pragma once

// The writes that the program checks at once, each with its check, in one
// place. Always inlined, as CheckIo is: every use is a check of its own,
// whose place the failure report shows.

#include "channels/check_io.h"
#include "channels/text_channel.h"

#include <string_view>

// One write statement of `text`.
[[gnu::always_inline]] inline void WriteChecked(TextChannel& channel, std::string_view text) {
  PutText(channel, text);
  EndStatement(channel);
  CheckIo(channel);
}

// One write statement of one byte.
[[gnu::always_inline]] inline void WriteCharChecked(TextChannel& channel, char byte) {
  PutChar(channel, byte);
  EndStatement(channel);
  CheckIo(channel);
}

// A whole line, CR LF at its end: a message line of the console.
[[gnu::always_inline]] inline void WriteLineChecked(TextChannel& channel, std::string_view text) {
  PutText(channel, text);
  PutLineEnd(channel);
  CheckIo(channel);
}
