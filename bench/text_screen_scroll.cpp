// The emulated screen's scrolling: one scroll of the text area and of the whole screen, and a
// 1 MiB ordinary screen file (10,485 lines of 98 characters) printed line by line into the
// text area, as ShowFile's local output does, one scroll a line; and 1 MiB of PC art with its
// colour sequences, wrapping, as a cursor-control screen reaches the console.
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

// 1 MiB of PC art as a cursor-control screen reaches the console: colour sequences every few
// characters and no line ends (ShowFile takes them out), so the text wraps and the whole
// screen scrolls every 80 characters; written in the chunks ShowFile reads.
std::string MegabyteOfArt() {
  static constexpr const char* kColours[] = {"\x1B[1;33;44m", "\x1B[0;37;44m", "\x1B[0;33;44m",
                                             "\x1B[1;37;41m"};
  std::string art = "\x1B[s";
  for (int i = 0; art.size() < (std::size_t{1} << 20); ++i) {
    art += kColours[i % 4];
    art.append(static_cast<std::size_t>(5 + i % 31), static_cast<char>(0xB0 + i % 3));
  }
  art.resize(std::size_t{1} << 20);
  return art;
}

void BM_MegabyteOfArtThroughTheConsole(benchmark::State& state) {
  const std::string art = MegabyteOfArt();
  constexpr std::size_t kChunk = 64 << 10;
  for (auto _ : state) {
    TextScreen screen;
    screen.SetScrollArea(1, 23);
    AnsiConsole console(screen);
    for (std::size_t at = 0; at < art.size(); at += kChunk) {
      console.Write(std::string_view(art).substr(at, kChunk));
    }
    benchmark::DoNotOptimize(screen.Cells().data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(art.size()));
}
BENCHMARK(BM_MegabyteOfArtThroughTheConsole)->Unit(benchmark::kMillisecond);

}  // namespace
