#pragma once

// Buffered byte channels on named files and on the console. An operation
// never stops the program: it records a failure in PendingIoError, and the
// caller runs CheckIo right after it.
//
// Every channel works in CR LF style: a line ends in CR LF when written,
// and the byte 26 counts as the end of the data when read.

#include "platform/platform.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

enum class ChannelState { Closed, Reading, Writing };

inline constexpr std::uint32_t ChannelBufferSize = 128;
inline constexpr char EndOfDataByte = 26;

// The channel's own error numbers.
inline constexpr std::int32_t ReadBeyondEndOfFile = 100;
inline constexpr std::int32_t ChannelNotOpen = 103;
inline constexpr std::int32_t ChannelNotOpenForReading = 104;
inline constexpr std::int32_t ChannelNotOpenForWriting = 105;

struct TextChannel {
  platform::Handle handle = platform::NoHandle;
  ChannelState state = ChannelState::Closed;
  // Reading: the index of the next byte not yet taken. Writing: the count
  // of bytes held.
  std::uint32_t position = 0;
  // Reading: the count of valid bytes in the buffer.
  std::uint32_t end = 0;
  // Writing: the target is a character device, written at every statement.
  bool characterDevice = false;
  // Empty for the console: standard input when reading, output when writing.
  std::string name;
  std::array<char, ChannelBufferSize> buffer{};
};

struct FetchedChar {
  char byte;
  bool atEnd;
};

extern std::int32_t PendingIoError;
extern TextChannel ConsoleInput;
extern TextChannel ConsoleOutput;

// Puts the console channels and the pending error back as at the start.
void ResetChannels();

void BindName(TextChannel& channel, std::string_view name);
void OpenForReading(TextChannel& channel);
void CreateForWriting(TextChannel& channel);

// The next byte, or 26 with atEnd once the data has ended or failed.
FetchedChar FetchChar(TextChannel& channel);
// Looks one byte ahead without taking it.
bool AtInputEnd(TextChannel& channel);
// The next line without its line break; CR bytes are left out. Meeting the
// end of the data before any byte sets ReadBeyondEndOfFile.
std::string FetchLine(TextChannel& channel);

void PutText(TextChannel& channel, std::string_view text);
void PutChar(TextChannel& channel, char byte);
void PutLineEnd(TextChannel& channel);
void EndStatement(TextChannel& channel);
// Writes the held bytes out; false when that failed.
bool WriteOut(TextChannel& channel);
void CloseChannel(TextChannel& channel);

// What the end of the process does to a named file left open, done at the
// end of a run: the handle is released without writing anything out, and a
// file that was being written is taken back.
void ReleaseChannel(TextChannel& channel);
