// The emulated screen's scrolling: one scroll of the text area and of the whole screen, and a
// 1 MiB ordinary screen file (10,485 lines of 98 characters) printed line by line into the
// text area, as ShowFile's local output does, one scroll a line.
#include <benchmark/benchmark.h>

#include <string>

#include "tamarack/platform/screen/ansi_console.h"
#include "tamarack/platform/screen/text_screen.h"

namespace {

using tamarack::platform::AnsiConsole;
using tamarack::platform::TextScreen;

void BM_ScrollUp(benchmark::State& state) {
  TextScreen screen;
  const int bottom = static_cast<int>(state.range(0));
  for (auto _ : state) {
    screen.ScrollUp(1, bottom, 7);
    benchmark::DoNotOptimize(screen.Cells().data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScrollUp)->Arg(23)->Arg(25);

constexpr int kMegabyteLines = 10485;

void BM_MegabyteOfLinesThroughTheConsole(benchmark::State& state) {
  const std::string line = std::string(98, 'x') + "\r\n";
  for (auto _ : state) {
    TextScreen screen;
    screen.SetScrollArea(1, 23);
    AnsiConsole console(screen);
    for (int i = 0; i < kMegabyteLines; ++i) console.Write(line);
    benchmark::DoNotOptimize(screen.Cells().data());
  }
  state.SetBytesProcessed(state.iterations() * kMegabyteLines *
                          static_cast<std::int64_t>(line.size()));
}
BENCHMARK(BM_MegabyteOfLinesThroughTheConsole)->Unit(benchmark::kMillisecond);

void BM_MegabyteOfLinesPrinted(benchmark::State& state) {
  const std::string line(98, 'x');
  for (auto _ : state) {
    TextScreen screen;
    screen.SetScrollArea(1, 23);
    for (int i = 0; i < kMegabyteLines; ++i) {
      screen.Print(line);
      screen.NewLine();
    }
    benchmark::DoNotOptimize(screen.Cells().data());
  }
  state.SetBytesProcessed(state.iterations() * kMegabyteLines * 100);
}
BENCHMARK(BM_MegabyteOfLinesPrinted)->Unit(benchmark::kMillisecond);

}  // namespace
