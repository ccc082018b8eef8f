// How the channel takes back an unfinished output.

#include "channel_fixture.h"

namespace {

// --- Taking back an unfinished output ------------------------------------

TEST_F(ChannelTest, ReleasingAFileBeingWrittenRemovesIt) {
  Open(channel, OutputName, CreateForWriting);
  // Of these 200 bytes the first 128 are written out and 72 stay held, so the release has to
  // remove a file that already has content.
  PutText(channel, Pattern(200));
  ReleaseChannel(channel);
  EXPECT_EQ(channel.state, ChannelState::Closed);
  // symlink_status looks at the name itself without following it, so even a dangling link left
  // behind would count as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(OutputName)));
  Open(other, OutputName, CreateForWriting);
  EXPECT_EQ(console.io.PendingIoError, 0);
}

TEST_F(ChannelTest, ReleasingALinkedOutputKeepsTheLinkAndEmptiesTheFileBehindIt) {
  WriteFile("ulozeny.rtf", Pattern(300));
  fs::create_symlink("ulozeny.rtf", OutputName);
  Open(channel, OutputName, CreateForWriting);
  PutText(channel, Pattern(200));
  ReleaseChannel(channel);
  EXPECT_EQ(channel.state, ChannelState::Closed);
  ASSERT_TRUE(fs::is_symlink(OutputName));
  EXPECT_EQ(fs::read_symlink(OutputName), "ulozeny.rtf");
  EXPECT_EQ(ReadFile("ulozeny.rtf"), "");
}

// What was written at a statement has reached the terminal, what was still
// held never does, and others go on using the terminal.
TEST_F(ChannelTest, ReleasingAnOutputOnADeviceLeavesItAlone) {
  Terminal terminal;
  ASSERT_FALSE(terminal.SlaveName().empty());
  // A second descriptor stays open on the terminal across the release, to show that its other
  // users are not cut off. O_NOCTTY keeps the terminal from becoming the controlling terminal of
  // the test.
  int another = open(terminal.SlaveName().c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(another, 0);
  fs::create_symlink(terminal.SlaveName(), OutputName);
  Open(channel, OutputName, CreateForWriting);
  ASSERT_EQ(console.io.PendingIoError, 0);
  PutText(channel, "abc");
  EndStatement(channel);
  PutText(channel, "def");
  ReleaseChannel(channel);
  EXPECT_EQ(channel.state, ChannelState::Closed);
  EXPECT_EQ(write(another, "gh", 2), 2);
  EXPECT_EQ(terminal.Receive(5), "abcgh");
  close(another);
  ASSERT_TRUE(fs::is_symlink(OutputName));
  EXPECT_EQ(fs::read_symlink(OutputName), terminal.SlaveName());
}

TEST_F(ChannelTest, ReleasingAnOutputOnAPipeWritesNothingAndLeavesItAlone) {
  ASSERT_EQ(mkfifo(OutputName, 0600), 0);
  // The reader comes first: O_NONBLOCK lets it open a FIFO that has no writer yet, and its
  // presence lets the channel's open for writing go through without waiting.
  int reader = open(OutputName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  Open(channel, OutputName, CreateForWriting);
  ASSERT_EQ(console.io.PendingIoError, 0);
  PutText(channel, "abc");
  ReleaseChannel(channel);
  EXPECT_EQ(channel.state, ChannelState::Closed);
  EXPECT_TRUE(fs::is_fifo(OutputName));
  char byte = 0;
  // No writer is left and nothing was written: the reader meets the end.
  EXPECT_EQ(read(reader, &byte, 1), 0);
  close(reader);
}

TEST_F(ChannelTest, ReleasingAnInputOnlyClosesIt) {
  WriteFile(InputName, "AB");
  Open(channel, InputName, OpenForReading);
  EXPECT_EQ(FetchChar(channel).byte, 'A');
  ReleaseChannel(channel);
  EXPECT_EQ(channel.state, ChannelState::Closed);
  EXPECT_EQ(ReadFile(InputName), "AB");
  // A file held for reading is refused to a writer, so this open succeeds only if the release has
  // let go of the input.
  Open(other, InputName, CreateForWriting);
  EXPECT_EQ(console.io.PendingIoError, 0);
}

} // namespace
