#pragma once

// Buffered byte channels on named files and on the console. An operation
// never stops the program: it records a failure in the pending error of the
// run's channels, and the caller runs CheckIo right after it.
//
// Every channel works in CR LF style: a line ends in CR LF when written,
// and the byte 26 counts as the end of the data when read.

#include "channels/replacement.h"
#include "channels/take_back.h"
#include "platform/platform.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class ChannelState { Closed, Reading, Writing };

inline constexpr std::uint32_t ChannelBufferSize = 128;
inline constexpr char EndOfDataByte = 26;

// The channel's own error numbers.
inline constexpr std::int32_t ReadBeyondEndOfFile = 100;
inline constexpr std::int32_t ChannelNotOpen = 103;
inline constexpr std::int32_t ChannelNotOpenForReading = 104;
inline constexpr std::int32_t ChannelNotOpenForWriting = 105;

struct TextChannel;

// What a channel reads in place of its file where it is given one: the
// file's bytes as a reader makes them over, read as the platform reads.
class ByteSource {
public:
  virtual ~ByteSource() = default;
  // One read of up to `capacity` bytes; 0 delivered means the end of the
  // data.
  virtual platform::ErrorNumber Read(char* buffer, std::uint32_t capacity,
                                     std::uint32_t& delivered) = 0;
};

// The one pending error of all the channels of a run, 0 when there is none.
struct IoStatus {
  std::int32_t PendingIoError = 0;
  // What the system said of it: a failure of a read, a write or a close
  // that the system's table does not know is an input/output error.
  platform::FailureCause PendingCause{};
  // The channel whose operation set the error last.
  const TextChannel* channel = nullptr;
};

// The cause of a failed read, write, flush, close or commit: one that the
// system's own table does not know is an input/output error.
platform::FailureCause CauseOfTransferFailure(platform::ErrorNumber number);

// The console's channels are told apart: a closed one is no misuse where it
// would open itself.
enum class ChannelRole { Named, ConsoleInput, ConsoleOutput };

struct TextChannel {
  explicit TextChannel(IoStatus& status, ChannelRole channelRole = ChannelRole::Named)
      : io(&status), role(channelRole) {}

  // The run's pending error, shared by all its channels.
  IoStatus* io;
  ChannelRole role;
  platform::Handle handle = platform::NoHandle;
  ChannelState state = ChannelState::Closed;
  // Reading: the index of the next byte not yet taken. Writing: the count
  // of bytes held.
  std::uint32_t position = 0;
  // Reading: the count of valid bytes in the buffer. 0 in every other
  // state, so that position < end alone tells that a byte is buffered.
  std::uint32_t end = 0;
  // Writing: the target is a character device, written at every statement.
  bool characterDevice = false;
  // Reading: the last byte of the data before the buffer.
  char lastByteBefore = 0;
  // Empty for the console: standard input when reading, output when writing.
  std::string name;
  std::array<char, ChannelBufferSize> buffer{};
  // Writing in blocks (see WriteInBlocks): the block, empty for a channel
  // that writes each full buffer, and the count of bytes gathered in it.
  std::vector<char> block;
  std::size_t blockUsed = 0;
  // The run's files to take back, which remember the channel's file from
  // the moment it is made or emptied; none for a channel whose file is
  // never taken back.
  TakeBackList* takeBack = nullptr;
  // Reading: where the bytes come from in place of the file, if anywhere.
  ByteSource* source = nullptr;
};

struct FetchedChar {
  char byte;
  bool atEnd;
};

// The console of a run, standard input and standard output, each opening
// itself at its first use, and the pending error of all the run's channels.
// The channels point at the error: a console stays where it was made.
struct Console {
  Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  IoStatus io;
  TextChannel ConsoleInput{io, ChannelRole::ConsoleInput};
  TextChannel ConsoleOutput{io, ChannelRole::ConsoleOutput};
};

void BindName(TextChannel& channel, std::string_view name);
// A channel for many bytes: each full buffer is gathered into a block of
// `blockSize` bytes, written out once it is full, so that a large output
// takes few write calls. A statement on a character device, a write-out and the close
// still write everything at once.
void WriteInBlocks(TextChannel& channel, std::size_t blockSize);
void OpenForReading(TextChannel& channel);
void CreateForWriting(TextChannel& channel);
// CreateForWriting in two steps, for a run with several outputs: the first
// opens and holds the file as it is, the second empties it.
void HoldForWriting(TextChannel& channel);
// Holds the channel's file as a replacement (see channels/replacement.h):
// the channel then writes the temporary, under its name. A console, or a
// file that cannot be replaced so, is held for writing in place.
void HoldReplacement(TextChannel& channel, Replacement& replacement);
// Writes the channel's file through a second handle of the standard stream
// that writes it.
void OpenAsStandardStream(TextChannel& channel, platform::StandardStream stream);
// Makes what the channel has written durable; for a file written whole.
void FlushToDisk(TextChannel& channel);
void EmptyHeld(TextChannel& channel);
// Whether both channels are open on the same file.
bool IsSameFile(const TextChannel& channel, const TextChannel& other);
// Whether the channel's name leads to the file that `other` has open.
bool NamesFileOf(const TextChannel& channel, const TextChannel& other);
bool IsRegularFile(const TextChannel& channel);
// Whether the channel's name leads to something that is there and is no
// regular file; asked before opening, since opening a FIFO waits.
bool NamesOtherThanRegularFile(const TextChannel& channel);

// The rest of each operation below, when its buffer cannot serve it at once:
// opening the console, asking the platform for data or writing out.
namespace channel_slow_path {
FetchedChar FetchChar(TextChannel& channel);
bool AtInputEnd(TextChannel& channel);
void PutText(TextChannel& channel, std::string_view text);
void PutChar(TextChannel& channel, char byte);
void EndStatement(TextChannel& channel);
void PutAcrossWriteOuts(TextChannel& channel, std::string_view bytes);
} // namespace channel_slow_path

// The next byte, or 26 with atEnd once the data has ended or failed.
inline FetchedChar FetchChar(TextChannel& channel) {
  if (channel.position < channel.end && channel.buffer[channel.position] != EndOfDataByte)
      [[likely]] {
    return {channel.buffer[channel.position++], false};
  }
  return channel_slow_path::FetchChar(channel);
}

// Looks one byte ahead without taking it.
inline bool AtInputEnd(TextChannel& channel) {
  if (channel.position < channel.end) [[likely]] {
    return channel.buffer[channel.position] == EndOfDataByte;
  }
  return channel_slow_path::AtInputEnd(channel);
}

// The next byte without taking it, or 26 with atEnd.
inline FetchedChar PeekChar(TextChannel& channel) {
  if (AtInputEnd(channel)) {
    return {EndOfDataByte, true};
  }
  return {channel.buffer[channel.position], false};
}

// The bytes that a reading channel's buffer holds from its position on, for
// a reader that scans them in place; a byte 26 among them is the end of the
// data, which only FetchChar may meet. TakeBuffered takes the first `count`.
inline std::span<const char> BufferedBytes(const TextChannel& channel) {
  return {channel.buffer.data() + channel.position, channel.end - channel.position};
}

inline void TakeBuffered(TextChannel& channel, std::size_t count) {
  channel.position += static_cast<std::uint32_t>(count);
}

// Before the first read: takes a UTF-8 byte-order mark (EF BB BF) at the
// start of the data out of it. A pipe may deliver the mark in pieces, so
// this reads until it has three bytes or they cannot be the mark.
void SkipByteOrderMark(TextChannel& channel);

// The data from the position on as it is, a byte 26 among it too, up to
// `most` bytes: the buffered bytes, then reads of the file itself. True
// where the data ended before `most`. The buffer is left empty, for a
// source to take over; a failed read is recorded as the channel's error.
bool TakeRawAhead(TextChannel& channel, std::size_t most, std::string& bytes);

// The byte taken or looked at last; 0 before the first.
char LastByteRead(const TextChannel& channel);

// The next line without its line break; CR bytes are left out. Meeting the
// end of the data before any byte sets ReadBeyondEndOfFile.
std::string FetchLine(TextChannel& channel);

// Appends the bytes; a buffer that becomes full is written out at once.
inline void PutText(TextChannel& channel, std::string_view text) {
  if (channel.state == ChannelState::Writing && text.size() < ChannelBufferSize - channel.position)
      [[likely]] {
    // Byte by byte: the texts here are a few bytes long, too short to pay
    // for a call of memcpy. The position is kept aside, since every byte
    // stored could otherwise change it as far as the compiler knows.
    std::uint32_t position = channel.position;
    for (char byte : text) {
      channel.buffer[position++] = byte;
    }
    channel.position = position;
    return;
  }
  channel_slow_path::PutText(channel, text);
}

// Appends one byte; a full buffer is written out first, not after.
inline void PutChar(TextChannel& channel, char byte) {
  if (channel.state == ChannelState::Writing && channel.position < ChannelBufferSize) [[likely]] {
    channel.buffer[channel.position++] = byte;
    return;
  }
  channel_slow_path::PutChar(channel, byte);
}

// Ends a write statement: a character device is written out at once.
inline void EndStatement(TextChannel& channel) {
  if (channel.state == ChannelState::Writing && !channel.characterDevice) [[likely]] {
    return;
  }
  channel_slow_path::EndStatement(channel);
}

// Puts at once the bytes of a run of write statements that ends with a
// PutChar, where that is the same as putting them one by one: on a target
// written only when its buffer is full, a full buffer is written out before
// the next byte either way. False on a character device, which is written
// at every statement: there the caller puts them one by one. Stops at the
// first failure.
inline bool PutAtOnce(TextChannel& channel, std::string_view bytes) {
  if (channel.state != ChannelState::Writing || channel.characterDevice) {
    return false;
  }
  if (bytes.size() <= ChannelBufferSize - channel.position) [[likely]] {
    std::memcpy(channel.buffer.data() + channel.position, bytes.data(), bytes.size());
    channel.position += static_cast<std::uint32_t>(bytes.size());
  } else {
    channel_slow_path::PutAcrossWriteOuts(channel, bytes);
  }
  return true;
}

// PutAtOnce of the first `count` bytes of a fixed-size buffer. A short
// count is copied as one block of fixed size, which needs no call of
// memcpy; the bytes after the count land in the channel's free space, where
// the next bytes put overwrite them.
template <std::size_t Size>
inline bool PutAtOnce(TextChannel& channel, const std::array<char, Size>& source,
                      std::size_t count) {
  constexpr std::size_t Block = 16;
  if constexpr (Size >= Block) {
    if (count <= Block && Block <= ChannelBufferSize - channel.position &&
        channel.state == ChannelState::Writing && !channel.characterDevice) [[likely]] {
      std::memcpy(channel.buffer.data() + channel.position, source.data(), Block);
      channel.position += static_cast<std::uint32_t>(count);
      return true;
    }
  }
  return PutAtOnce(channel, std::string_view{source.data(), count});
}

namespace channel_slow_path {
void PutStatement(TextChannel& channel, std::string_view bytes);
} // namespace channel_slow_path

// One write statement of any length. A channel that writes in blocks and
// holds nothing in its buffer takes the bytes straight into its block.
inline void PutStatement(TextChannel& channel, std::string_view bytes) {
  if (bytes.size() < channel.block.size() - channel.blockUsed && channel.position == 0 &&
      channel.state == ChannelState::Writing && !channel.characterDevice) [[likely]] {
    std::memcpy(channel.block.data() + channel.blockUsed, bytes.data(), bytes.size());
    channel.blockUsed += bytes.size();
    return;
  }
  channel_slow_path::PutStatement(channel, bytes);
}

void PutLineEnd(TextChannel& channel);
// Overwrites bytes already put to a regular file, `offset` bytes from its
// start, of the `sizePut` bytes put so far: those already written out in
// place, those still held in the buffer. Bytes outside what was put are a
// failed write.
void PutAt(TextChannel& channel, std::uint64_t offset, std::string_view bytes,
           std::uint64_t sizePut);
// Writes the held bytes out, a gathered block first; false when that failed.
bool WriteOut(TextChannel& channel);
void CloseChannel(TextChannel& channel);
// Writes out and closes the channel, whose file stays held, and remembered
// for take-back, until the run's point of success: `kept` is then a second
// handle of it, or NoHandle for a file that nothing takes back.
void CloseKeepingHold(TextChannel& channel, platform::Handle& kept);

// What the end of the process does to a named file left open, done at the
// end of a run: the handle is released without writing anything out, and a
// file that was being written is taken back.
void ReleaseChannel(TextChannel& channel);
