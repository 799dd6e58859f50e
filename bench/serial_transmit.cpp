// Transmit throughput to a reader that drains a pseudo-terminal as fast as it can, beside a
// plain write loop on the same pseudo-terminal; "ratio" is the line's rate over the loop's.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/serial/terminal_line.h"
#include "tamarack/platform/fake/fake_system.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kBytesPerPass = 4 << 20;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void BM_TransmitVersusPlainWrite(benchmark::State& state) {
  int master = -1, slave = -1;
  char name[128] = {};
  // `slave` stays open for the plain loop, while the line opens the same terminal by its name.
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  tamarack::platform::FakeSystem system;
  tamarack::platform::TerminalLine line(
      system, {tamarack::platform::TerminalLine::Source::Kind::kPath, name});
  line.Open({1, 0, 8, 0, 0, 0});  // raw, so both ways send the bytes unchanged

  std::atomic<bool> stop{false};
  // Without this drain the terminal's buffer would fill and the writers would stall. The 50 ms
  // poll limit lets the thread notice `stop` when no bytes come.
  std::thread reader([&] {
    char buf[1 << 16];
    while (!stop.load()) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 50) > 0 && read(master, buf, sizeof buf) <= 0) break;
    }
  });

  const std::string block(static_cast<std::size_t>(state.range(0)), 'x');
  Clock::duration lineTime{}, plainTime{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    // Whole blocks are sent, so a pass can overshoot: at 80 bytes, 52,429 blocks make 4,194,320
    // bytes, 16 over.
    for (std::size_t sent = 0; sent < kBytesPerPass; sent += block.size()) line.Transmit(block);
    const auto t1 = Clock::now();
    for (std::size_t sent = 0; sent < kBytesPerPass;) {
      const ssize_t n = write(slave, block.data(), block.size());
      if (n <= 0) break;
      // write may take only part of a block, so the bytes it accepted are what counts.
      sent += static_cast<std::size_t>(n);
    }
    const auto t2 = Clock::now();
    lineTime += t1 - t0;
    plainTime += t2 - t1;
  }
  stop.store(true);
  // The reader uses `master`, so it must be joined before that descriptor is closed.
  reader.join();
  line.Close();
  close(slave);
  close(master);

  const double passes = static_cast<double>(state.iterations());
  const double mb = static_cast<double>(kBytesPerPass) * passes / 1e6;
  state.counters["line_MBps"] = mb / Seconds(lineTime);
  state.counters["plain_MBps"] = mb / Seconds(plainTime);
  // Both ways count the same nominal bytes, so the rates' ratio is the times' inverse: 2 s for the
  // line against 1 s plain gives 0.5.
  state.counters["ratio"] = Seconds(plainTime) / Seconds(lineTime);
}
// Real time includes waits for the reader, which the benchmark thread's CPU time would miss.
BENCHMARK(BM_TransmitVersusPlainWrite)->Arg(16)->Arg(80)->Arg(4096)->UseRealTime();

}  // namespace
