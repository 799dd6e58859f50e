// The clock helpers on the fake clock: waits cost no real time and cross midnight; "HH:MM" in
// minutes; the time left as of the moment it is asked.
#include "tamarack/base/timekeeping.h"

#include <gtest/gtest.h>

#include "tests/support/fake_door.h"

namespace {

using tamarack::testing::FakeDoor;

TEST(Timekeeping, WaitsCountEighteenTicksASecond) {
  FakeDoor f;
  f.clock.Set(1994, 3, 15, 23, 59, 58);
  const auto start = f.clock.NowMs();
  tamarack::WaitSeconds(f.door, 3);  // 54 ticks of 1/18.2 s
  EXPECT_EQ(f.clock.NowMs() - start, 54 * 65536 * 1000LL / 1193180);
  EXPECT_EQ(tamarack::DateText(f.door), "03-16-1994");  // across midnight
  EXPECT_EQ(tamarack::TimeText(f.door), "00:00:00");
  EXPECT_EQ(tamarack::SecondsSinceMidnight(f.door), 0);
  const auto ticks = f.clock.Ticks();
  tamarack::WaitSeconds(f.door, 240);  // a 4-minute wait, no real time
  EXPECT_NEAR(static_cast<double>(f.clock.Ticks() - ticks), 240 * 18, 1);
  EXPECT_EQ(tamarack::MinuteOfDay(f.door), 3);
  tamarack::WaitSeconds(f.door, 0);
  EXPECT_EQ(f.clock.Waits(), 2);
}

TEST(Timekeeping, AKeyEndsTheKeyWaitEarly) {
  FakeDoor f;
  const auto start = f.clock.NowMs();
  f.keyboard.Press("x", 500);
  EXPECT_TRUE(tamarack::WaitSecondsOrKey(f.door, 2));
  EXPECT_EQ(f.clock.NowMs() - start, 500);
  EXPECT_EQ(f.keyboard.Left(), 0u);  // the key was taken
  EXPECT_FALSE(tamarack::WaitSecondsOrKey(f.door, 2));
  EXPECT_EQ(f.clock.NowMs() - start, 500 + 36 * 65536 * 1000LL / 1193180);
}

// Every "HH:MM" of the kit (a drop file's call time, the local run's start, a chat's start and
// end) is read by these rules.
TEST(Timekeeping, MinuteOfTimeFromTheFirstAndLastTwoCharacters) {
  const struct {
    const char* time;
    int minute;
  } cases[] = {{"14:05", 845}, {"00:00", 0}, {"9:05", 545}, {"23:59", 1439},
               {"", 0},        {"ab:cd", 0}, {"7", 427},    {"12:3", 720},
               {" 8:30", 510}, {".5:.5", 30}};  // the sum rounded, half to even
  for (const auto& c : cases) EXPECT_EQ(tamarack::MinuteOfTime(c.time), c.minute) << c.time;
  tamarack::CallRecord r;
  tamarack::SetCallStartFrom(r, "21:07:45");
  EXPECT_EQ(r.callStartTime, "21:07");
  EXPECT_EQ(r.callStartMinute, 21 * 60 + 7);
}

TEST(Timekeeping, MinutesLeftIsTheFigureOfTheMomentItIsAsked) {
  FakeDoor f;
  tamarack::CallRecord& r = f.door.record;
  r.minutesLeft = 30;
  r.doorStartMinute = 23 * 60 + 50;
  r.callStartMinute = 23 * 60 + 40;
  const struct {
    int hour, minute;
    int left, used;
  } cases[] = {{23, 50, 30, 10}, {23, 59, 21, 19}, {0, 5, 15, 25}, {0, 30, 0, 50}};
  for (const auto& c : cases) {
    f.clock.Set(1994, 3, 15, c.hour, c.minute, 0);
    EXPECT_EQ(tamarack::MinutesLeft(f.door), c.left) << c.hour << ":" << c.minute;
    EXPECT_EQ(r.minutesLeftNow, c.left);
    EXPECT_EQ(r.minutesUsed, c.used);
  }
  r.timeAdjust = -20;  // 20 minutes given back (a chat)
  EXPECT_EQ(tamarack::MinutesLeft(f.door), 10);
}

}  // namespace
