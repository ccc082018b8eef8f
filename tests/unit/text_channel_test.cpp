// The channel on real files, pipes and devices: what a read delivers and
// when the data counts as ended, how lines are read, when written bytes
// reach their target, that a signal does not break a read or write, which
// error number each failure leaves, and how an unfinished output is taken
// back.

#include "channels/text_channel.h"
#include "platform/platform.h"
#include "temp_folder.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* InputName = "vstup.txt";
constexpr const char* OutputName = "vystup.rtf";

// Neighbouring bytes differ, so that a lost, repeated or reordered byte shows.
std::string Pattern(std::size_t count) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) {
    // The letters repeat after 26, which does not divide 128, so the byte at 128 is 'y' (128 % 26
    // = 24) while the one at 0 is 'a'. A buffer delivered twice or out of place therefore differs
    // from the expected text.
    bytes.push_back(static_cast<char>('a' + i % 26));
  }
  return bytes;
}

// The byte that ends the data, as a piece of a file's content.
const std::string Eof(1, EndOfDataByte);

std::string WholeBuffersOf(const std::string& bytes) {
  // Integer division drops the unfinished buffer: with 128 bytes to a buffer, 300 bytes give 300 /
  // 128 = 2 buffers and so the first 256 bytes, and 127 bytes give none.
  return bytes.substr(0, bytes.size() / ChannelBufferSize * ChannelBufferSize);
}

std::set<fs::path> FolderEntries() {
  std::set<fs::path> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
    entries.insert(entry.path());
  }
  return entries;
}

// Both ends of a pipe. The channel opens its own descriptor of an end
// through /dev/fd, as it would open any named file.
class Pipe {
public:
  Pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) == 0) {
      readEnd_ = ends[0];
      writeEnd_ = ends[1];
    }
  }
  ~Pipe() {
    if (readEnd_ >= 0) {
      close(readEnd_);
    }
    CloseWriteEnd();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  // On Linux, opening /dev/fd/N of a pipe makes a new open file description. O_NONBLOCK set on the
  // channel's handle therefore does not reach readEnd_, nor the other way round.
  std::string ReadEndName() const { return "/dev/fd/" + std::to_string(readEnd_); }
  std::string WriteEndName() const { return "/dev/fd/" + std::to_string(writeEnd_); }

  void Feed(std::string_view bytes) {
    EXPECT_EQ(write(writeEnd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Everything that has arrived so far, without waiting for more.
  std::string Drain() {
    // Non-blocking mode, which stays on from here, makes the loop end: an empty pipe gives -1
    // while a writer is open, and 0 once none is.
    fcntl(readEnd_, F_SETFL, O_NONBLOCK);
    std::string arrived;
    char piece[256];
    ssize_t count = 0;
    while ((count = read(readEnd_, piece, sizeof piece)) > 0) {
      arrived.append(piece, static_cast<std::size_t>(count));
    }
    return arrived;
  }

  void CloseWriteEnd() {
    if (writeEnd_ >= 0) {
      close(writeEnd_);
      writeEnd_ = -1;
    }
  }

  // Leaves the pipe exactly full of `filler`, so that the next write into
  // it waits; returns what it holds.
  std::string Fill(char filler) {
    // The kernel may round the size up and returns the one it set, so the filling is sized by the
    // result and not by 4096. The pipe has to be empty at this point, or Feed would wait for room.
    int capacity = fcntl(writeEnd_, F_SETPIPE_SZ, 4096);
    EXPECT_GT(capacity, 0);
    // After a failure capacity is -1, which would turn into a huge size_t; the maximum makes it 0.
    std::string held(static_cast<std::size_t>(std::max(capacity, 0)), filler);
    Feed(held);
    return held;
  }

private:
  int readEnd_ = -1;
  int writeEnd_ = -1;
};

// A pseudo-terminal: its slave side has a name that a channel opens as a
// character device, and the test reads the master side.
class Terminal {
public:
  Terminal() : master_(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    char name[64] = {};
    // The slave side can be opened only after grantpt and unlockpt, so they come before the name
    // is fetched. When a step fails the name stays empty, and the test checks for that.
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0 &&
        ptsname_r(master_, name, sizeof name) == 0) {
      slaveName_ = name;
    }
  }
  ~Terminal() {
    if (master_ >= 0) {
      close(master_);
    }
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  const std::string& SlaveName() const { return slaveName_; }

  // What arrives until `count` bytes are there, or until none has come for
  // a while: a terminal hands on what its slave side wrote a little later.
  std::string Receive(std::size_t count) {
    std::string arrived;
    pollfd ready{master_, POLLIN, 0};
    // Stops after 5000 ms without new bytes or when poll fails, so a missing byte shortens the
    // result instead of hanging the test.
    while (arrived.size() < count && poll(&ready, 1, 5000) == 1) {
      char piece[64];
      // Reads no further than `count`: when "abc" has come and 5 bytes are wanted, at most 2 more
      // are taken. Extra bytes stay in the terminal.
      ssize_t got = read(master_, piece, std::min(sizeof piece, count - arrived.size()));
      if (got <= 0) {
        break;
      }
      arrived.append(piece, static_cast<std::size_t>(got));
    }
    return arrived;
  }

private:
  int master_;
  std::string slaveName_;
};

// A read of an empty pipe that the test did not expect then fails at once
// with error 31 instead of waiting for ever.
void MakeNonBlocking(const TextChannel& channel) {
  fcntl(static_cast<int>(channel.handle), F_SETFL, O_NONBLOCK);
}

// Every table row carries the name that its test is shown under.
struct NameOfCase {
  // A template, so that one functor serves the different tables whose rows have a `name`.
  // GoogleTest requires these names to be unique within a suite and free of spaces and
  // punctuation.
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& test) const {
    return test.param.name;
  }
};

// Two channels over a temporary folder, so a test can hold one file open while it opens another.
// The console channels and PendingIoError live outside the fixture, so ResetChannels runs before
// and after each test to keep one test's leftovers from the next.
class ChannelTest : public TempFolderTest {
protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    ResetChannels();
  }

  void TearDown() override {
    DropHandle(channel);
    DropHandle(other);
    ResetChannels();
    TempFolderTest::TearDown();
  }

  // Lets go of the handle as the end of the process would: nothing held is
  // written out.
  static void DropHandle(TextChannel& open) {
    // A closed channel's handle number may already belong to another descriptor, so only an open
    // channel has its handle closed.
    if (open.state != ChannelState::Closed) {
      close(static_cast<int>(open.handle));
      open.state = ChannelState::Closed;
    }
  }

  static void Open(TextChannel& target, std::string_view name, void (*open)(TextChannel&)) {
    // The name has to be bound first: the open functions take only the channel and find the file
    // through it.
    BindName(target, name);
    open(target);
  }

  // Two write statements and a line end; nothing may arrive before the close.
  void ExpectHeldUntilTheClose(const std::function<std::string()>& arrived) {
    // The 5 bytes "abc\r\n" fit well within one buffer, so a byte that arrived early would have
    // been sent by EndStatement or PutLineEnd and not by a full buffer. `arrived` is called twice
    // and may consume what it returns, as Drain does.
    PutText(channel, "abc");
    EndStatement(channel);
    PutLineEnd(channel);
    EXPECT_EQ(PendingIoError, 0);
    EXPECT_EQ(arrived(), "");
    CloseChannel(channel);
    EXPECT_EQ(PendingIoError, 0);
    EXPECT_EQ(arrived(), "abc\r\n");
  }

  TextChannel channel;
  TextChannel other;
};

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
  void SetUp() override {
    ChannelTest::SetUp();
    WriteFile(InputName, GetParam().data);
    Open(channel, InputName, OpenForReading);
    ASSERT_EQ(PendingIoError, 0);
  }

  void ExpectEndedForEver() {
    for (int again = 0; again < 3; ++again) {
      FetchedChar fetched = FetchChar(channel);
      EXPECT_TRUE(fetched.atEnd);
      EXPECT_EQ(fetched.byte, EndOfDataByte);
    }
    // A failed read also returns byte 26 with atEnd set; the error number that stays 0 is what
    // marks a true end of the data.
    EXPECT_EQ(PendingIoError, 0);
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
    // Before the first byte this call has to refill the buffer, and the repeated one finds the
    // byte waiting. Neither may move the position, or the fetch below would deliver a later byte
    // than delivered[i].
    ASSERT_FALSE(AtInputEnd(channel)) << "before byte " << i;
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
  // The stream is a temporary and closes within this statement, so "CD" is in the file when the
  // channel is asked again. The three calls below still have to report the end.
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
  ASSERT_EQ(PendingIoError, 0);
  MakeNonBlocking(channel);
  EXPECT_EQ(FetchChar(channel).byte, 'A');
  EXPECT_EQ(channel.end, 3u);
  EXPECT_EQ(FetchChar(channel).byte, 'B');
  EXPECT_EQ(FetchChar(channel).byte, 'C');
  pipe.Feed("DEFG");
  EXPECT_EQ(FetchChar(channel).byte, 'D');
  EXPECT_EQ(channel.end, 4u);
  EXPECT_EQ(FetchChar(channel).byte, 'E');
  EXPECT_EQ(FetchChar(channel).byte, 'F');
  EXPECT_EQ(FetchChar(channel).byte, 'G');
  EXPECT_EQ(PendingIoError, 0);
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
  EXPECT_EQ(PendingIoError, 0);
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
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_EQ(pipe.Drain(), "B");
}

TEST_F(ChannelTest, AFailedRefillEndsTheReadWithItsErrorNumber) {
  Pipe pipe;
  Open(channel, pipe.ReadEndName(), OpenForReading);
  MakeNonBlocking(channel);
  FetchedChar fetched = FetchChar(channel);
  EXPECT_TRUE(fetched.atEnd);
  EXPECT_EQ(fetched.byte, EndOfDataByte);
  EXPECT_EQ(PendingIoError, platform::GeneralFailure);
  // Cleared so that the second error can only come from AtInputEnd, which tries the refill again:
  // a failure, unlike a byte 26, is not remembered as the end.
  PendingIoError = 0;
  EXPECT_TRUE(AtInputEnd(channel));
  EXPECT_EQ(PendingIoError, platform::GeneralFailure);
}

// --- Interrupted calls --------------------------------------------------

// A signal whose handler does nothing and that does not restart the call it
// interrupts, for as long as this lives.
class InterruptingSignal {
public:
  // By default this signal ends the process, so it may be sent only while an object of this class
  // lives.
  static constexpr int Number = SIGUSR1;

  InterruptingSignal() {
    // The flag is static because the handler gets no object to work on. It has to be cleared
    // before each use, or the waiting thread would take an old signal for the new one.
    delivered = 0;
    // Zeroed flags leave out SA_RESTART, so an interrupted read or write returns with EINTR
    // instead of being restarted by the kernel.
    struct sigaction action {};
    action.sa_handler = [](int) { delivered = 1; };
    sigemptyset(&action.sa_mask);
    sigaction(Number, &action, &saved_);
  }
  ~InterruptingSignal() { sigaction(Number, &saved_, nullptr); }
  InterruptingSignal(const InterruptingSignal&) = delete;
  InterruptingSignal& operator=(const InterruptingSignal&) = delete;

  static inline volatile sig_atomic_t delivered = 0;

private:
  struct sigaction saved_ {};
};

// Whether the thread sleeps in the system call `number` on the descriptor.
bool BlockedIn(pid_t thread, long number, int fd) {
  // The file holds the call number and then the arguments in hexadecimal, so a read on descriptor
  // 5 has 0x5 as its first argument. A thread that is not blocked shows "running", which matches
  // no number.
  std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/syscall");
  std::string call;
  std::string firstArgument;
  status >> call >> firstArgument;
  // The order of the conditions matters: std::stol throws on text that is no number, so it runs
  // only after the prefix has been found.
  return call == std::to_string(number) && firstArgument.starts_with("0x") &&
         std::stol(firstArgument.substr(2), nullptr, 16) == fd;
}

// Runs `operation`, which blocks in the system call `number` on `fd`. Once
// it is blocked there, another thread interrupts it with the signal and,
// after the handler has run, calls `release`, which lets the call go on.
void InterruptOnceBlocked(long number, int fd, const std::function<void()>& operation,
                          const std::function<void()>& release) {
  InterruptingSignal signal;
  pthread_t blocked = pthread_self();
  pid_t blockedThread = gettid();
  std::thread interrupter([&] {
    // Both waits share this limit of 10 seconds. When it passes, the signal is still sent and
    // `release` still called, so an operation that waits for `release` can finish instead of
    // hanging the test.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!BlockedIn(blockedThread, number, fd) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Aimed at the one thread; a signal sent to the whole process could be handled by the
    // interrupter and leave the call undisturbed.
    pthread_kill(blocked, InterruptingSignal::Number);
    while (InterruptingSignal::delivered == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    release();
  });
  // Runs on the calling thread, the one that gets the signal. The join has to come before the
  // locals go, since the interrupter uses them by reference.
  operation();
  interrupter.join();
  EXPECT_EQ(InterruptingSignal::delivered, 1);
}

TEST_F(ChannelTest, AReadInterruptedByASignalIsMadeAgain) {
  Pipe pipe;
  Open(channel, pipe.ReadEndName(), OpenForReading);
  ASSERT_EQ(PendingIoError, 0);
  FetchedChar fetched{};
  // The pipe is empty and blocking, so the fetch sleeps in read until `release` feeds the byte. A
  // channel that took EINTR for an error would report atEnd.
  InterruptOnceBlocked(
      SYS_read, static_cast<int>(channel.handle), [&] { fetched = FetchChar(channel); },
      [&] { pipe.Feed("A"); });
  EXPECT_FALSE(fetched.atEnd);
  EXPECT_EQ(fetched.byte, 'A');
  EXPECT_EQ(PendingIoError, 0);
}

TEST_F(ChannelTest, AWriteInterruptedByASignalIsMadeAgain) {
  Pipe pipe;
  Open(channel, pipe.WriteEndName(), CreateForWriting);
  ASSERT_EQ(PendingIoError, 0);
  // A full pipe makes the channel's write wait. It is filled only after the channel is open and
  // before "abc" is put, so the text arrives behind the filling.
  std::string filling = pipe.Fill('#');
  std::string arrived;
  InterruptOnceBlocked(
      SYS_write, static_cast<int>(channel.handle),
      [&] {
        PutText(channel, "abc");
        CloseChannel(channel);
      },
      [&] { arrived = pipe.Drain(); });
  EXPECT_EQ(PendingIoError, 0);
  // The channel may write "abc" after the first drain has already ended, so the pipe is drained
  // once more.
  std::string all = arrived + pipe.Drain();
  EXPECT_TRUE(all.starts_with(filling));
  // std::string::substr throws when it starts beyond the end; the minimum avoids that if less than
  // the filling came back. An exact match also shows that the repeated write did not send "abc"
  // twice.
  EXPECT_EQ(all.substr(std::min(filling.size(), all.size())), "abc");
}

// --- Line reading --------------------------------------------------------

struct LineCase {
  const char* name;
  std::string data;
  // The lines before the end of the data; every later read meets the end.
  std::vector<std::string> lines;
};

void PrintTo(const LineCase& lineCase, std::ostream* out) { *out << lineCase.name; }

// LineOf300Bytes needs three refills of a 128-byte buffer (128, 128 and 46 of its 302 bytes).
// CrLfSplitByARefill puts the CR at the end of one buffer and the LF at the start of the next.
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

TEST_P(FetchLineTest, ReturnsTheLinesThenMeetsTheEndWithError100) {
  WriteFile(InputName, GetParam().data);
  Open(channel, InputName, OpenForReading);
  // With no data this loop does not run. In the other cases a zero error number is what tells an
  // empty line from the end, as FetchLine returns an empty string for both.
  for (const std::string& line : GetParam().lines) {
    EXPECT_EQ(FetchLine(channel), line);
    EXPECT_EQ(PendingIoError, 0);
  }
  for (int again = 0; again < 2; ++again) {
    EXPECT_EQ(FetchLine(channel), "");
    EXPECT_EQ(PendingIoError, ReadBeyondEndOfFile);
    PendingIoError = 0;
  }
  EXPECT_TRUE(FetchChar(channel).atEnd);
}

INSTANTIATE_TEST_SUITE_P(Files, FetchLineTest, ::testing::ValuesIn(LineCases()), NameOfCase());

TEST_F(ChannelTest, ConsoleInputOpensItselfOnStandardInput) {
  ProvidedStandardInput input("DO M\r\nZ M");
  // No open call comes first: the channel is closed at this point, and FetchLine itself brings it
  // to the state Reading.
  EXPECT_EQ(FetchLine(ConsoleInput), "DO M");
  EXPECT_EQ(ConsoleInput.state, ChannelState::Reading);
  EXPECT_EQ(FetchLine(ConsoleInput), "Z M");
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_EQ(FetchLine(ConsoleInput), "");
  EXPECT_EQ(PendingIoError, ReadBeyondEndOfFile);
}

// --- Writing rules -------------------------------------------------------

struct WriteCase {
  const char* name;
  std::vector<std::size_t> pieces;
};

void PrintTo(const WriteCase& writeCase, std::ostream* out) { *out << writeCase.name; }

class PutTextTest : public ChannelTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(PutTextTest, ADiskFileReceivesWholeBuffersAndTheRestAtTheClose) {
  std::size_t total = 0;
  for (std::size_t piece : GetParam().pieces) {
    total += piece;
  }
  std::string text = Pattern(total);
  Open(channel, OutputName, CreateForWriting);
  std::size_t written = 0;
  for (std::size_t piece : GetParam().pieces) {
    PutText(channel, std::string_view(text).substr(written, piece));
    EndStatement(channel);
    written += piece;
  }
  // EndStatement after each piece writes nothing to a disk file, so only full buffers are there:
  // the pieces 100 and 100 leave 128 bytes in the file and 72 held.
  EXPECT_EQ(ReadFile(OutputName), WholeBuffersOf(text));
  CloseChannel(channel);
  EXPECT_EQ(PendingIoError, 0);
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

TEST_F(ChannelTest, BytesStillHeldWhenTheChannelGoesNeverReachTheFile) {
  std::string text = Pattern(200);
  platform::Handle handle = platform::NoHandle;
  {
    TextChannel leftOpen;
    Open(leftOpen, OutputName, CreateForWriting);
    PutText(leftOpen, text);
    // Copied out because the channel is gone after the block and the test still has to close the
    // descriptor. The 72 bytes held are lost with the channel.
    handle = leftOpen.handle;
  }
  EXPECT_EQ(ReadFile(OutputName), text.substr(0, 128));
  close(static_cast<int>(handle));
  EXPECT_EQ(ReadFile(OutputName), text.substr(0, 128));
}

struct NextWrite {
  const char* name;
  void (*write)(TextChannel&);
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
  // PutChar does not write out the buffer that it fills: 128 bytes are held and none is in the
  // file. PutText, by contrast, writes a full buffer at once.
  EXPECT_EQ(ReadFile(OutputName), "");
  GetParam().write(channel);
  // The next write sends the 128 old bytes first and holds its own, so its bytes show only after
  // the close.
  EXPECT_EQ(ReadFile(OutputName), text);
  CloseChannel(channel);
  EXPECT_EQ(PendingIoError, 0);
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
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_EQ(channel.state, ChannelState::Writing);
  EXPECT_EQ(ReadFile(OutputName), "");
}

TEST_F(ChannelTest, CreateForWritingMakesAMissingFile) {
  Open(channel, OutputName, CreateForWriting);
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_TRUE(fs::is_regular_file(OutputName));
  EXPECT_EQ(fs::file_size(OutputName), 0u);
}

TEST_F(ChannelTest, ADiskFileIsNotWrittenAtAStatement) {
  Open(channel, OutputName, CreateForWriting);
  EXPECT_FALSE(channel.characterDevice);
  ExpectHeldUntilTheClose([] { return ReadFile(OutputName); });
}

TEST_F(ChannelTest, APipeIsNotWrittenAtAStatement) {
  Pipe pipe;
  Open(channel, pipe.WriteEndName(), CreateForWriting);
  ASSERT_EQ(PendingIoError, 0);
  EXPECT_FALSE(channel.characterDevice);
  ExpectHeldUntilTheClose([&pipe] { return pipe.Drain(); });
}

TEST_F(ChannelTest, ACharacterDeviceIsWrittenAtEveryStatement) {
  Open(channel, "/dev/null", CreateForWriting);
  ASSERT_EQ(PendingIoError, 0);
  EXPECT_TRUE(channel.characterDevice);
  PutText(channel, "abc");
  EndStatement(channel);
  // A position of 0 after the statement means that the three bytes have been written out, as
  // /dev/null keeps nothing to read back.
  EXPECT_EQ(channel.position, 0u);
  CloseChannel(channel);

  // A full device shows the write at the statement that makes it.
  fs::create_symlink("/dev/full", OutputName);
  Open(channel, OutputName, CreateForWriting);
  ASSERT_EQ(PendingIoError, 0);
  EXPECT_TRUE(channel.characterDevice);
  PutText(channel, "abc");
  // The 3 bytes fit the buffer, so the failure waits for EndStatement. Further down PutLineEnd
  // alone meets it, since a line end on a character device writes out as well.
  EXPECT_EQ(PendingIoError, 0);
  EndStatement(channel);
  EXPECT_EQ(PendingIoError, platform::DiskFull);
  PendingIoError = 0;
  PutText(channel, "abc");
  PutLineEnd(channel);
  EXPECT_EQ(PendingIoError, platform::DiskFull);
}

TEST_F(ChannelTest, ConsoleOutputOnAFileHoldsItsLinesUntilItsBufferFills) {
  std::string line = Pattern(130);
  std::string beforeFull;
  std::string afterFull;
  std::string afterClose;
  {
    CapturedStandardOutput output;
    PutText(ConsoleOutput, "Zadej");
    PutLineEnd(ConsoleOutput);
    beforeFull = output.Text();
    PutText(ConsoleOutput, line);
    PutLineEnd(ConsoleOutput);
    // The whole text is 5 + 2 + 130 + 2 = 139 bytes, so one buffer of 128 has gone out and 11
    // bytes wait for the close.
    afterFull = output.Text();
    CloseChannel(ConsoleOutput);
    afterClose = output.Text();
  }
  std::string all = "Zadej\r\n" + line + "\r\n";
  EXPECT_EQ(beforeFull, "");
  EXPECT_EQ(afterFull, WholeBuffersOf(all));
  EXPECT_EQ(afterClose, all);
  // Closing ConsoleOutput writes out what it holds but leaves it open for writing, unlike a named
  // file.
  EXPECT_EQ(ConsoleOutput.state, ChannelState::Writing);
  EXPECT_EQ(PendingIoError, 0);
}

// --- Error numbers -------------------------------------------------------

void MakeFolder(const char* name) { fs::create_directory(name); }

struct OpenFailure {
  const char* name;
  void (*prepare)();
  const char* file;
  void (*open)(TextChannel&);
  std::int32_t error;
};

void PrintTo(const OpenFailure& failure, std::ostream* out) { *out << failure.name; }

class OpenFailureTest : public ChannelTest, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(OpenFailureTest, LeavesTheChannelClosedAndTheFolderAsItWas) {
  GetParam().prepare();
  // Listed after `prepare`, so that its own files count as already there and only what the failed
  // open leaves behind would differ.
  std::set<fs::path> before = FolderEntries();
  Open(channel, GetParam().file, GetParam().open);
  EXPECT_EQ(PendingIoError, GetParam().error);
  EXPECT_EQ(channel.state, ChannelState::Closed);
  EXPECT_EQ(FolderEntries(), before);
}

// A missing file gives 2, a path that leads through a regular file gives 3 both ways, and a folder
// in place of the file gives 5 both ways.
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
  int holder = open(OutputName, O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  // A flock belongs to the open file description, so this holder conflicts with the channel
  // although both are in one process. LOCK_NB makes a conflict fail at once.
  ASSERT_EQ(flock(holder, GetParam().heldLock | LOCK_NB), 0);
  Open(channel, OutputName, GetParam().open);
  EXPECT_EQ(PendingIoError, GetParam().error);
  EXPECT_EQ(channel.state, GetParam().opened);
  // In the refused writing cases the old content shows that the file is not emptied before the
  // lock has been gained.
  EXPECT_EQ(ReadFile(OutputName), "old content");
  close(holder);
}

INSTANTIATE_TEST_SUITE_P(
    Holders, LockTest,
    ::testing::Values(
        LockCase{"ReadingBesideAReader", LOCK_SH, OpenForReading, ChannelState::Reading, 0},
        LockCase{"WritingBesideAReader", LOCK_SH, CreateForWriting, ChannelState::Closed, 32},
        LockCase{"ReadingBesideAWriter", LOCK_EX, OpenForReading, ChannelState::Closed, 32},
        LockCase{"WritingBesideAWriter", LOCK_EX, CreateForWriting, ChannelState::Closed, 32}),
    NameOfCase());

struct LinkKind {
  const char* name;
  void (*link)(const fs::path& target, const fs::path& link);
};

void PrintTo(const LinkKind& kind, std::ostream* out) { *out << kind.name; }

class SameFileTest : public ChannelTest, public ::testing::WithParamInterface<LinkKind> {};

TEST_P(SameFileTest, AnOutputThatIsTheOpenInputIsRefusedAndTheInputKept) {
  WriteFile(InputName, "ABC");
  Open(other, InputName, OpenForReading);
  GetParam().link(InputName, OutputName);
  Open(channel, OutputName, CreateForWriting);
  // The open must find out that both names lead to one file before it empties anything; otherwise
  // "ABC", which the other channel has still to read, would be lost.
  EXPECT_EQ(PendingIoError, platform::SharingViolation);
  EXPECT_EQ(channel.state, ChannelState::Closed);
  EXPECT_EQ(ReadFile(InputName), "ABC");
  PendingIoError = 0;
  EXPECT_EQ(FetchLine(other), "ABC");
  EXPECT_EQ(PendingIoError, 0);
}

TEST_P(SameFileTest, AnInputThatIsTheOpenOutputIsRefused) {
  Open(other, OutputName, CreateForWriting);
  PutText(other, "abc");
  // A hard link needs an existing file, so the output is created before the link.
  GetParam().link(OutputName, InputName);
  Open(channel, InputName, OpenForReading);
  EXPECT_EQ(PendingIoError, platform::SharingViolation);
  EXPECT_EQ(channel.state, ChannelState::Closed);
}

INSTANTIATE_TEST_SUITE_P(
    Links, SameFileTest,
    ::testing::Values(
        LinkKind{"SymbolicLink", [](const fs::path& target,
                                    const fs::path& link) { fs::create_symlink(target, link); }},
        LinkKind{"HardLink", [](const fs::path& target,
                                const fs::path& link) { fs::create_hard_link(target, link); }}),
    NameOfCase());

TEST_F(ChannelTest, AFullDeviceFailsTheWriteOutWithError112) {
  fs::create_symlink("/dev/full", OutputName);
  Open(channel, OutputName, CreateForWriting);
  ASSERT_EQ(PendingIoError, 0);
  // The first 128 of the 200 bytes fill the buffer and its write-out fails; the other 72 are not
  // held either.
  PutText(channel, Pattern(200));
  EXPECT_EQ(PendingIoError, platform::DiskFull);
  // The bytes that came after the failed write-out are dropped.
  EXPECT_EQ(channel.position, 0u);
  PendingIoError = 0;
  // One byte is put so that the close has something to write out. Its failure leaves the state
  // Writing, and TearDown then closes the descriptor.
  PutChar(channel, 'x');
  CloseChannel(channel);
  EXPECT_EQ(PendingIoError, platform::DiskFull);
  EXPECT_EQ(channel.state, ChannelState::Writing);
}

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
  TextChannel& Prepare(Target target) {
    // The input file exists in each case, so an error comes from the misuse and not from a missing
    // file.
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
      // Returned as SetUp left it, closed and not yet opened by a first read.
      return ConsoleInput;
    case Target::ClosedConsoleOutput:
      return ConsoleOutput;
    }
    return channel;
  }
};

TEST_P(MisuseTest, SetsTheChannelsOwnErrorNumber) {
  TextChannel& target = Prepare(GetParam().target);
  ASSERT_EQ(PendingIoError, 0);
  ChannelState before = target.state;
  GetParam().operation(target);
  EXPECT_EQ(PendingIoError, GetParam().error);
  // A refused operation must not open or close the channel as a side effect; the rows with error 0
  // have to keep the state as well.
  EXPECT_EQ(target.state, before);
}

// The table holds pointers to functions that take a channel and return nothing, so operations with
// a result or further arguments need wrappers. The reading ones also check that a refused read
// looks like the end of the data.
void CheckedFetchChar(TextChannel& target) {
  FetchedChar fetched = FetchChar(target);
  EXPECT_TRUE(fetched.atEnd);
  EXPECT_EQ(fetched.byte, EndOfDataByte);
}
void CheckedAtInputEnd(TextChannel& target) { EXPECT_TRUE(AtInputEnd(target)); }
void CheckedFetchLine(TextChannel& target) { EXPECT_EQ(FetchLine(target), ""); }
void PutX(TextChannel& target) { PutText(target, "x"); }
void PutCharX(TextChannel& target) { PutChar(target, 'x'); }

// Closing or ending a statement on a channel that is not open gives 103, reading one not open for
// reading 104, writing one not open for writing 105. The closed console channels differ:
// CloseChannel on ConsoleInput and EndStatement on ConsoleOutput pass with 0, while the opposite
// pairs give 103.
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

// --- Taking back an unfinished output ------------------------------------

TEST_F(ChannelTest, ReleasingAFileBeingWrittenRemovesIt) {
  Open(channel, OutputName, CreateForWriting);
  PutText(channel, Pattern(200));
  ReleaseChannel(channel);
  EXPECT_EQ(channel.state, ChannelState::Closed);
  // Looks at the name itself, so a link left without its target would be noticed too. A file that
  // was still there would hold the 128 bytes already written out.
  EXPECT_FALSE(fs::exists(fs::symlink_status(OutputName)));
  Open(other, OutputName, CreateForWriting);
  EXPECT_EQ(PendingIoError, 0);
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
  // The 300 old bytes went at the open, and the 128 that were written out since then have to be
  // removed by the release.
  EXPECT_EQ(ReadFile("ulozeny.rtf"), "");
}

// What was written at a statement has reached the terminal, what was still
// held never does, and others go on using the terminal.
TEST_F(ChannelTest, ReleasingAnOutputOnADeviceLeavesItAlone) {
  Terminal terminal;
  ASSERT_FALSE(terminal.SlaveName().empty());
  int another = open(terminal.SlaveName().c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(another, 0);
  fs::create_symlink(terminal.SlaveName(), OutputName);
  Open(channel, OutputName, CreateForWriting);
  ASSERT_EQ(PendingIoError, 0);
  PutText(channel, "abc");
  EndStatement(channel);
  PutText(channel, "def");
  ReleaseChannel(channel);
  EXPECT_EQ(channel.state, ChannelState::Closed);
  EXPECT_EQ(write(another, "gh", 2), 2);
  // Five bytes are asked for: had the held "def" gone out at the release, the result would be
  // "abcde".
  EXPECT_EQ(terminal.Receive(5), "abcgh");
  close(another);
  ASSERT_TRUE(fs::is_symlink(OutputName));
  EXPECT_EQ(fs::read_symlink(OutputName), terminal.SlaveName());
}

TEST_F(ChannelTest, ReleasingAnOutputOnAPipeWritesNothingAndLeavesItAlone) {
  ASSERT_EQ(mkfifo(OutputName, 0600), 0);
  // O_NONBLOCK lets the read end open without a writer. The channel's open comes second because
  // opening a FIFO for writing waits until there is a reader.
  int reader = open(OutputName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  Open(channel, OutputName, CreateForWriting);
  ASSERT_EQ(PendingIoError, 0);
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
  // This open would be refused with a sharing violation if the release had kept its hold on the
  // input.
  Open(other, InputName, CreateForWriting);
  EXPECT_EQ(PendingIoError, 0);
}

} // namespace
