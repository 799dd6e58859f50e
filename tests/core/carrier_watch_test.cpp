// The carrier watch and the time limits, on a remote call over the recording line.
#include "tamarack/core/carrier_watch.h"

#include <gtest/gtest.h>

#include "tamarack/base/timekeeping.h"
#include "tamarack/core/door_start.h"
#include "tamarack/display/status_bar.h"
#include "tests/support/fake_door.h"

namespace {

using tamarack::Door;
using tamarack::testing::FakeDoor;

// A remote caller on CHAIN.TXT (a format with no writer, so ending writes nothing).
struct RemoteCall {
  RemoteCall() {
    f.clock.Set(1994, 3, 15, 12, 0, 0);
    auto& r = f.door.record;
    r.userName = "Jane Doe";
    r.userFirstName = "Jane";
    r.bbsName = "The Board";
    r.connectRate = "2400";
    r.comPort = 2;
    r.localMode = 0;
    r.localDisplay = -1;
    r.ansiCapable = -1;
    r.ansiOn = -1;
    r.exitOnCarrierLoss = 1;
    r.dropFileType = 5;
    r.minutesLeft = 60;
    r.keyboardTimeoutSeconds = 240;
    r.doorStartMinute = 12 * 60;
    r.callStartMinute = 11 * 60 + 50;
    f.system.commandLine = "DOOR.CFG";
    f.line.Open({});
    f.line.calls.clear();
    tamarack::StatusBar(f.door);
  }
  // Runs CheckTimeLimits with the keyboard idle for `idle` seconds; true when the door ended.
  bool Check(long idle, int* exitCode = nullptr) {
    return CheckSince(static_cast<tamarack::Long>(tamarack::SecondsSinceMidnight(f.door) - idle),
                      exitCode);
  }
  // The same with the last key at `reference` seconds since midnight.
  bool CheckSince(tamarack::Long reference, int* exitCode = nullptr) {
    bool ended = true;
    const int code = f.Run([&](Door& d) {
      tamarack::CheckTimeLimits(d, reference);
      ended = false;
      calls = f.line.calls;  // before the ending releases the line
      open = f.line.IsOpen();
    });
    if (exitCode != nullptr) *exitCode = code;
    return ended;
  }
  FakeDoor f;
  std::vector<std::string> calls;
  bool open = false;
};

TEST(TimeLimits, KeyboardTimeoutMessageAndLimit) {
  const struct {
    int limit;
    long idle;
    bool ends;
    const char* message;
  } cases[] = {
      {240, 239, false, nullptr},
      {240, 240, true, "Keyboard timeout after 4.0 minutes . . ."},
      {90, 90, true, "Keyboard timeout after 1.50 minutes . . ."},
      {30, 299, false, nullptr},  // below 60: the limit becomes 300
      {30, 300, true, "Keyboard timeout after 5.0 minutes . . ."},
  };
  for (const auto& c : cases) {
    RemoteCall call;
    call.f.door.record.keyboardTimeoutSeconds = static_cast<tamarack::Int>(c.limit);
    const auto start = call.f.clock.NowMs();
    EXPECT_EQ(call.Check(c.idle), c.ends) << c.limit << " " << c.idle;
    if (c.limit < 60) {
      EXPECT_EQ(call.f.door.record.keyboardTimeoutSeconds, 300);
    }
    if (!c.ends) continue;
    EXPECT_NE(call.f.line.sent.find(c.message), std::string::npos) << call.f.line.sent;
    EXPECT_NE(call.f.line.sent.find(std::string(c.message) + "\x1b[0m\a"), std::string::npos);
    EXPECT_NE(call.f.line.sent.find("Thank you for using "), std::string::npos);  // "Y" farewell
    EXPECT_GE(call.f.clock.NowMs() - start, 2900);  // the 3-second pause
  }
}

TEST(TimeLimits, TimeUsedUpEndsAtOnce) {
  for (int left : {3, 2, 1, 0}) {
    RemoteCall call;
    call.f.door.record.minutesLeftNow = static_cast<tamarack::Int>(left);
    const auto start = call.f.clock.NowMs();
    EXPECT_EQ(call.Check(1), left < 2) << left;
    if (left < 2) {
      EXPECT_NE(call.f.line.sent.find("Sorry, but your time has expired!"), std::string::npos);
      EXPECT_EQ(call.f.clock.NowMs(), start);  // no pause before the exit
    }
  }
}

TEST(TimeLimits, IdleTimeCountsAcrossMidnight) {
  const struct {
    const char* name;
    tamarack::Long lastKey;  // seconds since midnight; the clock shows 00:00:10
    bool ends;
    bool reset;
  } cases[] = {
      {"70 seconds", 23 * 3600 + 59 * 60, false, false},
      {"240 seconds", 23 * 3600 + 56 * 60 + 10, true, false},
      {"50 seconds: the line reset", 23 * 3600 + 59 * 60 + 20, false, true},
      {"the clock set back 5 seconds", 15, false, false},
  };
  for (const auto& c : cases) {
    RemoteCall call;
    call.f.clock.Set(1994, 3, 16, 0, 0, 10);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(call.CheckSince(c.lastKey), c.ends);
    EXPECT_EQ(
        call.f.line.sent.find("Keyboard timeout after 4.0 minutes . . .") != std::string::npos,
        c.ends);
    if (!c.ends) {
      const std::vector<std::string> reset{"Close", "Open"};
      EXPECT_EQ(call.calls, c.reset ? reset : std::vector<std::string>());
      EXPECT_TRUE(call.open);
    }
  }
  // A reference of 0 is replaced by the time of day.
  RemoteCall call;
  call.f.clock.Set(1994, 3, 16, 0, 0, 10);
  tamarack::Long reference = 0;
  call.f.Run([&](Door& d) { tamarack::CheckTimeLimits(d, reference); });
  EXPECT_EQ(reference, 10);
}

TEST(TimeLimits, LineResetWindows) {
  for (long idle : {49L, 50L, 55L, 56L, 109L, 110L, 115L, 116L}) {
    RemoteCall call;
    const bool window = (idle >= 50 && idle <= 55) || (idle >= 110 && idle <= 115);
    EXPECT_FALSE(call.Check(idle)) << idle;
    if (window) {
      EXPECT_EQ(call.calls, (std::vector<std::string>{"Close", "Open"})) << idle;
      EXPECT_TRUE(call.f.line.Event().Enabled());
      EXPECT_EQ(call.f.door.record.localMode, 0);
    } else {
      EXPECT_TRUE(call.calls.empty()) << idle;
    }
  }
  // A reset that finds no carrier ends the door as a lost carrier.
  RemoteCall lost;
  lost.f.line.carrierLost = true;
  EXPECT_TRUE(lost.Check(50));
  EXPECT_NE(lost.f.Row(10).find("Carrier lost ... Loading The Board"), std::string::npos);
  // A line with no modem lines (a pseudo-terminal, a socket) has nothing to reset.
  RemoteCall plain;
  plain.f.line.resettable = false;
  EXPECT_FALSE(plain.Check(50));
  EXPECT_TRUE(plain.calls.empty());
  EXPECT_TRUE(plain.open);
  // A local call is never reset.
  RemoteCall local;
  local.f.door.record.localMode = 1;
  local.f.door.record.connectRate = "LOCAL";
  EXPECT_FALSE(local.Check(50));
  EXPECT_TRUE(local.calls.empty());
}

TEST(CarrierWatch, LostCarrierEndsTheDoorOrGoesOnLocally) {
  RemoteCall call;
  EXPECT_EQ(call.f.Run([](Door& d) { tamarack::CarrierCheck(d); }), 0);
  EXPECT_EQ(call.f.Row(10).substr(19, 34), "Carrier lost ... Loading The Board");
  EXPECT_EQ(call.f.screen.At(10, 20).attr, 12);
  EXPECT_EQ(call.f.screen.At(10, 37).attr, 11);
  EXPECT_FALSE(call.f.line.IsOpen());

  RemoteCall dark;  // the local screen off: nothing is shown, the door still ends
  dark.f.door.record.localDisplay = 0;
  EXPECT_EQ(dark.f.Run([](Door& d) { tamarack::CarrierCheck(d); }), 0);
  EXPECT_EQ(dark.f.Row(10).find("Carrier lost"), std::string::npos);

  RemoteCall stays;
  stays.f.door.record.exitOnCarrierLoss = 0;
  bool returned = false;
  stays.f.Run([&](Door& d) {
    tamarack::CarrierCheck(d);
    returned = true;
  });
  EXPECT_TRUE(returned);
  EXPECT_EQ(stays.f.door.record.carrierLost, 1);
  EXPECT_EQ(stays.f.door.record.localMode, 1);
  EXPECT_FALSE(stays.f.line.IsOpen());
}

TEST(CarrierWatch, TheEventRunsAtTheNextCheckPoint) {
  RemoteCall call;
  call.f.line.Event().Install([&] { tamarack::CarrierCheck(call.f.door); });
  call.f.line.Event().Enable();
  int steps = 0;
  const int code = call.f.Run([&](Door& d) {
    d.io.line.Event().Raise();  // the driver only marks it
    ++steps;
    d.CheckEvents();  // the handler runs here and ends the door
    ++steps;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(steps, 1);
}

}  // namespace
