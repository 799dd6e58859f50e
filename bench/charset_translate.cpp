// The caller's UTF-8 translation on 1 MiB of a screen's bytes: the line on /dev/null as it is,
// under cp437 and under utf-8, sent in one piece and line by line as ShowFile sends them;
// "ratio" is the time under utf-8 over the time of the line as it is. Also the translation
// alone, and ShowFile itself with the caller's line under utf-8 and as it is.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial/charset_line.h"
#include "platform/serial/stream_line.h"
#include "tamarack/base/door.h"
#include "tamarack/input/show_file.h"
#include "tamarack/platform/fake/fake_clock.h"
#include "tamarack/platform/fake/fake_system.h"
#include "tamarack/platform/fake/recording_line.h"
#include "tamarack/platform/fake/scripted_keyboard.h"
#include "tests/support/fake_services.h"

namespace {

using namespace tamarack::platform;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kScreenBytes = 1 << 20;

// The sample installation's persuasion screen (ANSI colours, box and block characters, text),
// again and again up to 1 MiB, in lines that end in CR LF.
std::vector<std::string> ScreenLines() {
  const auto path =
      std::filesystem::path(__FILE__).parent_path().parent_path() / "dist" / "mari!.scr";
  std::ifstream in(path, std::ios::binary);
  const std::string screen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> rows;
  for (std::size_t at = 0; at < screen.size();) {
    const std::size_t end = std::min(screen.find("\r\n", at), screen.size() - 2) + 2;
    rows.push_back(screen.substr(at, end - at));
    at = end;
  }
  std::vector<std::string> lines;
  std::size_t size = 0;
  for (std::size_t i = 0; !rows.empty() && size < kScreenBytes; ++i) {
    std::string line = rows[i % rows.size()];
    if (size + line.size() > kScreenBytes) line.resize(kScreenBytes - size);
    size += line.size();
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l;
  return all;
}

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The three lines on /dev/null: as it is, and through the decorator under cp437 and utf-8.
struct Lines {
  Lines() {
    for (int i = 0; i < 3; ++i) {
      nulls[i] = open("/dev/null", O_WRONLY | O_CLOEXEC);
      auto raw = std::make_unique<RawLine>(system, nulls[i], nulls[i], "/dev/null");
      if (i == 0) {
        lines[i] = std::move(raw);
      } else {
        lines[i] = std::make_unique<CharsetLine>(system, std::move(raw),
                                                 i == 1 ? Charset::kCp437 : Charset::kUtf8);
      }
      lines[i]->Open({});
    }
  }
  ~Lines() {
    for (int i = 0; i < 3; ++i) {
      lines[i].reset();
      close(nulls[i]);
    }
  }
  FakeSystem system;
  int nulls[3] = {-1, -1, -1};
  std::unique_ptr<SerialLine> lines[3];
};

// Each pass sends the screen over the three lines in turn; `perLine` sends it a line at a
// time, as ShowFile sends an ordinary file, otherwise in one piece, as it sends one that
// places its own text.
void RunScreen(benchmark::State& state, bool perLine) {
  const std::vector<std::string> screen = ScreenLines();
  const std::string whole = Joined(screen);
  Lines l;
  Clock::duration took[3] = {};
  for (auto _ : state) {
    for (int i = 0; i < 3; ++i) {
      const auto t0 = Clock::now();
      if (perLine) {
        for (const std::string& line : screen) l.lines[i]->Transmit(line);
      } else {
        l.lines[i]->Transmit(whole);
      }
      took[i] += Clock::now() - t0;
    }
  }
  const double mb =
      static_cast<double>(kScreenBytes) * static_cast<double>(state.iterations()) / 1e6;
  state.counters["plain_MBps"] = mb / Seconds(took[0]);
  state.counters["cp437_MBps"] = mb / Seconds(took[1]);
  state.counters["utf8_MBps"] = mb / Seconds(took[2]);
  state.counters["cp437_ratio"] = Seconds(took[1]) / Seconds(took[0]);
  state.counters["ratio"] = Seconds(took[2]) / Seconds(took[0]);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 3 * kScreenBytes);
}

void BM_ScreenInOnePiece(benchmark::State& state) {
  RunScreen(state, false);
}
BENCHMARK(BM_ScreenInOnePiece)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScreenLineByLine(benchmark::State& state) {
  RunScreen(state, true);
}
BENCHMARK(BM_ScreenLineByLine)->Unit(benchmark::kMillisecond)->UseRealTime();

// The translation alone, into a buffer made once.
void BM_TranslationAlone(benchmark::State& state) {
  const std::string whole = Joined(ScreenLines());
  const auto out = std::make_unique_for_overwrite<char[]>(whole.size() * kUtf8Growth);
  for (auto _ : state) {
    benchmark::DoNotOptimize(PcToUtf8(whole, out.get()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kScreenBytes);
}
BENCHMARK(BM_TranslationAlone)->Unit(benchmark::kMicrosecond);

// A remote ANSI caller on fakes as start-up leaves the record, the caller's line a recording
// one, as it is or under utf-8.
struct KitDoor {
  KitDoor(const fs::path& dir, bool utf8) {
    auto recording = std::make_unique<RecordingLine>(clock);
    if (utf8) {
      line = std::make_unique<CharsetLine>(system, std::move(recording), Charset::kUtf8);
    } else {
      line = std::move(recording);
    }
    door = std::make_unique<tamarack::Door>(
        tamarack::Services{clock, screen, console, view, keyboard, *line, system});
    tamarack::testing::SetRemoteCallerRecord(door->record);
    system.workDir = dir;
    screen.SetScrollArea(1, 23);
    line->Open({});
  }
  FakeClock clock;
  TextScreen screen;
  AnsiConsole console{screen};
  NoView view;
  ScriptedKeyboard keyboard{clock};
  FakeSystem system;
  std::unique_ptr<SerialLine> line;
  std::unique_ptr<tamarack::Door> door;
};

// ShowFile on the 1 MiB screen as a file that places its own text (sent in one piece), the
// caller's line as it is and under utf-8 in turn: all the door does to send a screen file.
void BM_ShowFileUnderUtf8(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("bench-charset." + std::to_string(getpid()));
  fs::create_directories(dir);
  {
    std::ofstream file(dir / "ART.ANS", std::ios::binary);
    file << "\x1B[s" << Joined(ScreenLines());
  }
  Clock::duration took[2] = {};
  for (auto _ : state) {
    for (int utf8 = 0; utf8 < 2; ++utf8) {
      KitDoor d(dir, utf8 == 1);
      const auto t0 = Clock::now();
      tamarack::ShowFile(*d.door, "ART.ANS", {.mode = tamarack::ShowFileOptions::Mode::kHomeFirst});
      took[utf8] += Clock::now() - t0;
    }
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  state.counters["ratio"] = Seconds(took[1]) / Seconds(took[0]);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * kScreenBytes);
}
BENCHMARK(BM_ShowFileUnderUtf8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
