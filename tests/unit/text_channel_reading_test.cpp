// The channel reading real files and pipes: what a read delivers, when the
// data counts as ended, and how lines are read.

#include "channel_fixture.h"

#include <cerrno>

namespace {

// --- Reading rules -------------------------------------------------------

struct ReadCase {
  const char* name;
  std::string data;
  // What FetchChar delivers before it returns 26 for ever.
  std::string delivered;
};

void PrintTo(const ReadCase& readCase, std::ostream* out) { *out << readCase.name; }

std::vector<ReadCase> ReadCases() {
  std::string everyByteBut26;
  for (int byte = 0; byte < 256; ++byte) {
    // Byte 26 would end the data where it stands, so the values 27 to 255 behind it would never be
    // delivered. The 255 bytes that remain need two refills, one of 128 and one of 127.
    if (byte != EndOfDataByte) {
      everyByteBut26.push_back(static_cast<char>(byte));
    }
  }
  return {
      {"EmptyFile", "", ""},
      {"TwoLetters", "AB", "AB"},
      {"Byte26AfterALetter", "A" + Eof + "B", "A"},
      {"Byte26First", Eof + "AB", ""},
      {"CrLfAreOrdinaryBytes", "A\r\nB", "A\r\nB"},
      {"ExactlyOneBuffer", Pattern(128), Pattern(128)},
      {"OneByteBeyondABuffer", Pattern(129), Pattern(129)},
      {"Byte26StartsTheSecondBuffer", Pattern(128) + Eof + "B", Pattern(128)},
      {"EveryOtherByteValue", everyByteBut26, everyByteBut26},
  };
}

class ReadRulesTest : public ChannelTest, public ::testing::WithParamInterface<ReadCase> {
protected:
  // The base set-up has to come first, and the file has to exist before the channel opens it. A
  // fatal failure here makes GoogleTest skip the test body, so no test reads from a channel that
  // did not open.
  void SetUp() override {
    ChannelTest::SetUp();
    WriteFile(InputName, GetParam().data);
    Open(channel, InputName, OpenForReading);
    ASSERT_EQ(console.io.PendingIoError, 0);
  }

  // One read past the end would not show that the end lasts, so the read is repeated. The error
  // number 0 afterwards separates the end of the data from a failed read, which also sets atEnd.
  void ExpectEndedForEver() {
    for (int again = 0; again < 3; ++again) {
      FetchedChar fetched = FetchChar(channel);
      EXPECT_TRUE(fetched.atEnd);
      EXPECT_EQ(fetched.byte, EndOfDataByte);
    }
    EXPECT_EQ(console.io.PendingIoError, 0);
  }
};

TEST_P(ReadRulesTest, FetchCharDeliversTheDataThenByte26ForEver) {
  const std::string& delivered = GetParam().delivered;
  for (std::size_t i = 0; i < delivered.size(); ++i) {
    FetchedChar fetched = FetchChar(channel);
    ASSERT_FALSE(fetched.atEnd) << "byte " << i;
    ASSERT_EQ(fetched.byte, delivered[i]) << "byte " << i;
  }
  ExpectEndedForEver();
}

TEST_P(ReadRulesTest, AtInputEndLooksAheadWithoutTakingAByte) {
  const std::string& delivered = GetParam().delivered;
  for (std::size_t i = 0; i < delivered.size(); ++i) {
    ASSERT_FALSE(AtInputEnd(channel)) << "before byte " << i;
    // If a look took a byte, the fetch below would come too late: with "AB" it would deliver 'B'
    // or the end instead of 'A'.
    ASSERT_FALSE(AtInputEnd(channel)) << "before byte " << i;
    FetchedChar fetched = FetchChar(channel);
    ASSERT_FALSE(fetched.atEnd) << "byte " << i;
    ASSERT_EQ(fetched.byte, delivered[i]) << "byte " << i;
  }
  EXPECT_TRUE(AtInputEnd(channel));
  EXPECT_TRUE(AtInputEnd(channel));
  ExpectEndedForEver();
  EXPECT_TRUE(AtInputEnd(channel));
}

INSTANTIATE_TEST_SUITE_P(Files, ReadRulesTest, ::testing::ValuesIn(ReadCases()), NameOfCase());

TEST_F(ChannelTest, TheByteAfter128ComesFromASecondRefill) {
  std::string data = Pattern(129);
  WriteFile(InputName, data);
  Open(channel, InputName, OpenForReading);
  for (std::size_t i = 0; i < 128; ++i) {
    ASSERT_EQ(FetchChar(channel).byte, data[i]);
    // channel.end holds the size of the latest refill. It stays 128 while those bytes are handed
    // out, and the 129th fetch replaces it with 1, the single byte that was left in the file.
    ASSERT_EQ(channel.end, 128u);
  }
  EXPECT_EQ(FetchChar(channel).byte, data[128]);
  EXPECT_EQ(channel.end, 1u);
}

TEST_F(ChannelTest, OnceTheDataHasRunOutTheFileIsNotReadAgain) {
  WriteFile(InputName, "AB");
  Open(channel, InputName, OpenForReading);
  EXPECT_EQ(FetchChar(channel).byte, 'A');
  EXPECT_EQ(FetchChar(channel).byte, 'B');
  EXPECT_TRUE(FetchChar(channel).atEnd);
  // The temporary stream closes at the end of this statement, so the new bytes are in the file
  // before the next fetch. A channel that asked the file again would deliver 'C' there.
  std::ofstream(InputName, std::ios::binary | std::ios::app) << "CD";
  EXPECT_TRUE(FetchChar(channel).atEnd);
  EXPECT_TRUE(AtInputEnd(channel));
  EXPECT_EQ(FetchLine(channel), "");
}

// --- Pipes: one read per refill ------------------------------------------

TEST_F(ChannelTest, ARefillDeliversWhatOneReadOfAPipeReturns) {
  Pipe pipe;
  pipe.Feed("ABC");
  Open(channel, pipe.ReadEndName(), OpenForReading);
  ASSERT_EQ(console.io.PendingIoError, 0);
  // With the pipe non-blocking, a refill that tried a second read to fill its buffer would meet an
  // empty pipe and leave an error number instead of hanging the test.
  MakeNonBlocking(channel);
  EXPECT_EQ(FetchChar(channel).byte, 'A');
  EXPECT_EQ(channel.end, 3u);
  EXPECT_EQ(FetchChar(channel).byte, 'B');
  EXPECT_EQ(FetchChar(channel).byte, 'C');
  // Fed only after 'C' has been taken, so the buffer is used up and the next fetch has to refill:
  // end becomes 4, the size of this piece, not 7.
  pipe.Feed("DEFG");
  EXPECT_EQ(FetchChar(channel).byte, 'D');
  EXPECT_EQ(channel.end, 4u);
  EXPECT_EQ(FetchChar(channel).byte, 'E');
  EXPECT_EQ(FetchChar(channel).byte, 'F');
  EXPECT_EQ(FetchChar(channel).byte, 'G');
  EXPECT_EQ(console.io.PendingIoError, 0);
}

TEST_F(ChannelTest, AClosedWriterEndsThePipeDataWithoutAnError) {
  Pipe pipe;
  pipe.Feed("AB");
  pipe.CloseWriteEnd();
  Open(channel, pipe.ReadEndName(), OpenForReading);
  EXPECT_EQ(FetchChar(channel).byte, 'A');
  EXPECT_EQ(FetchChar(channel).byte, 'B');
  EXPECT_TRUE(AtInputEnd(channel));
  EXPECT_TRUE(FetchChar(channel).atEnd);
  EXPECT_EQ(console.io.PendingIoError, 0);
}

TEST_F(ChannelTest, AtAByte26InAPipeTheChannelNeverReadsAgain) {
  Pipe pipe;
  pipe.Feed("A" + Eof);
  Open(channel, pipe.ReadEndName(), OpenForReading);
  MakeNonBlocking(channel);
  EXPECT_EQ(FetchChar(channel).byte, 'A');
  EXPECT_TRUE(FetchChar(channel).atEnd);
  pipe.Feed("B");
  EXPECT_TRUE(FetchChar(channel).atEnd);
  EXPECT_TRUE(AtInputEnd(channel));
  EXPECT_EQ(console.io.PendingIoError, 0);
  EXPECT_EQ(pipe.Drain(), "B");
}

TEST_F(ChannelTest, AFailedRefillEndsTheReadWithItsErrorNumber) {
  Pipe pipe;
  Open(channel, pipe.ReadEndName(), OpenForReading);
  MakeNonBlocking(channel);
  FetchedChar fetched = FetchChar(channel);
  EXPECT_TRUE(fetched.atEnd);
  EXPECT_EQ(fetched.byte, EndOfDataByte);
  EXPECT_EQ(console.io.PendingIoError, platform::GeneralFailure);
  // A read that fails for a cause that no table names is an I/O error.
  EXPECT_EQ(console.io.PendingCause.kind, platform::FailureKind::InputOutput);
  EXPECT_EQ(console.io.PendingCause.systemNumber, EAGAIN);
  // Cleared so that the next check sees a new error: AtInputEnd has to refill in order to look
  // ahead, and meets the same failure again.
  console.io.PendingIoError = 0;
  EXPECT_TRUE(AtInputEnd(channel));
  EXPECT_EQ(console.io.PendingIoError, platform::GeneralFailure);
}

// --- Line reading --------------------------------------------------------

struct LineCase {
  const char* name;
  std::string data;
  // The lines before the end of the data; every later read meets the end.
  std::vector<std::string> lines;
};

void PrintTo(const LineCase& lineCase, std::ostream* out) { *out << lineCase.name; }

// A line feed ends a line, a carriage return is dropped wherever it stands, and byte 26 ends the
// data even inside a line. In CrLfSplitByARefill, 127 letters and the CR fill the 128-byte buffer,
// so the LF is the first byte of the next refill.
std::vector<LineCase> LineCases() {
  return {
      {"CrLf", "DO M\r\n", {"DO M"}},
      {"LfAlone", "DO M\n", {"DO M"}},
      {"CrInsideTheLine", "DO\r M\r\n", {"DO M"}},
      {"LineOf300Bytes", Pattern(300) + "\r\n", {Pattern(300)}},
      {"NextLineStartsAfterTheLf", "Z M\nDO M\r\n", {"Z M", "DO M"}},
      {"LastLineWithoutABreak", "Z M", {"Z M"}},
      {"NoData", "", {}},
      {"EmptyLinesAreNotTheEnd", "\r\n\nA", {"", "", "A"}},
      {"CrLfSplitByARefill", Pattern(127) + "\r\nY", {Pattern(127), "Y"}},
      {"Byte26EndsTheLine", "A" + Eof + "B\n", {"A"}},
      {"Byte26StartsALine", "A\n" + Eof + "B\n", {"A"}},
  };
}

class FetchLineTest : public ChannelTest, public ::testing::WithParamInterface<LineCase> {};

// An empty line and the end of the data both return an empty string; the error number alone tells
// them apart.
TEST_P(FetchLineTest, ReturnsTheLinesThenMeetsTheEndWithError100) {
  WriteFile(InputName, GetParam().data);
  Open(channel, InputName, OpenForReading);
  for (const std::string& line : GetParam().lines) {
    EXPECT_EQ(FetchLine(channel), line);
    EXPECT_EQ(console.io.PendingIoError, 0);
  }
  for (int again = 0; again < 2; ++again) {
    EXPECT_EQ(FetchLine(channel), "");
    EXPECT_EQ(console.io.PendingIoError, ReadBeyondEndOfFile);
    console.io.PendingIoError = 0;
  }
  EXPECT_TRUE(FetchChar(channel).atEnd);
}

INSTANTIATE_TEST_SUITE_P(Files, FetchLineTest, ::testing::ValuesIn(LineCases()), NameOfCase());

TEST_F(ChannelTest, ConsoleInputOpensItselfOnStandardInput) {
  ProvidedStandardInput input("DO M\r\nZ M");
  EXPECT_EQ(FetchLine(console.ConsoleInput), "DO M");
  EXPECT_EQ(console.ConsoleInput.state, ChannelState::Reading);
  // The last line has no line end, yet it is delivered without an error; only the read after it
  // meets the end.
  EXPECT_EQ(FetchLine(console.ConsoleInput), "Z M");
  EXPECT_EQ(console.io.PendingIoError, 0);
  EXPECT_EQ(FetchLine(console.ConsoleInput), "");
  EXPECT_EQ(console.io.PendingIoError, ReadBeyondEndOfFile);
}

} // namespace
