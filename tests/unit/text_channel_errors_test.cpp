// Which error number each failure of the channel leaves.

#include "channel_fixture.h"

#include <cerrno>

namespace {

// --- Error numbers -------------------------------------------------------

void MakeFolder(const char* name) { fs::create_directory(name); }

// One way for an open to fail: prepare puts the obstacle in place, open is then tried on file, and
// error is the number that must be pending afterwards. The lambdas in the table capture nothing,
// so they convert to these plain function pointers.
struct OpenFailure {
  const char* name;
  void (*prepare)();
  const char* file;
  void (*open)(TextChannel&);
  std::int32_t error;
};

// Lets GoogleTest show the case's name instead of the raw bytes of the struct.
void PrintTo(const OpenFailure& failure, std::ostream* out) { *out << failure.name; }

class OpenFailureTest : public ChannelTest, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(OpenFailureTest, LeavesTheChannelClosedAndTheFolderAsItWas) {
  GetParam().prepare();
  // Taken after prepare, so the obstacle itself counts as already there and only an entry made or
  // removed by the failed open shows as a difference.
  std::set<fs::path> before = FolderEntries();
  Open(channel, GetParam().file, GetParam().open);
  EXPECT_EQ(console.io.PendingIoError, GetParam().error);
  EXPECT_EQ(channel.state, ChannelState::Closed);
  EXPECT_EQ(FolderEntries(), before);
}

// A missing file gives 2, a path that leads through a plain file as if it were a folder gives 3,
// and a folder in the place of the file gives 5. The last two are tried for reading and for
// writing, with the same number each time.
INSTANTIATE_TEST_SUITE_P(
    Opens, OpenFailureTest,
    ::testing::Values(OpenFailure{"ReadingAMissingFile", [] {}, InputName, OpenForReading, 2},
                      OpenFailure{"ReadingThroughAFile", [] { std::ofstream("soubor") << "x"; },
                                  "soubor/vstup.txt", OpenForReading, 3},
                      OpenFailure{"WritingThroughAFile", [] { std::ofstream("soubor") << "x"; },
                                  "soubor/vystup.rtf", CreateForWriting, 3},
                      OpenFailure{"ReadingAFolder", [] { MakeFolder(InputName); }, InputName,
                                  OpenForReading, 5},
                      OpenFailure{"WritingAFolder", [] { MakeFolder(OutputName); }, OutputName,
                                  CreateForWriting, 5}),
    NameOfCase());

// The lock that the other holder has, the open tried beside it, and the state and error that must
// follow.
struct LockCase {
  const char* name;
  int heldLock;
  void (*open)(TextChannel&);
  ChannelState opened;
  std::int32_t error;
};

void PrintTo(const LockCase& lockCase, std::ostream* out) { *out << lockCase.name; }

class LockTest : public ChannelTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(LockTest, AFileHeldByAnotherIsSharedOnlyForReading) {
  WriteFile(OutputName, "old content");
  // A lock taken with flock belongs to the open file description, so this separate open counts as
  // another holder even within the same process.
  int holder = open(OutputName, O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  // LOCK_NB makes an unexpected conflict fail the assertion at once instead of blocking the test.
  ASSERT_EQ(flock(holder, GetParam().heldLock | LOCK_NB), 0);
  Open(channel, OutputName, GetParam().open);
  EXPECT_EQ(console.io.PendingIoError, GetParam().error);
  EXPECT_EQ(channel.state, GetParam().opened);
  // A refused open for writing must not have emptied the file, so the lock has to be settled
  // before anything is truncated.
  EXPECT_EQ(ReadFile(OutputName), "old content");
  close(holder);
}

// Of the four pairings only a reader beside a reader is let in. The other three leave the channel
// closed with 32.
INSTANTIATE_TEST_SUITE_P(
    Holders, LockTest,
    ::testing::Values(
        LockCase{"ReadingBesideAReader", LOCK_SH, OpenForReading, ChannelState::Reading, 0},
        LockCase{"WritingBesideAReader", LOCK_SH, CreateForWriting, ChannelState::Closed, 32},
        LockCase{"ReadingBesideAWriter", LOCK_EX, OpenForReading, ChannelState::Closed, 32},
        LockCase{"WritingBesideAWriter", LOCK_EX, CreateForWriting, ChannelState::Closed, 32}),
    NameOfCase());

// A way to give one file a second name, so that the two channels meet on the same file under
// different paths.
struct LinkKind {
  const char* name;
  void (*link)(const fs::path& target, const fs::path& link);
};

void PrintTo(const LinkKind& kind, std::ostream* out) { *out << kind.name; }

class SameFileTest : public ChannelTest, public ::testing::WithParamInterface<LinkKind> {};

TEST_P(SameFileTest, AnOutputThatIsTheOpenInputIsRefusedAndTheInputKept) {
  WriteFile(InputName, "ABC");
  Open(other, InputName, OpenForReading);
  // Made after the input is open. The second name leads to the very file being read, and creating
  // the output through it would wipe the input.
  GetParam().link(InputName, OutputName);
  Open(channel, OutputName, CreateForWriting);
  EXPECT_EQ(console.io.PendingIoError, platform::SharingViolation);
  EXPECT_EQ(channel.state, ChannelState::Closed);
  EXPECT_EQ(ReadFile(InputName), "ABC");
  // Cleared so that the check after the fetch sees only the fetch's own result. The refused open
  // must leave the reading channel usable.
  console.io.PendingIoError = 0;
  EXPECT_EQ(FetchLine(other), "ABC");
  EXPECT_EQ(console.io.PendingIoError, 0);
}

TEST_P(SameFileTest, AnInputThatIsTheOpenOutputIsRefused) {
  // This open creates the file, which must exist before a hard link to it can be made in the next
  // steps.
  Open(other, OutputName, CreateForWriting);
  PutText(other, "abc");
  GetParam().link(OutputName, InputName);
  Open(channel, InputName, OpenForReading);
  EXPECT_EQ(console.io.PendingIoError, platform::SharingViolation);
  EXPECT_EQ(channel.state, ChannelState::Closed);
}

// A symbolic link could be recognised by resolving its path, but a hard link is an equal name of
// the same file, so comparing paths is not enough to pass both cases.
INSTANTIATE_TEST_SUITE_P(
    Links, SameFileTest,
    ::testing::Values(
        LinkKind{"SymbolicLink", [](const fs::path& target,
                                    const fs::path& link) { fs::create_symlink(target, link); }},
        LinkKind{"HardLink", [](const fs::path& target,
                                const fs::path& link) { fs::create_hard_link(target, link); }}),
    NameOfCase());

// On Linux /dev/full opens normally and fails each write with ENOSPC, so the error appears at the
// first write-out and not at the open.
TEST_F(ChannelTest, AFullDeviceFailsTheWriteOutWithError112) {
  fs::create_symlink("/dev/full", OutputName);
  Open(channel, OutputName, CreateForWriting);
  ASSERT_EQ(console.io.PendingIoError, 0);
  // Long enough to force a write-out within this call, which is why the error is already pending
  // before the channel is closed.
  PutText(channel, Pattern(200));
  EXPECT_EQ(console.io.PendingIoError, platform::DiskFull);
  // Beside the channel's own number, the cause keeps the kind of failure and the system's errno.
  EXPECT_EQ(console.io.PendingCause.kind, platform::FailureKind::NoSpace);
  EXPECT_EQ(console.io.PendingCause.systemNumber, ENOSPC);
  // The bytes that came after the failed write-out are dropped.
  EXPECT_EQ(channel.position, 0u);
  // With the error cleared, one more byte gives CloseChannel something to write out. That fails
  // again, and the channel must stay in the writing state instead of counting as closed.
  console.io.PendingIoError = 0;
  PutChar(channel, 'x');
  CloseChannel(channel);
  EXPECT_EQ(console.io.PendingIoError, platform::DiskFull);
  EXPECT_EQ(channel.state, ChannelState::Writing);
}

// The condition a channel is in when the wrong operation reaches it. The named ones all use the
// fixture's channel, the last two the console's own.
enum class Target {
  NamedNeverOpened,
  NamedClosedAgain,
  NamedReading,
  NamedWriting,
  ClosedConsoleInput,
  ClosedConsoleOutput
};

struct MisuseCase {
  const char* name;
  Target target;
  void (*operation)(TextChannel&);
  std::int32_t error;
};

void PrintTo(const MisuseCase& misuse, std::ostream* out) { *out << misuse.name; }

class MisuseTest : public ChannelTest, public ::testing::WithParamInterface<MisuseCase> {
protected:
  // Brings the channel into the wanted condition and returns the one to misuse, which is the
  // console's own channel for the last two targets.
  TextChannel& Prepare(Target target) {
    // Written for every target, so an operation on a channel never opened is refused for its state
    // and not because the file is missing.
    WriteFile(InputName, "AB");
    switch (target) {
    case Target::NamedNeverOpened:
      BindName(channel, InputName);
      break;
    case Target::NamedClosedAgain:
      Open(channel, InputName, OpenForReading);
      CloseChannel(channel);
      break;
    case Target::NamedReading:
      Open(channel, InputName, OpenForReading);
      break;
    case Target::NamedWriting:
      Open(channel, OutputName, CreateForWriting);
      break;
    case Target::ClosedConsoleInput:
      return console.ConsoleInput;
    case Target::ClosedConsoleOutput:
      return console.ConsoleOutput;
    }
    return channel;
  }
};

TEST_P(MisuseTest, SetsTheChannelsOwnErrorNumber) {
  TextChannel& target = Prepare(GetParam().target);
  // An error left over from the preparation would otherwise pass for the one under test.
  ASSERT_EQ(console.io.PendingIoError, 0);
  ChannelState before = target.state;
  GetParam().operation(target);
  EXPECT_EQ(console.io.PendingIoError, GetParam().error);
  // Holds for the rows that expect 0 too: an accepted operation must leave the state alone as
  // well.
  EXPECT_EQ(target.state, before);
}

// A refused fetch must look like the end of the input, so a loop that reads until the end stops
// instead of spinning. The wrappers here also give each operation the one signature that the
// table's pointer takes.
void CheckedFetchChar(TextChannel& target) {
  FetchedChar fetched = FetchChar(target);
  EXPECT_TRUE(fetched.atEnd);
  EXPECT_EQ(fetched.byte, EndOfDataByte);
}
void CheckedAtInputEnd(TextChannel& target) { EXPECT_TRUE(AtInputEnd(target)); }
// A refused line comes back empty.
void CheckedFetchLine(TextChannel& target) { EXPECT_EQ(FetchLine(target), ""); }
void PutX(TextChannel& target) { PutText(target, "x"); }
void PutCharX(TextChannel& target) { PutChar(target, 'x'); }

// Closing or ending a statement on a named channel that is not open gives 103, reading from one
// not open for reading 104, and writing to one not open for writing 105. Ending a statement on a
// channel that is reading is accepted. The closed console channels mirror each other: the input
// accepts a close and refuses the end of a statement, and the output does the opposite.
INSTANTIATE_TEST_SUITE_P(
    Operations, MisuseTest,
    ::testing::Values(
        MisuseCase{"EndStatementNeverOpened", Target::NamedNeverOpened, EndStatement, 103},
        MisuseCase{"CloseNeverOpened", Target::NamedNeverOpened, CloseChannel, 103},
        MisuseCase{"EndStatementAfterClose", Target::NamedClosedAgain, EndStatement, 103},
        MisuseCase{"CloseAfterClose", Target::NamedClosedAgain, CloseChannel, 103},
        MisuseCase{"FetchCharNeverOpened", Target::NamedNeverOpened, CheckedFetchChar, 104},
        MisuseCase{"AtInputEndNeverOpened", Target::NamedNeverOpened, CheckedAtInputEnd, 104},
        MisuseCase{"FetchLineNeverOpened", Target::NamedNeverOpened, CheckedFetchLine, 104},
        MisuseCase{"FetchCharAfterClose", Target::NamedClosedAgain, CheckedFetchChar, 104},
        MisuseCase{"FetchCharWhileWriting", Target::NamedWriting, CheckedFetchChar, 104},
        MisuseCase{"FetchLineWhileWriting", Target::NamedWriting, CheckedFetchLine, 104},
        MisuseCase{"PutTextNeverOpened", Target::NamedNeverOpened, PutX, 105},
        MisuseCase{"PutCharNeverOpened", Target::NamedNeverOpened, PutCharX, 105},
        MisuseCase{"PutTextWhileReading", Target::NamedReading, PutX, 105},
        MisuseCase{"PutCharWhileReading", Target::NamedReading, PutCharX, 105},
        MisuseCase{"PutLineEndWhileReading", Target::NamedReading, PutLineEnd, 105},
        MisuseCase{"EndStatementWhileReading", Target::NamedReading, EndStatement, 0},
        MisuseCase{"CloseClosedConsoleInput", Target::ClosedConsoleInput, CloseChannel, 0},
        MisuseCase{"EndStatementClosedConsoleInput", Target::ClosedConsoleInput, EndStatement, 103},
        MisuseCase{"EndStatementClosedConsoleOutput", Target::ClosedConsoleOutput, EndStatement, 0},
        MisuseCase{"CloseClosedConsoleOutput", Target::ClosedConsoleOutput, CloseChannel, 103}),
    NameOfCase());

} // namespace
