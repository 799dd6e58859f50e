// The telnet backend against a caller's telnet (libtelnet on the other end of a socket pair or
// a loopback TCP connection).
#include <gtest/gtest.h>
#include <libtelnet.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/serial/charset_line.h"
#include "platform/serial/stream_line.h"
#include "tamarack/platform/fake/fake_system.h"
#include "tests/serial/line_fixtures.h"

namespace {

using namespace std::string_view_literals;
using tamarack::platform::Charset;
using tamarack::platform::CharsetLine;
using tamarack::platform::FakeSystem;
using tamarack::platform::TelnetLine;
using tamarack::testing::Fd;
using tamarack::testing::Pair;

// What a caller's telnet supports: it lets the door echo, and wants binary and no go-ahead.
const telnet_telopt_t kCallerOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_NAWS, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
};

// Decoding happens inside PumpUntil: libtelnet calls OnEvent from within telnet_recv, which fills
// events and data and writes the negotiation answers straight back to the descriptor. So the
// caller agrees to the door's offer only while a test is pumping. The descriptor is borrowed and
// must stay open as long as this object is used.
class TelnetCaller {
 public:
  explicit TelnetCaller(int fd) : fd_(fd), t_(telnet_init(kCallerOptions, &OnEvent, 0, this)) {}
  ~TelnetCaller() { telnet_free(t_); }

  // Reads and decodes until `done` holds; false when the connection ends or stays quiet.
  template <typename Done>
  bool PumpUntil(Done done) {
    // The condition is tested before each read, so one that already holds returns without waiting.
    // The patience applies to each poll, not to the whole call.
    while (!done()) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, tamarack::testing::kPatienceMs) <= 0) return false;
      char buf[65536];
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) return false;
      telnet_recv(t_, buf, static_cast<std::size_t>(n));
    }
    return true;
  }
  // telnet_send doubles 0xFF but leaves CR, LF and NUL as given, so a test chooses its own line
  // endings.
  void Send(std::string_view bytes) { telnet_send(t_, bytes.data(), bytes.size()); }
  void WindowSize(int cols, int rows) {
    // Width and height go out as two bytes each, high byte first; with the high bytes fixed at 0,
    // a size must stay below 256. 80 by 24 becomes 0 80 0 24.
    const char size[] = {0, static_cast<char>(cols), 0, static_cast<char>(rows)};
    telnet_subnegotiation(t_, TELNET_TELOPT_NAWS, size, sizeof size);
  }
  bool Has(const std::string& event) const {
    for (const auto& e : events) {
      if (e == event) return true;
    }
    return false;
  }

  std::vector<std::string> events;  // "WILL 1", "DO 3", ...
  std::string data;

 private:
  static void OnEvent(telnet_t*, telnet_event_t* ev, void* self) {
    auto& c = *static_cast<TelnetCaller*>(self);
    switch (ev->type) {
      case TELNET_EV_DATA:
        c.data.append(ev->data.buffer, ev->data.size);
        break;
      case TELNET_EV_SEND:
        tamarack::testing::WriteAll(c.fd_, std::string_view(ev->data.buffer, ev->data.size));
        break;
      case TELNET_EV_WILL:
      case TELNET_EV_DO:
      case TELNET_EV_WONT:
      case TELNET_EV_DONT: {
        // The names follow the order of libtelnet's event constants: TELNET_EV_DO comes two after
        // TELNET_EV_WILL, so it picks index 2, "DO".
        static const char* kNames[] = {"WILL", "WONT", "DO", "DONT"};
        c.events.push_back(std::string(kNames[ev->type - TELNET_EV_WILL]) + " " +
                           std::to_string(ev->neg.telopt));
        break;
      }
      default:
        break;
    }
  }
  int fd_;
  telnet_t* t_;
};

const std::vector<std::string> kAgreed = {"WILL 1", "WILL 3", "DO 3", "WILL 0", "DO 0"};

// Each pair gives end a to the door and end b to the caller.
struct Kind {
  const char* name;
  Pair (*make)();
};
const Kind kKinds[] = {{"socket pair", tamarack::testing::SocketPair},
                       {"loopback TCP", tamarack::testing::LoopbackTcp}};

TEST(TelnetLine, NegotiatesAndCarriesEveryByteBothWays) {
  std::string all;
  for (int round = 0; round < 16; ++round) {
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  }
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    Pair p = kind.make();
    FakeSystem system;
    auto telnet = std::make_unique<TelnetLine>(system, p.a.get(), "test");
    TelnetLine& line = *telnet;
    // The kit reads it as every caller's line, with the caller's conventions on top.
    CharsetLine read(system, std::move(telnet), Charset::kCp437);
    TelnetCaller caller(p.b.get());
    line.Open({});
    ASSERT_TRUE(caller.PumpUntil([&] { return caller.events.size() >= kAgreed.size(); }));
    for (const auto& e : kAgreed) EXPECT_TRUE(caller.Has(e)) << e;

    // The caller's window size, commands, doubled 0xFF, CR NUL and CR LF: the door sees only
    // the data, with one CR for each end of line.
    caller.WindowSize(80, 24);
    caller.Send("hi\xFFthere\r\0x\r\ny!"sv);
    EXPECT_EQ(tamarack::testing::ReadLine(read, 13), "hi\xFFthere\rx\ry!");
    EXPECT_EQ(read.ReadChar(), 0);

    line.Transmit(all);
    ASSERT_TRUE(caller.PumpUntil([&] { return caller.data.size() >= all.size(); }));
    EXPECT_TRUE(caller.data == all) << "NUL and 0xFF included, nothing added";
    EXPECT_FALSE(line.Event().Pending());

    // A line reset offers nothing already agreed.
    line.Close();
    line.Open({});
    EXPECT_EQ(tamarack::testing::ReadPending(p.b.get(), 0), "");
    line.Close();
  }
}

TEST(TelnetLine, CallerClosingIsALostCarrierAndDtrZeroCloses) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    {
      Pair p = kind.make();
      FakeSystem system;
      TelnetLine line(system, p.a.get(), "test");
      line.Open({});
      p.b.Reset();
      EXPECT_TRUE(tamarack::testing::WaitForLine(line));
      EXPECT_TRUE(line.CarrierLost());
      EXPECT_TRUE(line.Event().Pending());
      // A closed connection stays readable, so a descriptor still offered for polling would end
      // every later wait at once.
      EXPECT_EQ(line.PollFd(), -1);
      line.Close();
    }
    {
      Pair p = kind.make();
      FakeSystem system;
      TelnetLine line(system, p.a.get(), "test");
      TelnetCaller caller(p.b.get());
      line.Open({});
      line.SetDtr(0);
      // The condition never holds, so the pump decodes all that is left before it gives up, and
      // events is complete for the count below.
      EXPECT_FALSE(caller.PumpUntil([] { return false; })) << "the caller's read ends";
      EXPECT_EQ(caller.events.size(), kAgreed.size()) << "the offer was all it got";
      line.Close();
    }
  }
}

}  // namespace
