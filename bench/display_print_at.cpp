// PrintAt on texts with several colour regions, and the colour-code pass on long texts.
#include <benchmark/benchmark.h>

#include <string>

#include "tamarack/base/door.h"
#include "tamarack/display/output.h"
#include "tests/support/fake_services.h"

namespace {

using namespace tamarack;

struct BenchDoor : testing::FakeServices {
  BenchDoor() {
    door.record.ansiCapable = -1;
    door.record.ansiOn = -1;
  }
};

// Six regions with every prefix form, about one screen line of text.
const std::string kRegions =
    " Press <%}ENTER}> to @Continue@, ^*{Q{^uit or `Now` ~%*|please|~ *%@go@ ";

// Arg 0: caller only; arg 1: the local copy through the console device too.
void BM_PrintAtRegions(benchmark::State& state) {
  BenchDoor b;
  b.door.record.localDisplay = state.range(0) != 0 ? -1 : 0;
  for (auto _ : state) {
    PrintAt(b.door, kRegions, {.fg = 12, .row = 10, .col = 1, .centre = true});
    benchmark::DoNotOptimize(b.line.sent.data());
    b.line.sent.clear();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRegions.size()));
}
BENCHMARK(BM_PrintAtRegions)->Arg(0)->Arg(1);

// The colour-code pass grows linearly with the text, whatever the number of pairs.
void BM_ColourCodesLongText(benchmark::State& state) {
  std::string text;
  while (text.size() < static_cast<std::size_t>(state.range(0))) text += "@a@*^b^%{c{ ";
  for (auto _ : state) {
    ColouredText t = BuildColouredText(text, {.fg = 7});
    benchmark::DoNotOptimize(t.coloured.data());
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ColourCodesLongText)->RangeMultiplier(8)->Range(64, 32768)->Complexity();

}  // namespace
