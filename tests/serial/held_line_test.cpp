// Holds on real lines: what Transmit gives under a hold goes out in one write at the last
// Release (or at a wait, Flush, Ending, SetDtr or Close), byte for byte what the writes one by
// one would have sent, telnet's answers in their place; a hang-up is seen all the same. The
// writes are counted on sequenced-packet sockets, where every write is one message.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial/charset_line.h"
#include "platform/serial/line_wrapper.h"
#include "platform/serial/stream_line.h"
#include "platform/signals.h"
#include "tamarack/platform/fake/fake_clock.h"
#include "tamarack/platform/fake/fake_system.h"
#include "tamarack/platform/fake/recording_line.h"
#include "tests/serial/line_fixtures.h"

namespace {

using namespace std::string_view_literals;
namespace signals = tamarack::platform::signals;
using tamarack::platform::FakeSystem;
using tamarack::platform::RecordingLine;
using tamarack::platform::SerialLine;
using tamarack::testing::Fd;

// A connected pair that keeps each write apart: a = the door's side, b = the caller's.
tamarack::testing::Pair PacketPair() {
  int sv[2] = {-1, -1};
  socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv);
  return {Fd(sv[0]), Fd(sv[1])};
}

// The writes that have reached the caller's side, one string each.
std::vector<std::string> Writes(int fd) {
  std::vector<std::string> out;
  static char buf[1 << 18];
  for (;;) {
    const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0) break;
    out.emplace_back(buf, static_cast<std::size_t>(n));
  }
  return out;
}

std::string Joined(const std::vector<std::string>& writes) {
  std::string all;
  for (const std::string& w : writes) all += w;
  return all;
}

// A line on the door's side of a packet pair, open, with the kit's handler in place.
struct Connection {
  FakeSystem system;
  tamarack::testing::Pair pair = PacketPair();
  std::unique_ptr<SerialLine> line;
  int handled = 0;
  std::string greeting;  // what Open sent before anything else (telnet's options)
};

struct Kind {
  const char* name;
  std::unique_ptr<SerialLine> (*make)(Connection&);
};
const Kind kKinds[] = {
    {"raw",
     [](Connection& c) -> std::unique_ptr<SerialLine> {
       const int fd = c.pair.a.get();
       return std::make_unique<tamarack::platform::RawLine>(c.system, fd, fd, "test");
     }},
    {"telnet",
     [](Connection& c) -> std::unique_ptr<SerialLine> {
       return std::make_unique<tamarack::platform::TelnetLine>(c.system, c.pair.a.get(), "test");
     }},
    {"utf-8 over raw",
     [](Connection& c) -> std::unique_ptr<SerialLine> {
       const int fd = c.pair.a.get();
       return std::make_unique<tamarack::platform::CharsetLine>(
           c.system, std::make_unique<tamarack::platform::RawLine>(c.system, fd, fd, "test"),
           tamarack::platform::Charset::kUtf8);
     }},
};

std::unique_ptr<Connection> Open(const Kind& kind) {
  auto c = std::make_unique<Connection>();
  c->line = kind.make(*c);
  c->line->Open({});
  c->line->Event().Install([raw = c.get()] { ++raw->handled; });
  c->line->Event().Enable();
  c->greeting = Joined(Writes(c->pair.b.get()));
  return c;
}

// A screen's worth of pieces: escape sequences, PC characters, 0xFF (doubled by telnet), CR NUL.
const std::vector<std::string_view> kPieces = {
    "\x1b[2J\x1b[1;1f"sv,
    "\x1b[1;33;40mHello, Joe"sv,
    "\x1b[0m"sv,
    "\r\n"sv,
    "\xb0\xb1\xb2\xdb box \xff end"sv,
    "x\r\0y"sv,
    "\x1b[23;1f Press <ENTER> \x1b[0m"sv,
};

TEST(HeldLine, WhatAHoldKeepsBackGoesInOneWriteAtTheLastRelease) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    auto one = Open(kind);
    for (std::string_view piece : kPieces) one->line->Transmit(piece);
    const std::vector<std::string> unheld = Writes(one->pair.b.get());
    EXPECT_EQ(unheld.size(), kPieces.size()) << "without a hold, a write per Transmit";

    auto held = Open(kind);
    SerialLine& line = *held->line;
    EXPECT_EQ(held->greeting, one->greeting);
    line.Hold();
    line.Hold();  // nested, as a kit routine inside another
    for (std::string_view piece : kPieces) line.Transmit(piece);
    line.Release();
    EXPECT_TRUE(Writes(held->pair.b.get()).empty()) << "the outer hold still keeps it";
    EXPECT_EQ(line.Unsent(), Joined(unheld).size());
    line.Release();
    const std::vector<std::string> writes = Writes(held->pair.b.get());
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_TRUE(writes[0] == Joined(unheld)) << "the same bytes in the same order";
    EXPECT_EQ(line.Unsent(), 0u);
    // A release too many changes nothing; without a hold every Transmit is a write again.
    line.Release();
    line.Transmit("a");
    line.Transmit("b");
    EXPECT_EQ(Writes(held->pair.b.get()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(held->handled, 0);
    EXPECT_FALSE(line.Event().Pending() || line.Event().StallPending());
    line.Close();
  }
}

TEST(HeldLine, PastItsBoundAHoldWritesAsTheOutputComes) {
  auto c = Open(kKinds[0]);
  SerialLine& line = *c->line;
  const std::string piece(16 * 1024, 'x');
  line.Hold();
  for (int i = 0; i < 3; ++i) line.Transmit(piece);
  EXPECT_TRUE(Writes(c->pair.b.get()).empty());
  line.Transmit(piece);  // 64 KiB held: no more is kept back
  const std::vector<std::string> writes = Writes(c->pair.b.get());
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].size(), 4 * piece.size());
  line.Transmit("tail");
  EXPECT_TRUE(Writes(c->pair.b.get()).empty());
  line.Release();
  EXPECT_EQ(Writes(c->pair.b.get()), std::vector<std::string>{"tail"});
  line.Close();
}

// Every call after which the line must have sent what it holds, while the hold goes on.
TEST(HeldLine, WaitsFlushEndingDtrAndCloseSendWhatIsHeld) {
  const struct {
    const char* name;
    void (*act)(SerialLine&);
  } cases[] = {
      {"SendHeld (the door's waits)", [](SerialLine& l) { l.SendHeld(); }},
      {"Flush", [](SerialLine& l) { EXPECT_TRUE(l.Flush(0)); }},
      {"Ending", [](SerialLine& l) { l.Ending(); }},
      {"SetDtr", [](SerialLine& l) { l.SetDtr(1); }},
      {"Close", [](SerialLine& l) { l.Close(); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto c = Open(kKinds[0]);
    SerialLine& line = *c->line;
    line.Hold();
    line.Transmit("first ");
    line.Transmit("second");
    k.act(line);
    EXPECT_EQ(Writes(c->pair.b.get()), std::vector<std::string>{"first second"});
    EXPECT_EQ(line.Unsent(), 0u);
    if (line.IsOpen()) {
      line.Transmit("still held");
      EXPECT_TRUE(Writes(c->pair.b.get()).empty()) << "the hold goes on";
    }
    line.Release();
    if (line.IsOpen()) {
      EXPECT_EQ(Writes(c->pair.b.get()), std::vector<std::string>{"still held"});
    }
    line.Close();
    line.Release();  // after Close: nothing to send, nothing breaks
    EXPECT_TRUE(Writes(c->pair.b.get()).empty());
  }
}

// The caller asks for an option while output is held: the answer goes where the writes one by
// one would have put it, after what was given before it.
TEST(HeldLine, TelnetAnswersKeepTheirPlace) {
  const std::string_view kAsk = "\xff\xfd\x18"sv;     // IAC DO TERMINAL-TYPE
  const std::string_view kRefuse = "\xff\xfc\x18"sv;  // IAC WONT TERMINAL-TYPE
  for (bool later : {true, false}) {
    SCOPED_TRACE(later ? "output after the question" : "no output after the question");
    const auto run = [&](bool hold) {
      auto c = Open(kKinds[1]);
      SerialLine& line = *c->line;
      if (hold) line.Hold();
      line.Transmit("before");
      tamarack::testing::WriteAll(c->pair.b.get(), kAsk);
      EXPECT_FALSE(line.CarrierLost());  // reads the question, and answers when it can
      if (later) line.Transmit("after");
      if (hold) line.Release();
      return Writes(c->pair.b.get());
    };
    const std::vector<std::string> unheld = run(false);
    const std::vector<std::string> held = run(true);
    ASSERT_EQ(unheld.size(), later ? 3u : 2u);
    EXPECT_EQ(unheld[1], kRefuse);
    EXPECT_EQ(Joined(held), Joined(unheld));
    EXPECT_EQ(held.size(), later ? 1u : 2u);
  }
}

class HeldLineSignals : public ::testing::Test {
 protected:
  void SetUp() override { signals::ResetForTest(); }
  void TearDown() override { signals::ResetForTest(); }
};

// SIGHUP or SIGTERM while output is held: the next Transmit sees it at once and raises the
// event, the kit's check can act before the hold ends, and what was held before the signal
// still goes (as it would have gone without the hold); nothing after it does.
TEST_F(HeldLineSignals, AHangUpDuringHeldOutputIsSeenAtOnce) {
  for (const int sig : {SIGHUP, SIGTERM}) {
    for (bool transmitAfter : {true, false}) {
      SCOPED_TRACE(std::string(strsignal(sig)) + (transmitAfter ? ", then a Transmit" : ""));
      signals::ResetForTest();
      auto c = Open(kKinds[0]);
      SerialLine& line = *c->line;
      line.Hold();
      line.Transmit("given before");
      ASSERT_FALSE(line.Event().Pending());
      kill(getpid(), sig);
      if (transmitAfter) {
        line.Transmit("given after");
        EXPECT_TRUE(line.Event().Pending()) << "raised by the Transmit, hold or not";
        line.Event().RunIfPending();
        EXPECT_EQ(c->handled, 1) << "the kit's check acts while the routine still holds";
      }
      EXPECT_TRUE(line.CarrierLost());
      EXPECT_TRUE(line.Event().Pending() || c->handled == 1);
      line.Transmit("given later");
      line.Release();
      EXPECT_EQ(Joined(Writes(c->pair.b.get())), "given before");
      EXPECT_EQ(line.Unsent(), 0u);
      line.Close();
    }
  }
}

// The caller's side closes while output is held: the loss is found at the write, and the kit
// hears of it at its next check.
TEST(HeldLine, ACallerWhoLeftDuringHeldOutputIsFoundAtTheWrite) {
  auto c = Open(kKinds[0]);
  SerialLine& line = *c->line;
  line.Hold();
  line.Transmit("to nobody");
  c->pair.b.Reset();
  line.Release();
  EXPECT_TRUE(line.Event().Pending());
  EXPECT_TRUE(line.CarrierLost());
  EXPECT_EQ(line.Unsent(), 0u);
  line.Close();
}

// A wrapper that takes up another line inside a hold (the default line taking up the
// DOOR32.SYS handle in a kit routine): the line it leaves sends what it held, the new one holds
// as many times, until the last release; the kit's handler goes over with the event.
TEST(HeldLine, AWrapperHandsItsHoldsAndEventToTheLineItTakesUp) {
  class Switching final : public tamarack::platform::LineWrapper {
   public:
    explicit Switching(std::unique_ptr<SerialLine> line) : LineWrapper(std::move(line)) {}
    void Switch(std::unique_ptr<SerialLine> line) { Replace(std::move(line)); }
  };
  FakeSystem system;
  tamarack::testing::Pair pair = PacketPair();
  tamarack::platform::FakeClock clock;
  auto second = std::make_unique<RecordingLine>(clock);
  RecordingLine& taken = *second;
  const int fd = pair.a.get();
  Switching line(std::make_unique<tamarack::platform::RawLine>(system, fd, fd, "test"));
  line.Open({});
  taken.Open({});
  line.Event().Install([] {});
  line.Event().Enable();
  line.Hold();
  line.Hold();
  line.Transmit("before");
  EXPECT_EQ(Writes(pair.b.get()), std::vector<std::string>{});
  line.Switch(std::move(second));
  EXPECT_EQ(Writes(pair.b.get()), std::vector<std::string>{"before"});
  EXPECT_TRUE(taken.Event().Handled());
  line.Transmit("after");
  line.Release();
  EXPECT_EQ(taken.sent, "");
  line.Release();
  EXPECT_EQ(taken.sent, "after");
  EXPECT_EQ(taken.holds, 2);
  line.Release();  // one too many: nothing
  line.Hold();
  line.Transmit("held again");
  EXPECT_EQ(taken.sent, "after");
  line.Release();
  EXPECT_EQ(taken.sent, "afterheld again");
}

}  // namespace
