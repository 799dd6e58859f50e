// The clock helpers on the fake clock: waits cost no real time and cross midnight.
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

}  // namespace
