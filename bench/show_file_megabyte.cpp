// ShowFile on a 1 MiB screen file: one that places its own text (sent in one piece, also with
// other read chunk sizes, and in PC line and block characters, and the same picture saved in
// UTF-8) and an ordinary one of 10,485 lines shown page by page, to a caller on fakes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kit/input/show_file_chunks.h"
#include "platform/screen/cp437.h"
#include "tamarack/input/show_file.h"
#include "tests/support/fake_services.h"

namespace {

namespace fs = std::filesystem;
using namespace tamarack;

constexpr int kLines = 10485;

// A remote ANSI caller as start-up leaves the record, in a directory of its own.
struct BenchDoor : testing::FakeServices {
  explicit BenchDoor(const fs::path& dir) {
    testing::SetRemoteCallerRecord(door.record);
    system.workDir = dir;
    clock.Set(1994, 3, 15, 12, 0, 0);
    screen.SetScrollArea(1, 23);
    line.Open({});
  }
};

// A directory holding both screens, removed at the end.
struct Screens {
  Screens() : dir(fs::temp_directory_path() / ("bench-show-file." + std::to_string(getpid()))) {
    fs::create_directories(dir);
    const std::string line = std::string(98, 'x') + "\r\n";
    std::ofstream art(dir / "ART.ANS", std::ios::binary), text(dir / "TEXT.TXT", std::ios::binary);
    art << "\x1B[s";
    for (int i = 0; i < kLines; ++i) {
      art << line;
      text << line;
    }
    // Half of each line in blocks and shades: PC bytes, and their glyphs in UTF-8.
    std::string pcLine = std::string(49, 'x'), utf8Line = pcLine;
    for (int i = 0; i < 49; ++i) {
      const auto code = static_cast<std::uint8_t>("\xDB\xB2\xB1\xB0"[i % 4]);
      pcLine += static_cast<char>(code);
      utf8Line += tamarack::platform::Cp437ToUtf8(code);
    }
    std::ofstream pc(dir / "PCART.ANS", std::ios::binary),
        utf8(dir / "UTF8ART.ANS", std::ios::binary);
    pc << "\x1B[s";
    utf8 << "\x1B[s";
    for (int i = 0; i < kLines; ++i) {
      pc << pcLine << "\r\n";
      utf8 << utf8Line << "\r\n";
    }
  }
  ~Screens() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
};

void BM_ShowFileMegabyteInOnePiece(benchmark::State& state) {
  Screens screens;
  for (auto _ : state) {
    BenchDoor b(screens.dir);
    ShowFile(b.door, "ART.ANS", {.mode = ShowFileOptions::Mode::kHomeFirst});
    benchmark::DoNotOptimize(b.line.sent.data());
  }
  state.SetBytesProcessed(state.iterations() * kLines * 100);
}
BENCHMARK(BM_ShowFileMegabyteInOnePiece)->Unit(benchmark::kMillisecond);

// The same, the file read in chunks of 4 KiB to 1 MiB (ShowFile reads 64 KiB).
void BM_ShowFileMegabyteInOnePieceByChunk(benchmark::State& state) {
  Screens screens;
  const auto chunk = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    BenchDoor b(screens.dir);
    ShowFileInChunks(b.door, "ART.ANS", {.mode = ShowFileOptions::Mode::kHomeFirst}, chunk);
    benchmark::DoNotOptimize(b.line.sent.data());
  }
  state.SetBytesProcessed(state.iterations() * kLines * 100);
}
BENCHMARK(BM_ShowFileMegabyteInOnePieceByChunk)
    ->RangeMultiplier(4)
    ->Range(4 << 10, 1 << 20)
    ->Unit(benchmark::kMillisecond);

// A megabyte of PC line and block characters, and the same picture saved in UTF-8 (shown as
// the same PC bytes); the bytes counted are the PC bytes.
void BM_ShowFileMegabyteArt(benchmark::State& state, const char* file) {
  Screens screens;
  for (auto _ : state) {
    BenchDoor b(screens.dir);
    ShowFile(b.door, file, {.mode = ShowFileOptions::Mode::kHomeFirst});
    benchmark::DoNotOptimize(b.line.sent.data());
  }
  state.SetBytesProcessed(state.iterations() * kLines * 100);
}
BENCHMARK_CAPTURE(BM_ShowFileMegabyteArt, Pc, "PCART.ANS")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShowFileMegabyteArt, Utf8, "UTF8ART.ANS")->Unit(benchmark::kMillisecond);

void BM_ShowFileMegabytePaged(benchmark::State& state) {
  Screens screens;
  for (auto _ : state) {
    BenchDoor b(screens.dir);
    for (int page = 0; page < kLines / 21; ++page) b.line.Receive("\r", 1);
    ShowFile(b.door, "TEXT.TXT", {.mode = ShowFileOptions::Mode::kHomeFirst});
    benchmark::DoNotOptimize(b.line.sent.data());
  }
  state.SetBytesProcessed(state.iterations() * kLines * 100);
}
BENCHMARK(BM_ShowFileMegabytePaged)->Unit(benchmark::kMillisecond);

}  // namespace
