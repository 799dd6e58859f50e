// The input engine echoing a caller's long word with no blank past column 80 (a chat flood):
// the cost per character must not grow with the word.
#include <benchmark/benchmark.h>

#include <string>

#include "tamarack/base/run_door.h"
#include "tamarack/input/get_key.h"
#include "tests/support/fake_services.h"

namespace {

using namespace tamarack;

void BM_LongWordEcho(benchmark::State& state) {
  const std::string word(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    state.PauseTiming();
    testing::FakeServices f;
    CallRecord& r = f.door.record;
    testing::SetRemoteCallerRecord(r);  // the call begun at the fake clock's noon
    r.cursorRow = 3;
    f.line.Open({});
    f.line.Receive(word + "\r");
    state.ResumeTiming();
    const int code = RunDoor(f.door, [](Door& d) { GetKey(d, {.fg = 10}); });
    if (code != 0 || f.door.record.lastInput != word) {
      state.SkipWithError("the input ended early");
      break;
    }
    benchmark::DoNotOptimize(r.lastInput);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LongWordEcho)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity();

}  // namespace
