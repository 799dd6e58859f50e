// The Linux clock.
#include "tamarack/platform/real_clock.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/signals.h"

namespace tamarack::platform {

std::uint32_t TicksAt(int hour, int minute, int second, int millisecond) {
  const std::int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
  return static_cast<std::uint32_t>(ms * 1193180 / 65536 / 1000);
}

ClockReading RealClock::Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  // The C library loads the time zone at the first call (TZ when set, else /etc/localtime,
  // read once) and never looks at it again in the run: the zone's rules are in memory, so a
  // change of summer time during a call is right; a new /etc/localtime is seen from the next
  // call on. localtime (without _r), mktime and tzset would look at the file again each time.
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

namespace {
constexpr std::int64_t kMinSliceMs = 10;
}  // namespace

bool RealClock::Wait(std::int64_t ms, std::span<Waitable* const> wake) {
  const std::int64_t deadline = NowMs() + (ms > 0 ? ms : 0);
  // Descriptors that reported only a hang-up or an error their source did not turn into input:
  // left out for the rest of this wait, so that a state that stays never makes it spin.
  std::vector<int> muted;
  std::vector<pollfd> fds;
  for (;;) {
    // A signal that came before this point is the sources' to report (the line reads the
    // mark); one that comes later is caught by the wake descriptor, even just before poll.
    signals::DrainWake();
    fds.clear();
    for (Waitable* w : wake) {
      if (w == nullptr) continue;
      if (w->InputReady()) return true;
      const int fd = w->PollFd();
      if (fd >= 0 && std::find(muted.begin(), muted.end(), fd) == muted.end()) {
        fds.push_back(pollfd{fd, POLLIN, 0});
      }
    }
    const int signalFd = signals::WakeFd();
    if (signalFd >= 0) fds.push_back(pollfd{signalFd, POLLIN, 0});
    const std::int64_t now = NowMs();
    const std::int64_t left = deadline - now;
    if (left <= 0) return false;
    // A source that must look again at a given time (a modem's DCD) shortens the poll; never
    // below a floor, so that no source can make the wait spin.
    std::int64_t slice = left;
    for (Waitable* w : wake) {
      const auto next = w != nullptr ? w->NextEventMs() : std::nullopt;
      if (next) slice = std::min(slice, std::max<std::int64_t>(*next - now, kMinSliceMs));
    }
    const int n = poll(fds.data(), fds.size(), static_cast<int>(slice));
    if (n < 0) return errno == EINTR;  // a signal may have changed what the door must do
    if (n == 0) continue;
    if (signalFd >= 0 && fds.back().revents != 0) return true;
    // Let the sources read what arrived.
    for (Waitable* w : wake) {
      if (w != nullptr && w->InputReady()) return true;
    }
    bool data = false;
    for (const pollfd& p : fds) {
      if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
        muted.push_back(p.fd);
      } else if (p.revents != 0) {
        data = true;
      }
    }
    // Bytes a source took for itself (protocol bytes, a partial key): let the caller look.
    if (data) return true;
  }
}

}  // namespace tamarack::platform
