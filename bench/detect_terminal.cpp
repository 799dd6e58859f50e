// Terminal detection over a real socket pair on the real clock: "ms_silent" is how long a caller
// whose terminal never answers waits (the bound, 1000 ms by default); "ms_answering" the same
// for a terminal that answers as soon as it is asked.
#include "tamarack/core/detect_terminal.h"

#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "bench/socket_door.h"

namespace {

using namespace tamarack;
using Steady = std::chrono::steady_clock;

// The far end: reads until it has seen the question, then answers (when it does at all), and
// reads on until the door closes its end.
void Terminal(int fd, bool answers) {
  std::string seen;
  char buf[256];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return;
    seen.append(buf, static_cast<std::size_t>(n));
    if (answers && seen.find("\x1B[6n") != std::string::npos) {
      const char answer[] = "\x1B[1;3R";
      if (write(fd, answer, sizeof answer - 1) < 0) return;
      answers = false;
    }
  }
}

void BM_Detect(benchmark::State& state) {
  const bool answers = state.range(0) != 0;
  double totalMs = 0;
  for (auto _ : state) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
      state.SkipWithError("no socket pair");
      return;
    }
    std::thread far(Terminal, sv[1], answers);
    bool answered = false;
    {
      bench::SocketDoor d(sv[0]);
      const auto start = Steady::now();
      answered = DetectTerminal(d.door).answered;
      totalMs += std::chrono::duration<double, std::milli>(Steady::now() - start).count();
    }
    shutdown(sv[0], SHUT_RDWR);
    far.join();
    close(sv[0]);
    close(sv[1]);
    if (answered != answers) {
      state.SkipWithError("the answer was not as the terminal gave it");
      return;
    }
  }
  state.counters[answers ? "ms_answering" : "ms_silent"] =
      totalMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Detect)->Arg(0)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Detect)->Arg(1)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
