// A clock for tests: set to any date and time, it moves only when the door waits.
#pragma once

#include <chrono>
#include <cstdint>

#include "tamarack/platform/clock.h"

namespace tamarack::platform {

// Keeps one signed count of milliseconds since 1970-01-01 and derives the date, the steady time
// and the BIOS ticks from it, so the three readings agree. Set replaces the count, while Advance
// and Wait add to it. Wait jumps straight to its end or to the earliest scripted event, so no real
// time passes.
class FakeClock final : public Clock {
 public:
  FakeClock() { Set(1994, 3, 15, 12, 0, 0); }

  void Set(int year, int month, int day, int hour, int minute, int second, int ms = 0) {
    using namespace std::chrono;
    const sys_days d =
        year_month_day{std::chrono::year{year}, std::chrono::month(month), std::chrono::day(day)};
    now_ = d.time_since_epoch().count() * 86400000LL +
           ((hour * 60LL + minute) * 60 + second) * 1000 + ms;
  }
  // Moves time on without a wait (something outside the door took time).
  void Advance(std::int64_t ms) { now_ += ms; }

  ClockReading Now() override {
    using namespace std::chrono;
    const std::int64_t days = FloorDiv(now_, 86400000LL);
    const std::int64_t msOfDay = now_ - days * 86400000LL;
    const year_month_day ymd{sys_days{std::chrono::days{days}}};
    return ClockReading{
        static_cast<int>(ymd.year()),           static_cast<int>(unsigned(ymd.month())),
        static_cast<int>(unsigned(ymd.day())),  static_cast<int>(msOfDay / 3600000),
        static_cast<int>(msOfDay / 60000 % 60), static_cast<int>(msOfDay / 1000 % 60),
        static_cast<int>(msOfDay % 1000)};
  }
  std::int64_t NowMs() override { return now_; }
  std::uint32_t Ticks() override {
    const ClockReading r = Now();
    return TicksAt(r.hour, r.minute, r.second, r.millisecond);
  }
  bool Wait(std::int64_t ms, std::span<Waitable* const> wake) override {
    ++waits_;
    std::int64_t target = now_ + (ms > 0 ? ms : 0);
    bool woken = false;
    for (Waitable* w : wake) {
      if (w == nullptr) continue;
      if (w->InputReady()) return true;
      // An event must fall before the target to count as a wake. With now_ 1000 and ms 500, an
      // event at 1200 gives 1200 and true, but one at exactly 1500 gives 1500 and false.
      if (auto at = w->NextEventMs(); at && *at < target) {
        target = *at > now_ ? *at : now_;
        woken = true;
      }
    }
    now_ = target;
    return woken;
  }
  int Waits() const { return waits_; }

 private:
  static std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    // Rounds down where C++ division truncates towards zero: -1 ms gives day -1, so msOfDay is
    // 86399999 and not negative.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
  }
  std::int64_t now_ = 0;
  int waits_ = 0;
};

}  // namespace tamarack::platform
