// The drop-file checker: reads the door configuration file and its drop file exactly as the
// door's start-up does, prints what the door understood and, on request, writes the drop file
// back as the door would after a run in which no time passed and nothing changed.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tamarack/base/door.h"
#include "tamarack/platform/clock.h"

namespace tamarack::checker {

// Runs `args` ("show CONFIG" or "rewrite CONFIG") on `door`, printing the fields on `out` and
// failures on `err`. Returns the exit code: 0 done, 1 the door would fail or stop, 2 bad usage.
int RunChecker(Door& door, const std::vector<std::string>& args, std::ostream& out,
               std::ostream& err);

// A text as printed: bytes outside 20h..7Eh as \xHH.
std::string Escaped(std::string_view text);

// The time of one reading of another clock, for the whole run: every time of day the run uses
// is the moment it started, and waits return at once (nobody watches the screen).
class FrozenClock final : public platform::Clock {
 public:
  explicit FrozenClock(platform::Clock& source) : reading_(source.Now()), ticks_(source.Ticks()) {}
  platform::ClockReading Now() override { return reading_; }
  std::int64_t NowMs() override { return waitedMs_; }
  std::uint32_t Ticks() override { return ticks_; }
  bool Wait(std::int64_t ms, std::span<platform::Waitable* const>) override {
    if (ms > 0) waitedMs_ += ms;
    return false;
  }

 private:
  platform::ClockReading reading_;
  std::uint32_t ticks_;
  std::int64_t waitedMs_ = 0;
};

}  // namespace tamarack::checker
