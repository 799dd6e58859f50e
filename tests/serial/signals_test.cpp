// Signals and the caller's line: SIGHUP and SIGTERM mark it lost and wake the door's wait,
// SIGPIPE never ends the door, and a signal that does end it puts the caller's terminal back.
#include "platform/signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <thread>

#include "platform/serial/stream_line.h"
#include "platform/serial/terminal_line.h"
#include "tamarack/platform/fake/fake_system.h"
#include "tamarack/platform/real_clock.h"
#include "tests/serial/line_fixtures.h"

namespace {

namespace signals = tamarack::platform::signals;
using tamarack::platform::FakeSystem;
using tamarack::platform::RawLine;
using tamarack::platform::TerminalLine;

constexpr int kHangupSignals[] = {SIGHUP, SIGTERM};

class SignalsTest : public ::testing::Test {
 protected:
  void SetUp() override { signals::ResetForTest(); }
  void TearDown() override { signals::ResetForTest(); }
};

TEST_F(SignalsTest, HangupSignalsMarkTheOpenLineLost) {
  for (int sig : kHangupSignals) {
    SCOPED_TRACE(strsignal(sig));
    signals::ResetForTest();
    auto pair = tamarack::testing::SocketPair();
    FakeSystem system;
    RawLine line(system, pair.a.get(), pair.a.get(), "test");
    line.Open({});
    ASSERT_FALSE(line.CarrierLost());
    kill(getpid(), sig);
    EXPECT_TRUE(signals::HangupRequested());
    EXPECT_TRUE(line.CarrierLost());
    EXPECT_TRUE(line.Event().Pending());
    line.Transmit("gone");
    EXPECT_EQ(tamarack::testing::ReadPending(pair.b.get(), 0), "") << "nothing more is sent";
    // A line reset still finds the line lost.
    line.Close();
    line.Open({});
    EXPECT_TRUE(line.CarrierLost());
    line.Close();
  }
}

// The signal may come before the wait starts or during it; either way the wait ends at once
// and the next one does not spin on it.
TEST_F(SignalsTest, HangupWakesTheWaitOnceThenTheLineIsQuiet) {
  for (bool beforeWait : {true, false}) {
    SCOPED_TRACE(beforeWait ? "before the wait" : "during the wait");
    signals::ResetForTest();
    auto pair = tamarack::testing::SocketPair();
    FakeSystem system;
    RawLine line(system, pair.a.get(), pair.a.get(), "test");
    line.Open({});
    tamarack::platform::RealClock clock;
    tamarack::platform::Waitable* wake[] = {&line};
    std::thread sender;
    if (beforeWait) {
      kill(getpid(), SIGHUP);
    } else {
      sender = std::thread([] { kill(getpid(), SIGHUP); });
    }
    const auto start = clock.NowMs();
    EXPECT_TRUE(clock.Wait(tamarack::testing::kPatienceMs, wake));
    if (sender.joinable()) sender.join();
    EXPECT_LT(clock.NowMs() - start, tamarack::testing::kPatienceMs / 2);
    EXPECT_TRUE(line.CarrierLost());
    EXPECT_FALSE(clock.Wait(20, wake)) << "the noted loss wakes nothing";
    line.Close();
  }
}

// A caller who stops reading holds Transmit back; SIGHUP from the BBS releases it.
TEST_F(SignalsTest, HangupReleasesATransmitHeldByFlowControl) {
  tamarack::testing::Pty pty;
  FakeSystem system;
  TerminalLine line(system, {TerminalLine::Source::Kind::kPath, pty.name});
  line.Open({});
  std::thread bbs([&] {
    tamarack::testing::ReadSome(pty.master.get(), 1);  // the transmission has begun
    kill(getpid(), SIGHUP);
  });
  line.Transmit(std::string(1 << 20, 'x'));
  bbs.join();
  EXPECT_TRUE(line.Event().Pending());
  EXPECT_TRUE(line.CarrierLost());
  line.Close();
}

// Output waits for a caller who takes nothing, and the kit waits for it a slice at a time:
// SIGTERM from the BBS ends that wait at once, as a lost carrier.
TEST_F(SignalsTest, HangupEndsTheKitsWaitForAStalledCaller) {
  for (bool beforeWait : {true, false}) {
    SCOPED_TRACE(beforeWait ? "before the wait" : "during the wait");
    signals::ResetForTest();
    auto pair = tamarack::testing::SocketPair();
    FakeSystem system;
    RawLine line(system, pair.a.get(), pair.a.get(), "test");
    line.Open({});
    line.Event().Install([] {});
    line.Event().Enable();
    line.Transmit(std::string(4 << 20, 'x'));
    ASSERT_GT(line.Unsent(), 0u);
    std::thread bbs;
    if (beforeWait) {
      kill(getpid(), SIGTERM);
    } else {
      bbs = std::thread([] { kill(getpid(), SIGTERM); });
    }
    tamarack::platform::RealClock clock;
    const auto start = clock.NowMs();
    line.Flush(tamarack::testing::kPatienceMs);
    if (bbs.joinable()) bbs.join();
    EXPECT_LT(clock.NowMs() - start, 1000);
    EXPECT_TRUE(line.CarrierLost());
    EXPECT_TRUE(line.Event().Pending());
    EXPECT_EQ(line.Unsent(), 0u) << "nobody is left to take it";
    line.Close();
  }
}

TEST_F(SignalsTest, SigpipeNeverEndsTheDoor) {
  auto pipe = tamarack::testing::Pipe();
  FakeSystem system;
  RawLine line(system, pipe.a.get(), pipe.b.get(), "test");
  line.Open({});
  pipe.a.Reset();  // nobody reads any more
  EXPECT_EQ(write(pipe.b.get(), "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  raise(SIGPIPE);
  line.Transmit("x");
  EXPECT_TRUE(line.Event().Pending());
  line.Close();
}

// SIGINT, or a hang-up signal while no line is watched, ends the process at once; the
// caller's terminal is put back on the way out.
TEST_F(SignalsTest, EndingSignalPutsTheCallersTerminalBack) {
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    tamarack::testing::Pty pty;
    const termios before = tamarack::testing::SettingsOf(pty.slave.get());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FakeSystem system;
      TerminalLine line(system, {TerminalLine::Source::Kind::kPath, pty.name});
      line.Open({});
      if (sig != SIGINT) signals::SetLineWatching(false);
      raise(sig);
      _exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
    EXPECT_TRUE(
        tamarack::testing::SameSettings(tamarack::testing::SettingsOf(pty.slave.get()), before));
  }
}

}  // namespace
