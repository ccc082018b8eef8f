// When the bytes written through the channel reach a file, a pipe or a
// device.

#include "channel_fixture.h"

namespace {

// --- Writing rules -------------------------------------------------------

struct WriteCase {
  const char* name;
  // Byte counts of successive writes. Each piece is put and ended as a statement of its own, and a
  // count of 0 puts an empty view.
  std::vector<std::size_t> pieces;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const WriteCase& writeCase, std::ostream* out) { *out << writeCase.name; }

class PutTextTest : public ChannelTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(PutTextTest, ADiskFileReceivesWholeBuffersAndTheRestAtTheClose) {
  std::size_t total = 0;
  for (std::size_t piece : GetParam().pieces) {
    total += piece;
  }
  // The text is built once for the total and then cut, so the pieces are consecutive slices and a
  // lost, repeated or reordered piece shows in the comparison.
  std::string text = Pattern(total);
  Open(channel, OutputName, CreateForWriting);
  std::size_t written = 0;
  for (std::size_t piece : GetParam().pieces) {
    PutText(channel, std::string_view(text).substr(written, piece));
    EndStatement(channel);
    written += piece;
  }
  // This read has to come before the close, which writes the rest. With {100, 100}, 28 bytes of
  // the second piece complete the 128-byte buffer, so the file holds 128 bytes and 72 are still
  // waiting.
  EXPECT_EQ(ReadFile(OutputName), WholeBuffersOf(text));
  CloseChannel(channel);
  EXPECT_EQ(console.io.PendingIoError, 0);
  EXPECT_EQ(channel.state, ChannelState::Closed);
  EXPECT_EQ(ReadFile(OutputName), text);
}

INSTANTIATE_TEST_SUITE_P(Pieces, PutTextTest,
                         ::testing::Values(WriteCase{"Nothing", {0}}, WriteCase{"OneByte", {1}},
                                           WriteCase{"Bytes127", {127}},
                                           WriteCase{"ExactlyOneBuffer", {128}},
                                           WriteCase{"Bytes200", {200}},
                                           WriteCase{"Bytes300", {300}},
                                           WriteCase{"TwoPiecesOf100", {100, 100}},
                                           WriteCase{"EmptyPiecesBetween", {0, 128, 0, 1}}),
                         NameOfCase());

// Every count of a word buffer from every position of the channel's buffer:
// the bytes after the count never reach the file, short counts near the end
// of the buffer included.
TEST_F(ChannelTest, PutAtOnceOfAFixedBufferPutsOnlyItsCount) {
  constexpr std::size_t Size = 50;
  Open(channel, OutputName, CreateForWriting);
  std::string expected;
  // The counts 1 to 50 add up to 1275 bytes, so with a 128-byte buffer the three rounds start at
  // positions 0, 123 and 118. The same count thus meets different amounts of free space.
  for (std::size_t round = 0; round < 3; ++round) {
    for (std::size_t count = 1; count <= Size; ++count) {
      std::array<char, Size> source{};
      // Filler behind the word: if more than count bytes were put, it would land in the file and
      // break the final comparison.
      source.fill('#');
      std::string word = Pattern(expected.size() + count).substr(expected.size());
      std::copy(word.begin(), word.end(), source.begin());
      ASSERT_TRUE(PutAtOnce(channel, source, count));
      expected += word;
    }
  }
  CloseChannel(channel);
  EXPECT_EQ(console.io.PendingIoError, 0);
  EXPECT_EQ(ReadFile(OutputName), expected);
}

// A channel that writes in blocks reaches the file a whole block at a
// time, and with the rest at the close.
TEST_F(ChannelTest, AChannelInBlocksWritesWholeBlocks) {
  constexpr std::size_t Block = 2 * ChannelBufferSize;
  const std::string text = Pattern(3 * Block - 5);
  Open(channel, OutputName, CreateForWriting);
  WriteInBlocks(channel, Block);
  struct Step {
    // Running total of bytes put by the end of this step, not the size of one write.
    std::size_t put;
    std::size_t inFile;
  };
  // With a 128-byte buffer the block is 256 bytes: totals of 255, 256, 511, 512 and 763 leave 0,
  // 256, 256, 512 and 512 in the file. The last 251 bytes wait for the close.
  const Step steps[] = {{Block - 1, 0},
                        {Block, Block},
                        {2 * Block - 1, Block},
                        {2 * Block, 2 * Block},
                        {text.size(), 2 * Block}};
  std::size_t written = 0;
  for (const Step& step : steps) {
    // Only the bytes added since the previous step are put. The totals in steps must not decrease,
    // or this unsigned subtraction would wrap.
    PutText(channel, std::string_view(text).substr(written, step.put - written));
    EndStatement(channel);
    written = step.put;
    EXPECT_EQ(ReadFile(OutputName), text.substr(0, step.inFile)) << step.put;
  }
  CloseChannel(channel);
  EXPECT_EQ(console.io.PendingIoError, 0);
  EXPECT_EQ(ReadFile(OutputName), text);
}

// A statement of 300 bytes passes two full buffers to the block; the
// statement's end writes the block and the buffer's rest together.
TEST_F(ChannelTest, AChannelInBlocksOnACharacterDeviceWritesAtEveryStatement) {
  Terminal terminal;
  ASSERT_FALSE(terminal.SlaveName().empty());
  Open(channel, terminal.SlaveName().c_str(), CreateForWriting);
  ASSERT_TRUE(channel.characterDevice);
  // The block of 512 bytes is larger than the text, so it can't fill up and be written for that
  // reason.
  WriteInBlocks(channel, 4 * ChannelBufferSize);
  const std::string text = Pattern(300);
  PutText(channel, text);
  EndStatement(channel);
  // Received before the close, so the end of the statement must have sent all 300 bytes: 256 from
  // the block and 44 from the buffer.
  EXPECT_EQ(terminal.Receive(text.size()), text);
  CloseChannel(channel);
}

TEST_F(ChannelTest, BytesStillHeldWhenTheChannelGoesNeverReachTheFile) {
  std::string text = Pattern(200);
  platform::Handle handle = platform::NoHandle;
  {
    // A separate channel in its own scope, so that it is destroyed without CloseChannel while the
    // test goes on.
    TextChannel leftOpen(console.io);
    Open(leftOpen, OutputName, CreateForWriting);
    PutText(leftOpen, text);
    // Copied out because the descriptor is needed after the channel is gone.
    handle = leftOpen.handle;
  }
  EXPECT_EQ(ReadFile(OutputName), text.substr(0, 128));
  // Closing the bare descriptor adds nothing: the 72 bytes after the first full buffer were held
  // in the channel and went with it.
  close(static_cast<int>(handle));
  EXPECT_EQ(ReadFile(OutputName), text.substr(0, 128));
}

struct NextWrite {
  const char* name;
  // A plain function pointer, so a lambda given here must not capture anything.
  void (*write)(TextChannel&);
  // What the write adds to the file after the 128 bytes already held.
  std::string bytes;
};

void PrintTo(const NextWrite& next, std::ostream* out) { *out << next.name; }

class FullBufferTest : public ChannelTest, public ::testing::WithParamInterface<NextWrite> {};

TEST_P(FullBufferTest, PutCharLeavesTheBufferFullForTheNextWrite) {
  std::string text = Pattern(128);
  Open(channel, OutputName, CreateForWriting);
  for (char byte : text) {
    PutChar(channel, byte);
    EndStatement(channel);
  }
  // The 128th PutChar fills the buffer without writing it, and ending the statement doesn't write
  // it to a disk file either.
  EXPECT_EQ(ReadFile(OutputName), "");
  GetParam().write(channel);
  // The next write first has to make room, so the old 128 bytes go out while its own bytes stay
  // held until the close.
  EXPECT_EQ(ReadFile(OutputName), text);
  CloseChannel(channel);
  EXPECT_EQ(console.io.PendingIoError, 0);
  EXPECT_EQ(ReadFile(OutputName), text + GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, FullBufferTest,
    ::testing::Values(NextWrite{"PutChar", [](TextChannel& target) { PutChar(target, 'y'); }, "y"},
                      NextWrite{"PutText", [](TextChannel& target) { PutText(target, "yz"); },
                                "yz"},
                      NextWrite{"PutLineEnd", PutLineEnd, "\r\n"}),
    NameOfCase());

TEST_F(ChannelTest, CreateForWritingEmptiesAnExistingFileAtOnce) {
  WriteFile(OutputName, Pattern(300));
  Open(channel, OutputName, CreateForWriting);
  EXPECT_EQ(console.io.PendingIoError, 0);
  EXPECT_EQ(channel.state, ChannelState::Writing);
  // Read while the channel is still open and before anything is put, so the opening itself must
  // have emptied the file.
  EXPECT_EQ(ReadFile(OutputName), "");
}

TEST_F(ChannelTest, CreateForWritingMakesAMissingFile) {
  Open(channel, OutputName, CreateForWriting);
  EXPECT_EQ(console.io.PendingIoError, 0);
  EXPECT_TRUE(fs::is_regular_file(OutputName));
  EXPECT_EQ(fs::file_size(OutputName), 0u);
}

TEST_F(ChannelTest, ADiskFileIsNotWrittenAtAStatement) {
  Open(channel, OutputName, CreateForWriting);
  EXPECT_FALSE(channel.characterDevice);
  // The check takes its reader as a callable because a file can be read again from the start,
  // while bytes drained from a pipe are gone.
  ExpectHeldUntilTheClose([] { return ReadFile(OutputName); });
}

TEST_F(ChannelTest, APipeIsNotWrittenAtAStatement) {
  Pipe pipe;
  Open(channel, pipe.WriteEndName(), CreateForWriting);
  ASSERT_EQ(console.io.PendingIoError, 0);
  EXPECT_FALSE(channel.characterDevice);
  ExpectHeldUntilTheClose([&pipe] { return pipe.Drain(); });
}

TEST_F(ChannelTest, ACharacterDeviceIsWrittenAtEveryStatement) {
  Open(channel, "/dev/null", CreateForWriting);
  ASSERT_EQ(console.io.PendingIoError, 0);
  EXPECT_TRUE(channel.characterDevice);
  PutText(channel, "abc");
  EndStatement(channel);
  // The null device keeps nothing to read back, so the emptied buffer is the evidence of the
  // write.
  EXPECT_EQ(channel.position, 0u);
  CloseChannel(channel);

  // A full device shows the write at the statement that makes it.
  fs::create_symlink("/dev/full", OutputName);
  Open(channel, OutputName, CreateForWriting);
  ASSERT_EQ(console.io.PendingIoError, 0);
  EXPECT_TRUE(channel.characterDevice);
  PutText(channel, "abc");
  // Three bytes only go into the buffer, so the device has not yet had a chance to refuse them.
  EXPECT_EQ(console.io.PendingIoError, 0);
  EndStatement(channel);
  EXPECT_EQ(console.io.PendingIoError, platform::DiskFull);
  // Cleared so that the error checked below can only come from the second write.
  console.io.PendingIoError = 0;
  PutText(channel, "abc");
  // PutLineEnd brings the failure out by itself, with no EndStatement after it.
  PutLineEnd(channel);
  EXPECT_EQ(console.io.PendingIoError, platform::DiskFull);
}

TEST_F(ChannelTest, ConsoleOutputOnAFileHoldsItsLinesUntilItsBufferFills) {
  std::string line = Pattern(130);
  // The captured texts are kept and compared after the capture's scope, so that failure messages,
  // which GoogleTest prints to standard output, don't mix with the output under test.
  std::string beforeFull;
  std::string afterFull;
  std::string afterClose;
  {
    CapturedStandardOutput output;
    PutText(console.ConsoleOutput, "Zadej");
    PutLineEnd(console.ConsoleOutput);
    beforeFull = output.Text();
    PutText(console.ConsoleOutput, line);
    PutLineEnd(console.ConsoleOutput);
    afterFull = output.Text();
    CloseChannel(console.ConsoleOutput);
    afterClose = output.Text();
  }
  std::string all = "Zadej\r\n" + line + "\r\n";
  EXPECT_EQ(beforeFull, "");
  // The two lines make 7 + 132 = 139 bytes, so 128 are out after the second line and 11 wait for
  // the close.
  EXPECT_EQ(afterFull, WholeBuffersOf(all));
  EXPECT_EQ(afterClose, all);
  // Closing console output writes what it holds but leaves it ready for writing, unlike a channel
  // on a disk file, which becomes Closed.
  EXPECT_EQ(console.ConsoleOutput.state, ChannelState::Writing);
  EXPECT_EQ(console.io.PendingIoError, 0);
}

} // namespace
