// The life of a descriptor line as the kit sees it, step by step: closed, open with the caller,
// lost (told once), let go by DTR 0 for good, unusable from the start, and an ending door's
// output dropped for the rest of the call.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <string>

#include "platform/serial/stream_line.h"
#include "tamarack/platform/fake/fake_system.h"
#include "tests/serial/line_fixtures.h"

namespace {

using tamarack::platform::FakeSystem;
using tamarack::platform::RawLine;
using tamarack::testing::Fd;

// What the kit can see of the line at one moment.
struct Seen {
  bool open, lost, polled;
  bool operator==(const Seen&) const = default;
};
Seen Look(RawLine& line) {
  const bool open = line.IsOpen();
  const bool polled = line.PollFd() >= 0;
  return {open, line.CarrierLost(), polled};
}

TEST(LineState, FromClosedToOpenToLostAndBack) {
  auto p = tamarack::testing::SocketPair();
  FakeSystem system;
  RawLine line(system, p.a.get(), p.a.get(), "test");
  EXPECT_EQ(Look(line), (Seen{false, true, false})) << "before the first Open";
  EXPECT_FALSE(line.InputReady());
  line.Open({});
  EXPECT_EQ(Look(line), (Seen{true, false, true}));
  EXPECT_FALSE(line.Event().Pending());
  p.b.Reset();  // the caller hangs up
  EXPECT_TRUE(line.InputReady()) << "the loss wakes a wait once";
  EXPECT_FALSE(line.InputReady());
  EXPECT_TRUE(line.Event().Pending());
  EXPECT_EQ(Look(line), (Seen{true, true, false}));
  line.Transmit("to nobody");
  EXPECT_EQ(line.Unsent(), 0u);
  line.Close();
  EXPECT_EQ(Look(line), (Seen{false, true, false}));
  EXPECT_TRUE(system.errors.empty());
}

TEST(LineState, ALossTheKitAskedAboutWakesNoWait) {
  auto p = tamarack::testing::SocketPair();
  FakeSystem system;
  RawLine line(system, p.a.get(), p.a.get(), "test");
  line.Open({});
  p.b.Reset();
  EXPECT_TRUE(line.CarrierLost());
  EXPECT_FALSE(line.InputReady()) << "CarrierLost told of it already";
  line.Close();
}

TEST(LineState, DtrZeroLetsGoForGood) {
  auto p = tamarack::testing::SocketPair();
  FakeSystem system;
  RawLine line(system, p.a.get(), p.a.get(), "test");
  line.Open({});
  line.SetDtr(0);
  EXPECT_EQ(Look(line), (Seen{true, true, false}));
  EXPECT_TRUE(line.Event().Pending());
  line.Event().RunIfPending();  // no handler: the mark stays
  line.Close();
  EXPECT_FALSE(line.IsOpen());
  line.Open({});
  EXPECT_EQ(Look(line), (Seen{true, true, false})) << "reopened, still gone";
  line.Transmit("ATH1\r\n");
  EXPECT_EQ(tamarack::testing::ReadPending(p.b.get(), 0), "");
  line.SetDtr(1);
  line.Close();
  line.Close();
  EXPECT_FALSE(line.IsOpen());
}

TEST(LineState, AnUnusableLineIsLostAtEachOpenAndSaysSoOnce) {
  FakeSystem system;
  constexpr int kNotOpen = 1000;  // far above anything a test process opens
  ASSERT_LT(fcntl(kNotOpen, F_GETFD), 0);
  RawLine line(system, kNotOpen, kNotOpen, "test");
  for (int open = 0; open < 2; ++open) {
    SCOPED_TRACE(open);
    line.Open({});
    EXPECT_EQ(Look(line), (Seen{true, true, false}));
    line.Transmit("nothing");
    EXPECT_TRUE(line.Event().Pending());
    line.Close();
    EXPECT_FALSE(line.IsOpen());
  }
  EXPECT_NE(system.errors.find("is not open"), std::string::npos);
  EXPECT_EQ(system.errors.find("is not open"), system.errors.rfind("is not open"));
}

// A caller who never reads, the kit's handler in place: once the door is ending and a write has
// been given up, every later output is dropped at once, a second Ending changes nothing, and
// the next Open starts afresh.
TEST(LineState, AnEndingDoorKeepsDroppingUntilTheNextOpen) {
  using Clock = std::chrono::steady_clock;
  const auto msSince = [](Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
  };
  const std::string big(8u << 20, 'x');
  auto p = tamarack::testing::SocketPair();
  FakeSystem system;
  RawLine line(system, p.a.get(), p.a.get(), "test");
  line.Open({});
  line.Event().Install([] {});
  line.Event().Enable();
  line.Ending();
  line.Transmit(big);  // given up after a second
  EXPECT_EQ(line.Unsent(), 0u);
  line.Ending();
  auto start = Clock::now();
  line.Hold();
  line.Transmit(big);
  line.Transmit("Thank you for using");
  line.Release();
  line.Close();
  EXPECT_LT(msSince(start), 200) << "dropped at once, the second Ending notwithstanding";
  const std::string got = tamarack::testing::ReadPending(p.b.get(), 0);
  EXPECT_LT(got.size(), big.size());
  EXPECT_EQ(got.find("Thank"), std::string::npos);
  // Open again: the caller is waited for as ever (a write that fits goes out whole).
  line.Open({});
  line.Transmit("again");
  EXPECT_EQ(line.Unsent(), 0u);
  EXPECT_NE(tamarack::testing::ReadPending(p.b.get(), 0).find("again"), std::string::npos);
  line.Close();
}

}  // namespace
