// The terminal backend over pseudo-terminals: raw at Open, put back at Close, bytes both
// ways, hang-up noticed once; the modem-line logic over a fake set of modem lines.
#include "platform/serial/terminal_line.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <atomic>
#include <string>
#include <thread>

#include "tamarack/platform/fake/fake_system.h"
#include "tests/serial/line_fixtures.h"

namespace {

using namespace std::string_literals;
using tamarack::platform::FakeSystem;
using tamarack::platform::LineSettings;
using tamarack::platform::TerminalLine;
using Kind = TerminalLine::Source::Kind;
using tamarack::testing::Fd;
using tamarack::testing::Pty;
using tamarack::testing::ReadPending;
using tamarack::testing::ReadSome;
using tamarack::testing::SettingsOf;
using tamarack::testing::WriteAll;

const LineSettings kKitSettings{1, 0, 8, 0, 0, 2};  // what the kit always passes

// Every way the terminal backend reaches a pseudo-terminal.
struct Way {
  const char* name;
  Kind kind;
  bool reopen;
};
const Way kWays[] = {
    {"device path", Kind::kPath, true},
    {"inherited, opened afresh", Kind::kInherited, true},
    {"inherited, used as given", Kind::kInherited, false},
};

TerminalLine::Source SourceFor(const Way& way, const Pty& pty) {
  TerminalLine::Source s;
  s.kind = way.kind;
  s.path = pty.name;
  s.inFd = s.outFd = pty.slave.get();
  s.reopen = way.reopen;
  return s;
}

TEST(TerminalLine, CookedTerminalIsRawWhileOpenAndPutBackExactly) {
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    Pty pty;
    ASSERT_GE(pty.master.get(), 0);
    const termios before = SettingsOf(pty.slave.get());
    FakeSystem system;
    TerminalLine line(system, SourceFor(way, pty));
    line.Open(kKitSettings);
    ASSERT_FALSE(line.CarrierLost()) << system.errors;
    const termios raw = SettingsOf(pty.slave.get());
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | ISTRIP | IXON), 0u);
    EXPECT_EQ(raw.c_cflag & (CSIZE | PARENB), before.c_cflag & (CSIZE | PARENB))
        << "speed 0 keeps data bits and parity";
    EXPECT_EQ(cfgetospeed(&raw), cfgetospeed(&before));
    EXPECT_NE(raw.c_cflag & CRTSCTS, 0u) << "flow control 2 is RTS/CTS";

    // The caller types; nothing is echoed back, CR stays CR, and the bytes are the door's.
    WriteAll(pty.master.get(), "ab\rc\x03");
    EXPECT_EQ(tamarack::testing::ReadLine(line, 5), "ab\rc\x03");
    EXPECT_EQ(ReadPending(pty.master.get(), 0), "") << "no echo";
    // The door's LF is not turned into CR LF.
    line.Transmit("x\ny");
    EXPECT_EQ(ReadSome(pty.master.get(), 3), "x\ny");

    line.Close();
    EXPECT_TRUE(tamarack::testing::SameSettings(SettingsOf(pty.slave.get()), before));
    EXPECT_EQ(fcntl(pty.slave.get(), F_GETFL) & O_NONBLOCK, 0) << "the BBS's descriptor as found";
    // The line reset: closed, opened again, and raw again.
    line.Open(kKitSettings);
    EXPECT_EQ(SettingsOf(pty.slave.get()).c_lflag & ECHO, 0u);
    line.Close();
    EXPECT_TRUE(tamarack::testing::SameSettings(SettingsOf(pty.slave.get()), before));
  }
}

TEST(TerminalLine, EveryByteInOrderBothWaysAndNulIsNeverInput) {
  std::string all;
  for (int round = 0; round < 64; ++round) {
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  }
  std::string allButNul;
  for (char c : all) {
    if (c != '\0') allButNul.push_back(c);
  }
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    Pty pty;
    FakeSystem system;
    TerminalLine line(system, SourceFor(way, pty));
    line.Open(kKitSettings);
    EXPECT_EQ(line.ReadChar(), 0) << "nothing waits";
    EXPECT_FALSE(line.InputReady());
    // 16 KiB each way is more than a pseudo-terminal buffers, so both sides must keep going.
    std::string got;
    std::size_t sent = 0;
    while (got.size() < allButNul.size()) {
      if (sent < all.size()) {
        const std::size_t n = std::min<std::size_t>(512, all.size() - sent);
        WriteAll(pty.master.get(), std::string_view(all).substr(sent, n));
        sent += n;
      }
      const std::string part =
          tamarack::testing::ReadLine(line, sent == all.size() ? allButNul.size() - got.size() : 1);
      if (part.empty()) break;
      got += part;
    }
    EXPECT_EQ(got, allButNul);
    EXPECT_EQ(line.ReadChar(), 0);

    std::string received;
    for (std::size_t at = 0; at < all.size(); at += 1000) {
      line.Transmit(std::string_view(all).substr(at, 1000));
      received += ReadPending(pty.master.get(), 0);
    }
    received += ReadSome(pty.master.get(), all.size() - received.size());
    EXPECT_EQ(received, all);
    EXPECT_FALSE(line.Event().Pending());
    line.Close();
  }
}

TEST(TerminalLine, HangUpIsNoticedOnceAndNeverPolledAgain) {
  for (const Way& way : kWays) {
    for (bool byTransmit : {false, true}) {
      SCOPED_TRACE(std::string(way.name) + (byTransmit ? ", during Transmit" : ", by CarrierLost"));
      Pty pty;
      FakeSystem system;
      TerminalLine line(system, SourceFor(way, pty));
      line.Open(kKitSettings);
      ASSERT_GE(line.PollFd(), 0);
      pty.master.Reset();  // the caller's side is gone
      if (byTransmit) {
        line.Transmit("are you there?");
        EXPECT_TRUE(line.Event().Pending());
        EXPECT_TRUE(line.CarrierLost());
      } else {
        EXPECT_TRUE(tamarack::testing::WaitForLine(line)) << "the hang-up wakes the wait";
        EXPECT_TRUE(line.CarrierLost());
        EXPECT_TRUE(line.Event().Pending());
      }
      // Noted: the descriptor is left out of waits, so a hang-up that stays cannot spin.
      EXPECT_EQ(line.PollFd(), -1);
      EXPECT_FALSE(line.InputReady());
      EXPECT_FALSE(tamarack::testing::WaitForLine(line, 20));
      EXPECT_EQ(line.ReadChar(), 0);
      line.Close();
    }
  }
}

// (A pseudo-terminal keeps 8 bits without parity whatever it is told, so only the speed and
// the flow control show here.)
TEST(TerminalLine, ExplicitSpeedAndFormat) {
  Pty pty;
  FakeSystem system;
  TerminalLine line(system, {Kind::kPath, pty.name});
  line.Open(LineSettings{1, 0, 7, 2, 2400, 1});
  ASSERT_FALSE(line.CarrierLost()) << system.errors;
  const termios t = SettingsOf(pty.slave.get());
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B2400));
  EXPECT_NE(t.c_iflag & IXON, 0u) << "flow control 1 is XON/XOFF";
  EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
  line.Close();

  for (const LineSettings& bad :
       {LineSettings{1, 0, 8, 0, 12345, 0}, LineSettings{1, 0, 9, 0, 9600, 0},
        LineSettings{1, 0, 8, 5, 9600, 0}}) {
    const termios before = SettingsOf(pty.slave.get());
    FakeSystem quiet;
    TerminalLine refused(quiet, {Kind::kPath, pty.name});
    refused.Open(bad);
    EXPECT_TRUE(refused.CarrierLost());
    EXPECT_NE(quiet.errors, "");
    EXPECT_TRUE(tamarack::testing::SameSettings(SettingsOf(pty.slave.get()), before))
        << "a refused line is left as found";
    refused.Close();
  }
}

TEST(TerminalLine, DtrZeroWithoutModemLinesLetsGoOfTheCaller) {
  Pty pty;
  const termios before = SettingsOf(pty.slave.get());
  FakeSystem system;
  Fd inherited(dup(pty.slave.get()));
  TerminalLine::Source source{Kind::kInherited, {}, inherited.get(), inherited.get(), true};
  TerminalLine line(system, source);
  line.Open(kKitSettings);
  ASSERT_FALSE(line.HasModemLines());
  EXPECT_FALSE(line.Resettable());  // nothing to reset on a pseudo-terminal
  line.SetDtr(0);
  EXPECT_TRUE(tamarack::testing::SameSettings(SettingsOf(pty.slave.get()), before));
  EXPECT_FALSE(isatty(inherited.get())) << "the descriptor no longer holds the terminal";
  EXPECT_GE(fcntl(inherited.get(), F_GETFD), 0) << "but its number stays valid";
  line.SetDtr(1);
  line.Transmit("ATH1\r\n");
  EXPECT_TRUE(line.CarrierLost());
  EXPECT_EQ(ReadPending(pty.master.get(), 0), "");
  line.Close();
  line.Open(kKitSettings);
  EXPECT_TRUE(line.CarrierLost()) << "a dropped line stays dropped";
  line.Close();
}

// Modem lines as a serial device has them, over a pseudo-terminal for everything else.
class ModemTerminal final : public TerminalLine {
 public:
  using TerminalLine::TerminalLine;
  ~ModemTerminal() override { Close(); }
  std::atomic<int> bits = TIOCM_CAR | TIOCM_DSR;  // DCD up, DTR and RTS down as the BBS left them
  std::vector<std::string> calls;

 protected:
  int ModemIoctl(unsigned long request, int* arg) override {
    switch (request) {
      case TIOCMGET:
        *arg = bits.load();
        break;
      case TIOCMSET:
        calls.push_back("set");  // only the lines the computer drives
        bits = (bits.load() & ~(TIOCM_DTR | TIOCM_RTS)) | (*arg & (TIOCM_DTR | TIOCM_RTS));
        break;
      case TIOCMBIS:
        bits |= *arg;
        break;
      case TIOCMBIC:
        bits &= ~*arg;
        break;
      default:
        return -1;
    }
    return 0;
  }
};

TEST(TerminalLine, ModemLinesRaisedAtOpenRestoredAtCloseAndDcdIsTheCarrier) {
  Pty pty;
  FakeSystem system;
  ModemTerminal line(system, {Kind::kPath, pty.name});
  line.Open(kKitSettings);
  ASSERT_TRUE(line.HasModemLines());
  EXPECT_TRUE(line.Resettable());
  EXPECT_EQ(line.bits & (TIOCM_DTR | TIOCM_RTS), TIOCM_DTR | TIOCM_RTS);
  EXPECT_FALSE(line.CarrierLost());

  line.SetDtr(0);
  EXPECT_EQ(line.bits & TIOCM_DTR, 0);
  line.SetDtr(1);
  EXPECT_NE(line.bits & TIOCM_DTR, 0);
  EXPECT_FALSE(line.CarrierLost()) << "DTR alone says nothing of the carrier";

  line.bits &= ~TIOCM_CAR;  // the modem lost the caller
  line.Transmit("lost?");
  EXPECT_TRUE(line.Event().Pending());
  EXPECT_TRUE(line.CarrierLost());
  EXPECT_EQ(ReadPending(pty.master.get(), 0), "") << "nothing sent without a carrier";

  line.Close();
  EXPECT_EQ(line.bits, TIOCM_DSR) << "DTR and RTS back as found";
  EXPECT_EQ(line.calls, std::vector<std::string>{"set"});

  // A device opened by path is closed without hang-up-on-close, so closing never drops DTR.
  termios t = SettingsOf(pty.slave.get());
  t.c_cflag |= HUPCL;
  tcsetattr(pty.slave.get(), TCSANOW, &t);
  line.bits |= TIOCM_CAR;
  line.Open(kKitSettings);
  EXPECT_FALSE(line.CarrierLost());
  line.Close();
  EXPECT_EQ(SettingsOf(pty.slave.get()).c_cflag & HUPCL, 0u);
}

}  // namespace

namespace {

// A device that ignores DCD (CLOCAL) gives no descriptor event when the carrier drops; the
// waiting door still finds out, long before its wait would have ended.
TEST(TerminalLine, DcdDropWakesAWaitingDoor) {
  Pty pty;
  FakeSystem system;
  ModemTerminal line(system, {Kind::kPath, pty.name});
  line.Open(kKitSettings);
  ASSERT_FALSE(line.CarrierLost());
  tamarack::platform::RealClock clock;
  tamarack::platform::Waitable* wake[] = {&line};
  std::thread modem([&] { line.bits &= ~TIOCM_CAR; });
  const auto start = clock.NowMs();
  EXPECT_TRUE(clock.Wait(tamarack::testing::kPatienceMs, wake));
  modem.join();
  EXPECT_LT(clock.NowMs() - start, tamarack::testing::kPatienceMs / 2);
  EXPECT_TRUE(line.CarrierLost());
  EXPECT_TRUE(line.Event().Pending());
  line.Close();
}

// A caller who stops reading holds Transmit back; the caller's hang-up releases it.
TEST(TerminalLine, StalledTransmitIsReleasedByTheHangUp) {
  Pty pty;
  FakeSystem system;
  TerminalLine line(system, {Kind::kPath, pty.name});
  line.Open(kKitSettings);
  std::thread caller([&] {
    ReadSome(pty.master.get(), 1);  // the transmission has begun
    pty.master.Reset();
  });
  line.Transmit(std::string(1 << 20, 'x'));
  caller.join();
  EXPECT_TRUE(line.Event().Pending());
  EXPECT_TRUE(line.CarrierLost());
  line.Close();
}

}  // namespace
