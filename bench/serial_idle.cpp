// The CPU a waiting line costs: the door's wait on a caller's line with nothing arriving, on a
// line whose caller has hung up (the loss already noted), and after a hang-up signal. Each
// should be asleep: "cpu_us_per_wait" stays at what a bare 20 ms poll(2) costs (case 3, the
// price of waking up once) while each wait lasts its 20 ms.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include "platform/serial/terminal_line.h"
#include "platform/signals.h"
#include "tamarack/platform/fake/fake_system.h"
#include "tamarack/platform/real_clock.h"

namespace {

enum class Case { kIdle, kHungUp, kSignalled, kBarePoll };

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void BM_WaitingLineCpu(benchmark::State& state) {
  const auto which = static_cast<Case>(state.range(0));
  int master = -1, slave = -1;
  char name[128] = {};
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  tamarack::platform::FakeSystem system;
  tamarack::platform::TerminalLine line(
      system, {tamarack::platform::TerminalLine::Source::Kind::kPath, name});
  line.Open({});
  if (which == Case::kHungUp) close(master);
  if (which == Case::kSignalled) kill(getpid(), SIGHUP);
  if (which != Case::kIdle) line.CarrierLost();  // the kit notes the loss

  tamarack::platform::RealClock clock;
  tamarack::platform::Waitable* wake[] = {&line};
  const double cpuStart = CpuSeconds();
  for (auto _ : state) {
    if (which == Case::kBarePoll) {
      benchmark::DoNotOptimize(poll(nullptr, 0, 20));
    } else {
      benchmark::DoNotOptimize(clock.Wait(20, wake));
    }
  }
  const double cpu = CpuSeconds() - cpuStart;

  line.Close();
  tamarack::platform::signals::ResetForTest();
  if (which != Case::kHungUp) close(master);
  close(slave);
  state.counters["cpu_us_per_wait"] = cpu * 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WaitingLineCpu)
    ->ArgName("idle0_hungup1_signalled2_barepoll3")
    ->DenseRange(0, 3)
    ->Iterations(25)
    ->UseRealTime();

}  // namespace
