// The output target on a buffered channel: where a write back lands when
// the bytes it overwrites have reached the file, are still in the buffer,
// or lie on both sides; that appending goes on at the end afterwards; and
// how a target fails or refuses.

#include "channels/channel_target.h"
#include "channels/failures.h"
#include "channels/program_end.h"
#include "channels/text_channel.h"
#include "temp_folder.h"
#include "whole_run.h"

#include <unistd.h>

#include <ostream>
#include <string>
#include <string_view>

namespace {

constexpr const char* TargetName = "noty.mid";

// Neighbouring bytes differ, so that a byte in the wrong place shows.
std::string Pattern(std::size_t count) { return Cycled("abcdefghijklmnopqrstuvwxyz", count); }

class ChannelTargetTest : public TempFolderTest {
protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    BindName(channel_, TargetName);
    CreateForWriting(channel_);
    ASSERT_EQ(io_.PendingIoError, 0);
  }
  void TearDown() override {
    ReleaseChannel(channel_);
    TempFolderTest::TearDown();
  }

  std::string Finished() {
    CloseChannel(channel_);
    EXPECT_EQ(io_.PendingIoError, 0);
    return ReadFile(TargetName);
  }

  IoStatus io_;
  TextChannel channel_{io_};
  ChannelTarget target_{channel_, TargetName};
};

struct WriteBack {
  std::string name;
  std::size_t offset;
  std::string bytes;
};

void PrintTo(const WriteBack& writeBack, std::ostream* stream) { *stream << writeBack.name; }

// 300 bytes put: the first 256 are in the file, the last 44 in the buffer.
constexpr std::size_t BytesPut = 300;
constexpr std::size_t InFile = 2 * ChannelBufferSize;

class WriteBackTest : public ChannelTargetTest, public ::testing::WithParamInterface<WriteBack> {};

TEST_P(WriteBackTest, OverwritesInPlaceAndAppendingGoesOnAtTheEnd) {
  const WriteBack& writeBack = GetParam();
  target_.Put(Pattern(BytesPut));
  target_.PutAt(writeBack.offset, writeBack.bytes);
  target_.Put("END");
  EXPECT_EQ(target_.Size(), BytesPut + 3);

  std::string expected = Pattern(BytesPut);
  expected.replace(writeBack.offset, writeBack.bytes.size(), writeBack.bytes);
  EXPECT_EQ(Finished(), expected + "END");
}

INSTANTIATE_TEST_SUITE_P(
    Places, WriteBackTest,
    ::testing::Values(WriteBack{"AtTheStart", 0, "MThd"}, WriteBack{"InTheFile", 18, "\x01\x02"},
                      WriteBack{"EndingWhereTheBufferStarts", InFile - 4, "LAST"},
                      WriteBack{"StartingInTheBuffer", InFile, "HELD"},
                      WriteBack{"AcrossTheBoundary", InFile - 3, "SPLIT!"},
                      WriteBack{"TheLastBytes", BytesPut - 2, "ZZ"},
                      WriteBack{"NothingAtTheEnd", BytesPut, ""}),
    [](const ::testing::TestParamInfo<WriteBack>& place) { return place.param.name; });

// A channel that writes in blocks of 256 bytes takes each Put into its
// block and writes the block once it is full: four Puts of 100 bytes leave
// the first 256 in the file and the last 144 in the block.
constexpr std::size_t Block = 256;
constexpr std::size_t Piece = 100;
constexpr std::size_t Pieces = 4;
constexpr std::size_t BlocksInFile = Block;

class BlockWriteBackTest : public ChannelTargetTest,
                           public ::testing::WithParamInterface<WriteBack> {
protected:
  void SetUp() override {
    ChannelTargetTest::SetUp();
    WriteInBlocks(channel_, Block);
  }
};

TEST_P(BlockWriteBackTest, OverwritesInPlaceAndAppendingGoesOnAtTheEnd) {
  const WriteBack& writeBack = GetParam();
  const std::string pattern = Pattern(Piece * Pieces);
  for (std::size_t k = 0; k < Pieces; ++k) {
    target_.Put(std::string_view(pattern).substr(k * Piece, Piece));
  }
  EXPECT_EQ(ReadFile(TargetName), pattern.substr(0, BlocksInFile));
  target_.PutAt(writeBack.offset, writeBack.bytes);
  target_.Put("END");

  std::string expected = pattern;
  expected.replace(writeBack.offset, writeBack.bytes.size(), writeBack.bytes);
  EXPECT_EQ(Finished(), expected + "END");
}

INSTANTIATE_TEST_SUITE_P(
    Places, BlockWriteBackTest,
    ::testing::Values(WriteBack{"InTheFile", 18, "\x01\x02"},
                      WriteBack{"FromTheFileIntoTheBlock", BlocksInFile - 3, "SPLIT!"},
                      WriteBack{"InTheBlock", BlocksInFile + 40, "HELD"},
                      WriteBack{"TheLastBytes", Piece* Pieces - 2, "ZZ"},
                      WriteBack{"OverBoth", BlocksInFile - 50, std::string(Piece, '#')}),
    [](const ::testing::TestParamInfo<WriteBack>& place) { return place.param.name; });

TEST_F(ChannelTargetTest, WriteBackBeforeAnyWriteOutStaysInTheBuffer) {
  target_.Put(std::string("MTrk\x00\x00\x00\x00 events", 15));
  target_.PutAt(4, std::string("\x00\x00\x00\x07", 4));
  EXPECT_EQ(Finished(), std::string("MTrk\x00\x00\x00\x07 events", 15));
}

TEST_F(ChannelTargetTest, WriteBackPastTheBytesPutFailsAsAWriteOfThisOutput) {
  target_.Put("1234");
  try {
    target_.PutAt(3, "xy");
    FAIL() << "a write back past the end was taken";
  } catch (const EInOutError& failure) {
    EXPECT_EQ(failure.ErrorNumber(), 31);
    EXPECT_EQ(failure.Channel(), &channel_);
  }
}

TEST_F(ChannelTargetTest, RefusalEndsTheRunWithALineThatNamesTheOutput) {
  CapturedStandardOutput standardError(STDERR_FILENO);
  try {
    target_.Refuse(Fault::MidiTrackTooLongToWrite);
    FAIL() << "the refusal returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.Status(), FailureStatus);
  }
  EXPECT_EQ(standardError.Text(),
            "morsenotes: noty.mid: the melody is too long for a MIDI track\n");
}

} // namespace
