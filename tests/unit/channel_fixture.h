#pragma once

// What the tests of the channel on real files, pipes and devices share: the
// fixture, which runs each test in a folder of its own, and the pipes and
// terminals that they open as named files.

#include "channels/take_back.h"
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

namespace fs = std::filesystem;

inline constexpr const char* InputName = "vstup.txt";
inline constexpr const char* OutputName = "vystup.rtf";

// Neighbouring bytes differ, so that a lost, repeated or reordered byte shows.
inline std::string Pattern(std::size_t count) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) {
    bytes.push_back(static_cast<char>('a' + i % 26));
  }
  return bytes;
}

// The byte that ends the data, as a piece of a file's content.
inline const std::string Eof(1, EndOfDataByte);

inline std::string WholeBuffersOf(const std::string& bytes) {
  return bytes.substr(0, bytes.size() / ChannelBufferSize * ChannelBufferSize);
}

inline std::set<fs::path> FolderEntries() {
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

  std::string ReadEndName() const { return "/dev/fd/" + std::to_string(readEnd_); }
  std::string WriteEndName() const { return "/dev/fd/" + std::to_string(writeEnd_); }

  void Feed(std::string_view bytes) {
    EXPECT_EQ(write(writeEnd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Everything that has arrived so far, without waiting for more.
  std::string Drain() {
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
    int capacity = fcntl(writeEnd_, F_SETPIPE_SZ, 4096);
    EXPECT_GT(capacity, 0);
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
    while (arrived.size() < count && poll(&ready, 1, 5000) == 1) {
      char piece[64];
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
inline void MakeNonBlocking(const TextChannel& channel) {
  fcntl(static_cast<int>(channel.handle), F_SETFL, O_NONBLOCK);
}

// Every table row carries the name that its test is shown under.
struct NameOfCase {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& test) const {
    return test.param.name;
  }
};

class ChannelTest : public TempFolderTest {
protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    channel.takeBack = &takeBack.list;
    other.takeBack = &takeBack.list;
  }

  void TearDown() override {
    DropHandle(channel);
    DropHandle(other);
    TempFolderTest::TearDown();
  }

  // Lets go of the handle as the end of the process would: nothing held is
  // written out.
  static void DropHandle(TextChannel& open) {
    if (open.state != ChannelState::Closed) {
      close(static_cast<int>(open.handle));
      open.state = ChannelState::Closed;
    }
  }

  static void Open(TextChannel& target, std::string_view name, void (*open)(TextChannel&)) {
    BindName(target, name);
    open(target);
  }

  // Two write statements and a line end; nothing may arrive before the close.
  void ExpectHeldUntilTheClose(const std::function<std::string()>& arrived) {
    PutText(channel, "abc");
    EndStatement(channel);
    PutLineEnd(channel);
    EXPECT_EQ(console.io.PendingIoError, 0);
    EXPECT_EQ(arrived(), "");
    CloseChannel(channel);
    EXPECT_EQ(console.io.PendingIoError, 0);
    EXPECT_EQ(arrived(), "abc\r\n");
  }

  // The console and the pending error of every channel of the test, and
  // the files that the test's run takes back.
  Console console;
  TakeBackRoom<2> takeBack;
  TextChannel channel{console.io};
  TextChannel other{console.io};
};
