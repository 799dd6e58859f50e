// Console-driver throughput on a large stream of ANSI art: colour changes, cursor moves,
// erases and PC block and box characters, as sysops' screen files hold them.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "tamarack/platform/screen/ansi_console.h"
#include "tamarack/platform/screen/text_screen.h"

namespace {

// The generator's fixed seed makes each run build the same stream. Size is tested only between
// pieces, so the result can run a little past `bytes`.
std::string AnsiArt(std::size_t bytes) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> colour(0, 7), row(1, 25), col(1, 80), run(1, 40), kind(0, 9);
  static constexpr char kArt[] = "\xB0\xB1\xB2\xDB\xDC\xDF\xC4\xCD\xB3\xBA\xC9\xBB\xC8\xBC ";
  // Both bounds are inclusive and sizeof counts the closing NUL: 15 characters give sizeof 16, so
  // indexes run 0 to 14 and the NUL is never drawn.
  std::uniform_int_distribution<std::size_t> glyph(0, sizeof kArt - 2);
  std::string s = "\x1B[0m\x1B[2J";
  while (s.size() < bytes) {
    switch (kind(rng)) {
      case 0:
        s += "\x1B[" + std::to_string(row(rng)) + ";" + std::to_string(col(rng)) + "H";
        break;
      case 1:
        s += "\x1B[0K";
        break;
      case 2:
      case 3:
        s += "\x1B[" + std::string(colour(rng) > 3 ? "1" : "0") + ";3" +
             std::to_string(colour(rng)) + ";4" + std::to_string(colour(rng)) + "m";
        break;
      case 4:
        s += "\r\n";
        break;
      // Kinds 5 to 9, half of the draws, add a run of 1 to 40 glyphs.
      default:
        for (int i = run(rng); i > 0; --i) s += kArt[glyph(rng)];
    }
  }
  return s;
}

void BM_ConsoleAnsiArt(benchmark::State& state) {
  // Built once, outside the timed loop, so only the console's work is measured.
  const std::string art = AnsiArt(1 << 20);
  tamarack::platform::TextScreen screen;
  tamarack::platform::AnsiConsole console(screen);
  for (auto _ : state) {
    console.Write(art);
    benchmark::DoNotOptimize(screen.Cells().data());
  }
  // Counts art.size(), since the stream may exceed 1 << 20 bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * art.size()));
}
BENCHMARK(BM_ConsoleAnsiArt);

}  // namespace
