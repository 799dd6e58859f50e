// A caller who stops reading in the middle of a long write, on fakes: the door waits for the
// caller between steps and still ends by its limits, by the caller's hang-up, or goes on when
// the caller reads again; what the caller never took is dropped once the door is ending.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/files.h"
#include "tamarack/base/timekeeping.h"
#include "tamarack/core/carrier_watch.h"
#include "tamarack/core/door_exit.h"
#include "tamarack/core/door_start.h"
#include "tamarack/display/status_bar.h"
#include "tamarack/input/prompts.h"
#include "tests/support/fake_door.h"

namespace {

using tamarack::Door;
using tamarack::testing::FakeDoor;

constexpr std::size_t kTaken = 1000;  // what the caller reads before stopping

// A screen far larger than anything a caller's side holds, each byte told from the next.
std::string BigScreen() {
  std::string text;
  for (int i = 0; text.size() < 200000; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// A remote call on DOOR.SYS, the line and its event as start-up leaves them.
struct StalledCall {
  StalledCall() {
    f.clock.Set(1994, 3, 15, 12, 0, 0);
    auto& r = f.door.record;
    r.userName = "Jane Doe";
    r.userFirstName = "Jane";
    r.bbsName = "The Board";
    r.doorName = "Marigold!";
    r.connectRate = "2400";
    r.localMode = 0;
    r.localDisplay = -1;
    r.ansiCapable = -1;
    r.ansiOn = -1;
    r.exitOnCarrierLoss = 1;
    r.dropFileType = 3;
    r.dropFilePath = (f.dir / "DOOR.SYS").string();
    r.minutesLeft = 60;
    r.keyboardTimeoutSeconds = 240;
    r.doorStartMinute = 12 * 60;
    r.callStartMinute = 12 * 60;
    r.lastKeySeconds = static_cast<tamarack::Long>(tamarack::SecondsSinceMidnight(f.door));
    f.system.commandLine = "DOOR.CFG";
    f.line.Open({});
    f.line.Event().Install([this] { tamarack::CarrierCheck(f.door); });
    f.line.Event().Enable();
    tamarack::StatusBar(f.door);
    f.line.StopReadingAfter(kTaken);
  }
  // The screen as a cursor-control file goes out (one write, then a check), the prompt, and
  // the door's own ending when the caller answers.
  int Run() {
    start = f.clock.NowMs();
    return f.Run([&](Door& d) {
      d.io.line.Transmit(screen);
      d.CheckEvents();
      tamarack::PressEnter(d);
      tamarack::DoorExit(d, "N");
    });
  }
  std::int64_t Elapsed() { return f.clock.NowMs() - start; }
  bool Shown(const std::string& text) const {
    for (int row = 1; row <= 25; ++row) {
      if (f.Row(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
  bool DropFileWritten() const { return std::filesystem::exists(f.dir / "DOOR.SYS"); }

  FakeDoor f;
  const std::string screen = BigScreen();
  std::int64_t start = 0;
};

TEST(StalledCaller, TheLimitsAndTheHangUpStillEndTheDoor) {
  const struct {
    const char* name;
    std::function<void(StalledCall&)> setUp;
    std::int64_t fromMs, toMs;  // when the door ends
    const char* shown;          // on the local screen
    std::size_t taken;          // bytes the caller took in all
  } cases[] = {
      {"the time runs out at 12:02 with 3 minutes given",
       [](StalledCall& c) { c.f.door.record.minutesLeft = 3; }, 120000, 121000,
       "Sorry, but your time has expired!", kTaken},
      // 240 seconds after the last byte taken, then the timeout's 3-second pause.
      {"no byte taken for the keyboard timeout", [](StalledCall&) {}, 243000, 245000,
       "Keyboard timeout after 4.0 minutes . . .", kTaken},
      {"a byte taken now and then keeps the caller from being idle",
       [](StalledCall& c) { c.f.line.ReadAgainAfter(200000, 500); }, 442000, 444000,
       "Keyboard timeout after 4.0 minutes . . .", kTaken + 500},
      {"the caller hangs up", [](StalledCall& c) { c.f.line.LoseCarrierAfter(30000); }, 30000,
       31000, "Carrier lost ... Loading The Board", kTaken},
  };
  for (const auto& c : cases) {
    StalledCall call;
    c.setUp(call);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(call.Run(), 0);
    EXPECT_GE(call.Elapsed(), c.fromMs);
    EXPECT_LT(call.Elapsed(), c.toMs);
    EXPECT_TRUE(call.Shown(c.shown));
    EXPECT_TRUE(call.DropFileWritten());
    // Nothing more reached the caller, and nothing waits in the line.
    EXPECT_EQ(call.f.line.sent, call.screen.substr(0, c.taken));
    EXPECT_EQ(call.f.line.Unsent(), 0u);
    EXPECT_FALSE(call.f.line.IsOpen());
    // The door woke about once a second, never spinning.
    EXPECT_LT(call.f.clock.Waits(), call.Elapsed() / 1000 + 10);
  }
}

// A caller who reads again gets every byte, in order, and the call goes on as ever.
TEST(StalledCaller, ACallerWhoReadsAgainLosesNothing) {
  StalledCall call;
  call.f.line.ReadAgainAfter(100000);
  call.f.line.Receive("\r", 150000);
  EXPECT_EQ(call.Run(), 0);
  const std::string& sent = call.f.line.sent;
  ASSERT_GE(sent.size(), call.screen.size());
  EXPECT_EQ(sent.substr(0, call.screen.size()), call.screen);
  EXPECT_NE(sent.find("Press", call.screen.size()), std::string::npos);  // then the prompt
  EXPECT_EQ(sent.find("Keyboard timeout"), std::string::npos);
  EXPECT_GE(call.Elapsed(), 150000);
  EXPECT_LT(call.Elapsed(), 152000);
  // The line heard of the ending only from the ordinary shutdown, after the prompt's answer.
  EXPECT_TRUE(call.f.line.EndingSeen());
}

// A door that is ending already, at the keyboard timeout of a prompt, with a caller who stops
// reading just then: its closing output is given up after a second, not waited for.
TEST(StalledCaller, TheClosingOutputOfAnEndingDoorCannotHoldIt) {
  const auto atPrompt = [](Door& d) {
    tamarack::PressEnter(d);
    tamarack::DoorExit(d, "N");
  };
  // Once with a caller who reads it all, to learn where the timeout's message begins.
  StalledCall reading;
  reading.f.line.ReadAgainAfter(0);
  EXPECT_EQ(reading.f.Run(atPrompt), 0);
  const std::size_t message = reading.f.line.sent.find("Keyboard timeout");
  ASSERT_NE(message, std::string::npos);
  ASSERT_NE(reading.f.line.sent.find("Thank you for using", message), std::string::npos);

  StalledCall call;
  call.f.line.StopReadingAfter(message);
  const auto start = call.f.clock.NowMs();
  EXPECT_EQ(call.f.Run(atPrompt), 0);
  EXPECT_EQ(call.f.line.sent, reading.f.line.sent.substr(0, message));
  EXPECT_TRUE(call.f.line.EndingSeen());
  // 240 idle seconds, a second given to the message, its 3-second pause, no more waiting.
  EXPECT_GE(call.f.clock.NowMs() - start, 243500);
  EXPECT_LT(call.f.clock.NowMs() - start, 244500);
  EXPECT_TRUE(call.Shown("Thank you for using"));
  EXPECT_TRUE(call.DropFileWritten());
}

}  // namespace
