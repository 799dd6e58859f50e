// The Linux clock.
#include "platform/real_clock.h"

#include <poll.h>
#include <time.h>

#include <cerrno>
#include <vector>

namespace tamarack::platform {

std::uint32_t TicksAt(int hour, int minute, int second, int millisecond) {
  const std::int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
  return static_cast<std::uint32_t>(ms * 1193180 / 65536 / 1000);
}

ClockReading RealClock::Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  return ClockReading{local.tm_year + 1900,
                      local.tm_mon + 1,
                      local.tm_mday,
                      local.tm_hour,
                      local.tm_min,
                      local.tm_sec,
                      static_cast<int>(ts.tv_nsec / 1000000)};
}

std::int64_t RealClock::NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

std::uint32_t RealClock::Ticks() {
  const ClockReading r = Now();
  return TicksAt(r.hour, r.minute, r.second, r.millisecond);
}

bool RealClock::Wait(std::int64_t ms, std::span<Waitable* const> wake) {
  const std::int64_t deadline = NowMs() + (ms > 0 ? ms : 0);
  for (;;) {
    std::vector<pollfd> fds;
    for (Waitable* w : wake) {
      if (w == nullptr) continue;
      if (w->InputReady()) return true;
      if (w->PollFd() >= 0) fds.push_back(pollfd{w->PollFd(), POLLIN, 0});
    }
    const std::int64_t left = deadline - NowMs();
    if (left <= 0) return false;
    const int n = poll(fds.data(), fds.size(), static_cast<int>(left));
    if (n > 0) {
      // Let the sources read what arrived; a descriptor that only reports a state the source
      // already knows (a hang-up it has noted) must not turn this into a busy loop.
      for (Waitable* w : wake) {
        if (w != nullptr && w->InputReady()) return true;
      }
      return true;
    }
    if (n < 0 && errno != EINTR) return false;
    if (n < 0) return true;  // a signal may have changed what the door must do
  }
}

}  // namespace tamarack::platform
