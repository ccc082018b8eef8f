// A signal that interrupts a read or a write of the channel does not break
// it.

#include "channel_fixture.h"

namespace {

// --- Interrupted calls --------------------------------------------------

// A signal whose handler does nothing and that does not restart the call it
// interrupts, for as long as this lives.
class InterruptingSignal {
public:
  static constexpr int Number = SIGUSR1;

  InterruptingSignal() {
    delivered = 0;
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
  std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/syscall");
  std::string call;
  std::string firstArgument;
  status >> call >> firstArgument;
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
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!BlockedIn(blockedThread, number, fd) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    pthread_kill(blocked, InterruptingSignal::Number);
    while (InterruptingSignal::delivered == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    release();
  });
  operation();
  interrupter.join();
  EXPECT_EQ(InterruptingSignal::delivered, 1);
}

TEST_F(ChannelTest, AReadInterruptedByASignalIsMadeAgain) {
  Pipe pipe;
  Open(channel, pipe.ReadEndName(), OpenForReading);
  ASSERT_EQ(console.io.PendingIoError, 0);
  FetchedChar fetched{};
  InterruptOnceBlocked(
      SYS_read, static_cast<int>(channel.handle), [&] { fetched = FetchChar(channel); },
      [&] { pipe.Feed("A"); });
  EXPECT_FALSE(fetched.atEnd);
  EXPECT_EQ(fetched.byte, 'A');
  EXPECT_EQ(console.io.PendingIoError, 0);
}

TEST_F(ChannelTest, AWriteInterruptedByASignalIsMadeAgain) {
  Pipe pipe;
  Open(channel, pipe.WriteEndName(), CreateForWriting);
  ASSERT_EQ(console.io.PendingIoError, 0);
  std::string filling = pipe.Fill('#');
  std::string arrived;
  InterruptOnceBlocked(
      SYS_write, static_cast<int>(channel.handle),
      [&] {
        PutText(channel, "abc");
        CloseChannel(channel);
      },
      [&] { arrived = pipe.Drain(); });
  EXPECT_EQ(console.io.PendingIoError, 0);
  std::string all = arrived + pipe.Drain();
  EXPECT_TRUE(all.starts_with(filling));
  EXPECT_EQ(all.substr(std::min(filling.size(), all.size())), "abc");
}

} // namespace
