// A caller who never reads while the door writes a screen larger than every buffer, over a real
// socket pair on the real clock, with the time limit already reached: "ms_to_end" is the time
// from the start of the write to the door's end (the line's second of patience before it hands
// the wait to the kit, then the ordinary ending, its output dropped).
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "bench/socket_door.h"
#include "platform/serial/stream_line.h"
#include "tamarack/base/door.h"
#include "tamarack/base/failure.h"
#include "tamarack/core/carrier_watch.h"
#include "tamarack/core/door_start.h"
#include "tamarack/platform/fake/fake_system.h"
#include "tamarack/platform/real_clock.h"

namespace {

using namespace tamarack;
using Steady = std::chrono::steady_clock;

// The time limit is reached at once: below the two minutes the watch asks for.
struct RemoteDoor : bench::SocketDoor {
  explicit RemoteDoor(int fd) : SocketDoor(fd) { door.record.minutesLeft = 1; }
};

void BM_StalledCallerToEnding(benchmark::State& state) {
  const std::string screen(4u << 20, 'x');
  double totalMs = 0;
  for (auto _ : state) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
      state.SkipWithError("no socket pair");
      return;
    }
    bool ended = false;
    {
      RemoteDoor d(sv[0]);
      const auto start = Steady::now();
      try {
        d.line.Transmit(screen);
        d.door.CheckEvents();
      } catch (const DoorEnd&) {
        ended = true;
      }
      totalMs += std::chrono::duration<double, std::milli>(Steady::now() - start).count();
    }
    close(sv[0]);
    close(sv[1]);
    if (!ended) {
      state.SkipWithError("the door did not end");
      return;
    }
  }
  state.counters["ms_to_end"] = totalMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StalledCallerToEnding)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
