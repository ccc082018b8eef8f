/*
 * Moves text between callers and platform handles through a fixed buffer. While reading, position
 * runs towards end and a refill follows when they meet; while writing, position counts the bytes
 * waiting, and a full buffer goes to the handle or, where the channel has a block, into that
 * block. Bytes in the block are older than those in the buffer, so the block must go out first.
 * Failures are recorded in the channel's io for the caller to find. A channel without a name is
 * the console: it opens itself at its first use, and its handle is not closed here.
 */
#include "channels/text_channel.h"

#include "channels/held_file.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsConsole(const TextChannel& channel) { return channel.name.empty(); }

void RecordError(const TextChannel& channel, platform::ErrorNumber number) {
  channel.io->PendingIoError = platform::ShownNumber(number);
  channel.io->PendingCause = platform::CauseOf(number);
  // The address is kept, so the channel must outlive the pending error. A later failure replaces
  // an earlier one, and nothing here sets the number back to 0.
  channel.io->channel = &channel;
}

// A failure while the channel reads, writes or closes, or one of the
// channel's own numbers.
void RecordTransferError(const TextChannel& channel, platform::ErrorNumber number) {
  RecordError(channel, number);
  channel.io->PendingCause = CauseOfTransferFailure(number);
}

// A failed self-open has already recorded why; this is for the rest.
void RecordUnlessPending(const TextChannel& channel, std::int32_t number) {
  if (channel.io->PendingIoError == 0) {
    RecordTransferError(channel, number);
  }
}

void OpenConsoleIfClosed(TextChannel& channel, void (*open)(TextChannel&)) {
  if (channel.state == ChannelState::Closed && IsConsole(channel)) {
    open(channel);
  }
}

// Called before a refill overwrites the buffer, so that LastByteRead can still answer when
// position is 0 again. An empty buffer leaves the older byte in place.
void RememberLastByte(TextChannel& channel) {
  if (channel.end > 0) {
    channel.lastByteBefore = channel.buffer[channel.end - 1];
  }
}

bool Refill(TextChannel& channel) {
  RememberLastByte(channel);
  // Reset before the read, so that a failed read leaves an empty buffer and not old bytes that
  // would be taken twice.
  channel.position = 0;
  channel.end = 0;
  std::uint32_t delivered = 0;
  platform::ErrorNumber failure =
      channel.source != nullptr
          ? channel.source->Read(channel.buffer.data(), ChannelBufferSize, delivered)
          : platform::ReadBytes(channel.handle, channel.buffer.data(), ChannelBufferSize,
                                delivered);
  // A pipe whose writer has gone is the end of the data and no failure: end stays 0, as after a
  // read that delivers nothing.
  if (failure == platform::BrokenPipe) {
    return true;
  }
  if (failure != 0) {
    RecordTransferError(channel, failure);
    return false;
  }
  channel.end = delivered;
  return true;
}

// The buffer, which every write-out of a channel without a block is.
[[gnu::always_inline]] inline bool WriteOutBuffer(TextChannel& channel) {
  if (channel.position == 0) {
    return true;
  }
  platform::ErrorNumber failure =
      platform::WriteBytes(channel.handle, channel.buffer.data(), channel.position);
  // The bytes count as gone even if the write failed, so a later write-out or close does not send
  // them a second time.
  channel.position = 0;
  if (failure != 0) {
    RecordTransferError(channel, failure);
    return false;
  }
  return true;
}

bool WriteOutBlock(TextChannel& channel) {
  platform::ErrorNumber failure = platform::WriteBytes(
      channel.handle, channel.block.data(), static_cast<std::uint32_t>(channel.blockUsed));
  channel.blockUsed = 0;
  if (failure != 0) {
    RecordTransferError(channel, failure);
    return false;
  }
  return true;
}

// Adds the bytes to the block, writing out each block that becomes full.
bool GatherIntoBlock(TextChannel& channel, std::string_view bytes) {
  // The block must have a size: with 0 the count would be 0 each time and the loop would not end.
  while (!bytes.empty()) {
    // With a block of 10 that has 7 used, 8 bytes are split: 3 fill it and it is written out, then
    // 5 start it anew.
    const std::size_t count = std::min(channel.block.size() - channel.blockUsed, bytes.size());
    std::memcpy(channel.block.data() + channel.blockUsed, bytes.data(), count);
    channel.blockUsed += count;
    bytes.remove_prefix(count);
    if (channel.blockUsed == channel.block.size() && !WriteOutBlock(channel)) {
      return false;
    }
  }
  return true;
}

[[gnu::noinline]] bool WriteOutBlockAndBuffer(TextChannel& channel) {
  const std::string_view held(channel.buffer.data(), channel.position);
  // Only the count is reset; held still sees the bytes, which stay untouched until they are
  // copied.
  channel.position = 0;
  // The buffer's bytes join the block behind the older ones, so that both can leave in one write.
  // If they filled the block exactly, it has just gone out and the second write is left out.
  return GatherIntoBlock(channel, held) && (channel.blockUsed == 0 || WriteOutBlock(channel));
}

[[gnu::noinline]] bool GatherBuffer(TextChannel& channel) {
  const std::string_view held(channel.buffer.data(), channel.position);
  channel.position = 0;
  return GatherIntoBlock(channel, held);
}

// The buffer is full: written out, or gathered into the block.
[[gnu::always_inline]] inline bool PassOnFullBuffer(TextChannel& channel) {
  if (channel.block.empty()) [[likely]] {
    return WriteOutBuffer(channel);
  }
  return GatherBuffer(channel);
}

// The channel keeps a 26 of its own at the end of the data, so that every
// later read meets the end again without asking the platform.
void MarkEndOfData(TextChannel& channel) {
  channel.buffer[0] = EndOfDataByte;
  channel.position = 0;
  channel.end = 1;
}

// Makes a byte available at the position, or tells that there is none.
bool BufferHasByte(TextChannel& channel) {
  if (channel.position < channel.end) {
    return true;
  }
  if (!Refill(channel)) {
    return false;
  }
  // Nothing delivered means the end of the data. The caller gets true and finds the 26 at the
  // position, so false tells of a failed read alone.
  if (channel.end == 0) {
    MarkEndOfData(channel);
  }
  return true;
}

using FileOpener = platform::ErrorNumber (*)(const char* name, TakeBackList* list,
                                             platform::Handle& handle);

// Reading changes nothing that would have to be taken back; the list is a parameter only to fit
// FileOpener.
platform::ErrorNumber OpenNamedForReading(const char* name, TakeBackList*,
                                          platform::Handle& handle) {
  return platform::OpenFileForReading(name, handle);
}

// The same call that gets hold of the file empties it; from then on the
// file is taken back.
platform::ErrorNumber HoldAndEmpty(const char* name, TakeBackList* list, platform::Handle& handle) {
  if (platform::ErrorNumber failure = HoldFileForWriting(name, list, handle)) {
    return failure;
  }
  if (platform::ErrorNumber failure = EmptyHeldFile(handle, name, list)) {
    // An existing file that could not be emptied is not in the list, so it is only closed. One
    // made just now is still remembered, and is taken back as well.
    DiscardFile(handle, list);
    return failure;
  }
  return 0;
}

// A named file is opened by `openFile`; the console by the platform's
// standard stream of the channel's direction.
void Open(TextChannel& channel, ChannelState state, FileOpener openFile) {
  if (channel.state != ChannelState::Closed) {
    CloseChannel(channel);
  }
  // Reset only after the close above, which needs the position to write out what is left.
  channel.position = 0;
  channel.end = 0;
  channel.characterDevice = false;
  channel.lastByteBefore = 0;
  bool reading = state == ChannelState::Reading;
  platform::ErrorNumber failure = 0;
  if (IsConsole(channel)) {
    failure = reading ? platform::StandardInput(channel.handle)
                      : platform::StandardOutput(channel.handle);
  } else {
    failure = openFile(channel.name.c_str(), channel.takeBack, channel.handle);
  }
  if (failure != 0) {
    channel.state = ChannelState::Closed;
    // A failed open keeps the system's cause as it is, while a failed transfer turns the kind
    // Other into InputOutput.
    RecordError(channel, failure);
    return;
  }
  channel.state = state;
}

void OpenForWriting(TextChannel& channel, FileOpener openFile) {
  Open(channel, ChannelState::Writing, openFile);
  if (channel.state != ChannelState::Writing) {
    return;
  }
  switch (platform::KindOf(channel.handle)) {
  case platform::TargetKind::Character:
    // Makes EndStatement write out after each statement, and keeps PutStatement from gathering
    // into the block.
    channel.characterDevice = true;
    break;
  case platform::TargetKind::Disk:
  case platform::TargetKind::Pipe:
    break;
  case platform::TargetKind::Unknown:
    // A standard stream stays open: closing it would free its number for
    // the next file to take. A file that the run has made or emptied goes.
    if (!IsConsole(channel)) {
      DiscardFile(channel.handle, channel.takeBack);
    }
    channel.state = ChannelState::Closed;
    RecordTransferError(channel, ChannelNotOpenForWriting);
    break;
  }
}

bool CanWrite(TextChannel& channel) {
  // For the console, CreateForWriting takes the standard stream and does not come to HoldAndEmpty.
  // A closed channel with a name is not opened here and is recorded as an error.
  OpenConsoleIfClosed(channel, CreateForWriting);
  if (channel.state != ChannelState::Writing) {
    RecordUnlessPending(channel, ChannelNotOpenForWriting);
    return false;
  }
  return true;
}

bool CanRead(TextChannel& channel) {
  OpenConsoleIfClosed(channel, OpenForReading);
  if (channel.state != ChannelState::Reading) {
    RecordUnlessPending(channel, ChannelNotOpenForReading);
    return false;
  }
  return true;
}

} // namespace

platform::FailureCause CauseOfTransferFailure(platform::ErrorNumber number) {
  platform::FailureCause cause = platform::CauseOf(number);
  if (cause.kind == platform::FailureKind::Other) {
    cause.kind = platform::FailureKind::InputOutput;
  }
  return cause;
}

// Closes nothing and writes nothing out: a channel still open must be closed first, or its waiting
// bytes are dropped and its handle is lost to it.
void BindName(TextChannel& channel, std::string_view name) {
  channel.state = ChannelState::Closed;
  channel.position = 0;
  channel.end = 0;
  channel.characterDevice = false;
  channel.name = name;
}

void OpenForReading(TextChannel& channel) {
  Open(channel, ChannelState::Reading, OpenNamedForReading);
}

void CreateForWriting(TextChannel& channel) { OpenForWriting(channel, HoldAndEmpty); }

// Leaves the file's old bytes as they are until EmptyHeld is called.
void HoldForWriting(TextChannel& channel) { OpenForWriting(channel, HoldFileForWriting); }

void HoldReplacement(TextChannel& channel, Replacement& replacement) {
  // The console skips the preparation and so takes the way in place.
  bool inPlace = true;
  platform::Handle temporary = platform::NoHandle;
  if (!IsConsole(channel)) {
    if (platform::ErrorNumber failure = PrepareReplacement(channel.name.c_str(), channel.takeBack,
                                                           replacement, temporary, inPlace)) {
      RecordError(channel, failure);
      return;
    }
  }
  if (inPlace) {
    HoldForWriting(channel);
    return;
  }
  // The channel now goes by the temporary's name, and the target's is in the replacement. Open is
  // not run on this way, so position and end must already be 0, as BindName leaves them.
  channel.name = replacement.temporary;
  channel.handle = temporary;
  channel.state = ChannelState::Writing;
}

// Works on a second handle of the stream and does without Open, so position, end and
// characterDevice keep the values they had.
void OpenAsStandardStream(TextChannel& channel, platform::StandardStream stream) {
  if (platform::ErrorNumber failure = platform::DuplicateStandardStream(stream, channel.handle)) {
    RecordError(channel, failure);
    return;
  }
  channel.state = ChannelState::Writing;
}

// Reaches only bytes already written to the handle: what the buffer or the block still holds must
// go through WriteOut before.
void FlushToDisk(TextChannel& channel) {
  if (platform::ErrorNumber failure = platform::FlushToDisk(channel.handle)) {
    RecordTransferError(channel, failure);
  }
}

void EmptyHeld(TextChannel& channel) {
  // A channel whose hold failed is not writing, so its recorded error stands.
  if (channel.state != ChannelState::Writing || IsConsole(channel)) {
    return;
  }
  if (platform::ErrorNumber failure =
          EmptyHeldFile(channel.handle, channel.name.c_str(), channel.takeBack)) {
    RecordError(channel, failure);
  }
}

// The first channel needs only its name and may still be closed; the other must be open, since its
// handle is compared. IsSameFile needs both open.
bool NamesFileOf(const TextChannel& channel, const TextChannel& other) {
  return !IsConsole(channel) && other.state != ChannelState::Closed &&
         platform::NamesFileOf(channel.name.c_str(), other.handle);
}

bool IsSameFile(const TextChannel& channel, const TextChannel& other) {
  return channel.state != ChannelState::Closed && other.state != ChannelState::Closed &&
         platform::SameFile(channel.handle, other.handle);
}

bool IsRegularFile(const TextChannel& channel) {
  return channel.state != ChannelState::Closed &&
         platform::KindOf(channel.handle) == platform::TargetKind::Disk;
}

bool NamesOtherThanRegularFile(const TextChannel& channel) {
  return !IsConsole(channel) && platform::NamesOtherThanRegularFile(channel.name.c_str());
}

void PutAt(TextChannel& channel, std::uint64_t offset, std::string_view bytes,
           std::uint64_t sizePut) {
  const std::uint64_t held = channel.blockUsed + channel.position;
  // The range must lie within the bytes already put, so nothing can be appended here. The offset
  // is tested first, which keeps the subtraction after it from wrapping below 0.
  if (channel.state != ChannelState::Writing || offset > sizePut ||
      bytes.size() > sizePut - offset) {
    RecordTransferError(channel, platform::GeneralFailure);
    return;
  }
  // What lies before the held bytes is in the file already; the rest is
  // still in the gathered block or in the buffer.
  const std::uint64_t writtenOut = sizePut - held;
  if (offset < writtenOut) {
    auto inFile =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes.size(), writtenOut - offset));
    if (platform::ErrorNumber failure =
            platform::WriteBytesAt(channel.handle, offset, bytes.data(), inFile)) {
      RecordTransferError(channel, failure);
      return;
    }
    // If any bytes are left, the offset is now exactly writtenOut, the first held place.
    bytes.remove_prefix(inFile);
    offset += inFile;
  }
  for (char byte : bytes) {
    // Below the held bytes' count, which is a size in memory.
    const auto place = static_cast<std::size_t>(offset++ - writtenOut);
    if (place < channel.blockUsed) {
      channel.block[place] = byte;
    } else {
      channel.buffer[place - channel.blockUsed] = byte;
    }
  }
}

void SkipByteOrderMark(TextChannel& channel) {
  constexpr std::string_view Mark = "\xEF\xBB\xBF";
  // Must come before the first read: once the buffer has been filled, its start need not be the
  // start of the data.
  if (!CanRead(channel) || channel.end != 0) {
    return;
  }
  auto held = [&channel] { return std::string_view(channel.buffer.data(), channel.end); };
  // A pipe may deliver the mark byte by byte, so reading goes on while the bytes match it so far.
  // An empty buffer matches too, which starts the first read; a first byte of "a" ends the loop
  // after it.
  while (channel.end < Mark.size() && Mark.starts_with(held())) {
    std::uint32_t delivered = 0;
    platform::ErrorNumber failure =
        platform::ReadBytes(channel.handle, channel.buffer.data() + channel.end,
                            ChannelBufferSize - channel.end, delivered);
    if (failure != 0 && failure != platform::BrokenPipe) {
      RecordTransferError(channel, failure);
      return;
    }
    if (failure != 0 || delivered == 0) {
      break;
    }
    channel.end += delivered;
  }
  if (channel.end == 0) {
    MarkEndOfData(channel);
  } else if (held().starts_with(Mark)) {
    // Only the whole mark is skipped. Data that ends after two of its bytes keeps them as text.
    channel.position = static_cast<std::uint32_t>(Mark.size());
  }
}

// Returns false where the bytes have reached the size asked for and more may follow, and true at
// the end of the data or after a failure, which is recorded.
bool TakeRawAhead(TextChannel& channel, std::size_t most, std::string& bytes) {
  if (!CanRead(channel)) {
    return true;
  }
  // Bytes already buffered come first to keep their order, and are taken whole even where they go
  // beyond the size asked for.
  bytes.append(channel.buffer.data() + channel.position, channel.end - channel.position);
  channel.position = 0;
  channel.end = 0;
  while (bytes.size() < most) {
    const std::size_t start = bytes.size();
    bytes.resize(std::min(most, start + ChannelBufferSize));
    std::uint32_t delivered = 0;
    platform::ErrorNumber failure =
        platform::ReadBytes(channel.handle, bytes.data() + start,
                            static_cast<std::uint32_t>(bytes.size() - start), delivered);
    // Cuts off the room that was not filled: from a start of 100 with 30 delivered, 130 remain.
    // After a failure the string is back at its start size.
    bytes.resize(start + (failure == 0 ? delivered : 0));
    if (failure != 0 && failure != platform::BrokenPipe) {
      RecordTransferError(channel, failure);
      return true;
    }
    if (failure != 0 || delivered == 0) {
      return true;
    }
  }
  return false;
}

char LastByteRead(const TextChannel& channel) {
  // At position 0 the buffer is empty, freshly filled or holds only the channel's own 26, so the
  // byte saved before the refill is the last one read.
  return channel.position > 0 ? channel.buffer[channel.position - 1] : channel.lastByteBefore;
}

std::string FetchLine(TextChannel& channel) {
  std::string line;
  if (!CanRead(channel)) {
    return line;
  }
  // Not the same as a line with text in it: a lone CR before the end is taken but left out, and
  // gives an empty line without an error.
  bool tookAnyByte = false;
  for (;;) {
    if (!BufferHasByte(channel)) {
      return line;
    }
    // A 26 ends the line and stays in place, as the end of the data does.
    if (channel.buffer[channel.position] == EndOfDataByte) {
      // A last line without a line end is still a line: for "ab" and then the end, the first call
      // returns "ab" and the second records the error.
      if (!tookAnyByte) {
        RecordTransferError(channel, ReadBeyondEndOfFile);
      }
      return line;
    }
    char byte = channel.buffer[channel.position++];
    tookAnyByte = true;
    if (byte == '\n') {
      return line;
    }
    // A CR is left out wherever it stands, so CR LF ends a line as LF does.
    if (byte != '\r') {
      line.push_back(byte);
    }
  }
}

// Drops whatever the block holds, so it belongs before the first write. A size of 0 leaves the
// block empty, and full buffers go straight to the handle.
void WriteInBlocks(TextChannel& channel, std::size_t blockSize) {
  channel.block.assign(blockSize, 0);
  channel.blockUsed = 0;
}

bool WriteOut(TextChannel& channel) {
  // A block with nothing in it has no older bytes that must go first, so the buffer can go out
  // directly.
  if (channel.blockUsed != 0) [[unlikely]] {
    return WriteOutBlockAndBuffer(channel);
  }
  return WriteOutBuffer(channel);
}

void PutLineEnd(TextChannel& channel) {
  PutText(channel, "\r\n");
  EndStatement(channel);
}

void CloseChannel(TextChannel& channel) {
  if (channel.state == ChannelState::Closed) {
    // A console input that was never read from was never opened, and closing it is no error.
    if (channel.role != ChannelRole::ConsoleInput) {
      RecordTransferError(channel, ChannelNotOpen);
    }
    return;
  }
  // A failed write-out leaves the channel open but with nothing waiting, so a second call gets
  // past this step.
  if (channel.state == ChannelState::Writing && !WriteOut(channel)) {
    return;
  }
  // The console has been written out but stays in its state, and later text still goes to it.
  if (IsConsole(channel)) {
    return;
  }
  if (platform::ErrorNumber failure = CloseHeldFile(channel.handle, channel.takeBack)) {
    RecordTransferError(channel, failure);
    // A file to take back is still held, for the release; any other is
    // closed all the same.
    if (channel.takeBack != nullptr && channel.takeBack->Holds(channel.handle)) {
      return;
    }
  }
  channel.state = ChannelState::Closed;
  channel.end = 0;
  channel.handle = platform::NoHandle;
}

void CloseKeepingHold(TextChannel& channel, platform::Handle& kept) {
  kept = platform::NoHandle;
  if (channel.state != ChannelState::Writing || IsConsole(channel)) {
    CloseChannel(channel);
    return;
  }
  if (!WriteOut(channel)) {
    return;
  }
  // A copy, so that comparing it with the channel's handle shows whether a second handle took its
  // place. The second is made before the first is closed, so the two differ.
  platform::Handle handle = channel.handle;
  platform::ErrorNumber failure = CloseKeepingHold(handle, channel.takeBack);
  const bool held = channel.takeBack != nullptr && channel.takeBack->Holds(handle);
  if (failure != 0) {
    RecordTransferError(channel, failure);
  }
  if (held && handle == channel.handle) {
    // No second handle could be had: the file stays open, for the release.
    return;
  }
  // Given even where the close failed, with the error recorded. A file that the list does not
  // remember is simply closed, and nothing is kept.
  kept = held ? handle : platform::NoHandle;
  channel.state = ChannelState::Closed;
  channel.end = 0;
  channel.handle = platform::NoHandle;
}

// Writes nothing out: waiting bytes are dropped, and a written file that the list remembers is
// taken back. After a successful close of a named file it does nothing.
void ReleaseChannel(TextChannel& channel) {
  if (channel.state == ChannelState::Closed || IsConsole(channel)) {
    return;
  }
  if (channel.state == ChannelState::Writing) {
    DiscardFile(channel.handle, channel.takeBack);
  } else {
    platform::CloseFile(channel.handle);
  }
  channel.state = ChannelState::Closed;
  channel.handle = platform::NoHandle;
  channel.position = 0;
  channel.end = 0;
  channel.blockUsed = 0;
}

namespace channel_slow_path {

FetchedChar FetchChar(TextChannel& channel) {
  if (!CanRead(channel)) {
    return {EndOfDataByte, true};
  }
  if (!BufferHasByte(channel)) {
    return {EndOfDataByte, true};
  }
  char byte = channel.buffer[channel.position];
  // A 26 within the data counts as the end too. The position stays on it, so the next call gives
  // the same answer.
  if (byte == EndOfDataByte) {
    return {EndOfDataByte, true};
  }
  ++channel.position;
  return {byte, false};
}

bool AtInputEnd(TextChannel& channel) {
  if (channel.position < channel.end) {
    return channel.buffer[channel.position] == EndOfDataByte;
  }
  if (channel_slow_path::FetchChar(channel).atEnd) {
    return true;
  }
  // The fetch was made only to fill the buffer; stepping back leaves the byte for the next reader.
  --channel.position;
  return false;
}

void PutText(TextChannel& channel, std::string_view text) {
  if (!CanWrite(channel)) {
    return;
  }
  while (!text.empty()) {
    // PutChar can leave the buffer full. The room is then 0, nothing is copied, and the check
    // below passes the buffer on before the next turn.
    std::size_t room = ChannelBufferSize - channel.position;
    std::size_t count = std::min(room, text.size());
    std::memcpy(channel.buffer.data() + channel.position, text.data(), count);
    channel.position += static_cast<std::uint32_t>(count);
    text.remove_prefix(count);
    if (channel.position == ChannelBufferSize && !PassOnFullBuffer(channel)) {
      return;
    }
  }
}

void PutChar(TextChannel& channel, char byte) {
  if (!CanWrite(channel)) {
    return;
  }
  // Makes room before adding, not after, so the buffer may stand full between two calls.
  if (channel.position == ChannelBufferSize && !PassOnFullBuffer(channel)) {
    return;
  }
  channel.buffer[channel.position++] = byte;
}

void EndStatement(TextChannel& channel) {
  switch (channel.state) {
  case ChannelState::Reading:
    break;
  case ChannelState::Writing:
    if (channel.characterDevice) {
      WriteOut(channel);
    }
    break;
  case ChannelState::Closed:
    // A console output still closed has had no text yet, or its opening has failed and recorded
    // why.
    if (channel.role != ChannelRole::ConsoleOutput) {
      RecordTransferError(channel, ChannelNotOpen);
    }
    break;
  }
}

// Does not ask CanWrite, so the channel must already be writing. The buffer is passed on only if
// more bytes follow: with 5 places free, 8 bytes cause one write-out and leave 3 waiting, while 5
// leave the buffer full.
void PutAcrossWriteOuts(TextChannel& channel, std::string_view bytes) {
  for (;;) {
    std::size_t count = std::min<std::size_t>(ChannelBufferSize - channel.position, bytes.size());
    std::memcpy(channel.buffer.data() + channel.position, bytes.data(), count);
    channel.position += static_cast<std::uint32_t>(count);
    bytes.remove_prefix(count);
    if (bytes.empty() || !PassOnFullBuffer(channel)) {
      return;
    }
  }
}

void PutStatement(TextChannel& channel, std::string_view bytes) {
  // Going straight to the block saves the copy through the buffer, but only an empty buffer allows
  // it, or these bytes would overtake older ones. CanWrite stands before the last test because it
  // may open the console, which sets characterDevice.
  if (!channel.block.empty() && channel.position == 0 && CanWrite(channel) &&
      !channel.characterDevice) {
    GatherIntoBlock(channel, bytes);
    return;
  }
  channel_slow_path::PutText(channel, bytes);
  channel_slow_path::EndStatement(channel);
}

} // namespace channel_slow_path
