// Floods at a "Press ENTER" prompt, over a real socket pair on the real clock: noise (control
// characters, bytes above 127) and cursor keys' escape sequences change nothing and must cost
// no more than reading them. "door_cpu_ms_per_MB" is the door's CPU for each megabyte;
// "read_cpu_ms_per_MB" that of a bare read(2) loop over the same bytes, for scale.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "bench/socket_door.h"
#include "platform/serial/stream_line.h"
#include "tamarack/base/door.h"
#include "tamarack/base/failure.h"
#include "tamarack/core/carrier_watch.h"
#include "tamarack/core/door_start.h"
#include "tamarack/input/prompts.h"
#include "tamarack/platform/fake/fake_system.h"
#include "tamarack/platform/real_clock.h"
#include "tests/support/fake_services.h"

namespace {

using namespace tamarack;

double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

std::string Noise(std::size_t size) {
  std::string noise(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    noise[i] = static_cast<char>(i % 3 == 0 ? 1 + i % 7 : 0x80 + i % 128);
  }
  return noise;
}

// The four cursor keys as a terminal sends them (ESC [ A to D), over and over.
std::string CursorKeys(std::size_t size) {
  static constexpr char kKeys[] = "\x1B[A\x1B[B\x1B[C\x1B[D";
  std::string keys;
  keys.reserve(size);
  while (keys.size() + sizeof kKeys - 1 <= size) keys += kKeys;
  return keys;
}

// Writes `bytes` then Enter to `fd`, reading (and throwing away) what the door sends back.
void Flood(int fd, const std::string& bytes) {
  std::size_t done = 0;
  const std::string all = bytes + "\r";
  char sink[4096];
  while (done < all.size()) {
    pollfd p{fd, POLLOUT | POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) return;
    if ((p.revents & POLLIN) != 0 && read(fd, sink, sizeof sink) <= 0) return;
    if ((p.revents & POLLOUT) == 0) continue;
    const ssize_t n = send(fd, all.data() + done, all.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// A remote caller at the prompt, the line a socket pair.
using PromptDoor = bench::SocketDoor;

// `noise` and Enter at the prompt, then the same bytes through a bare read loop.
void FloodThePrompt(benchmark::State& state, const std::string& noise) {
  double doorMs = 0, readMs = 0;
  for (auto _ : state) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
      state.SkipWithError("no socket pair");
      return;
    }
    bool answered = false;
    {
      PromptDoor d(sv[0]);
      std::thread caller([&] { Flood(sv[1], noise); });
      const double before = ThreadCpuMs();
      try {
        PressEnter(d.door);
        answered = d.door.record.lastInput.empty();
      } catch (const DoorEnd&) {
      }
      doorMs += ThreadCpuMs() - before;
      caller.join();
      d.line.Close();
    }
    // The same bytes through a bare read loop.
    std::thread caller([&] { Flood(sv[1], noise); });
    const double before = ThreadCpuMs();
    char buf[4096];
    for (std::size_t got = 0; got < noise.size() + 1;) {
      const ssize_t n = read(sv[0], buf, sizeof buf);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    readMs += ThreadCpuMs() - before;
    caller.join();
    close(sv[0]);
    close(sv[1]);
    if (!answered) {
      state.SkipWithError("the prompt was not answered by the Enter after the noise");
      return;
    }
  }
  const double mb =
      static_cast<double>(noise.size()) / (1 << 20) * static_cast<double>(state.iterations());
  state.counters["door_cpu_ms_per_MB"] = doorMs / mb;
  state.counters["read_cpu_ms_per_MB"] = readMs / mb;
  state.SetBytesProcessed(static_cast<std::int64_t>(noise.size()) * state.iterations());
}
void BM_NoiseAtThePrompt(benchmark::State& state) {
  FloodThePrompt(state, Noise(static_cast<std::size_t>(state.range(0)) << 20));
}
BENCHMARK(BM_NoiseAtThePrompt)->ArgName("MB")->Arg(16)->Iterations(3)->UseRealTime();

void BM_CursorKeysAtThePrompt(benchmark::State& state) {
  FloodThePrompt(state, CursorKeys(static_cast<std::size_t>(state.range(0)) << 20));
}
BENCHMARK(BM_CursorKeysAtThePrompt)->ArgName("MB")->Arg(16)->Iterations(3)->UseRealTime();

}  // namespace
