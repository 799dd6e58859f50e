// The cost of drawing one full-screen change on a terminal: the curses view redraws every
// cell of an 80 x 25 screen onto a pseudo-terminal whose other side is read by a thread.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "platform/screen/terminal_view.h"
#include "tamarack/platform/screen/text_screen.h"

namespace {

using tamarack::platform::Cell;
using tamarack::platform::TextScreen;

// Two screens that differ in every cell: characters and colours.
void Fill(TextScreen& s, int seed) {
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const int v = r * 80 + c + seed;
      s.Put(r, c,
            Cell{static_cast<std::uint8_t>(0xB0 + v % 40), static_cast<std::uint8_t>(v % 128 + 1)});
    }
  }
}

void DrawFullChange(benchmark::State& state, bool utf8) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  ioctl(master, TIOCSWINSZ, &ws);
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    char buf[65536];
    while (!stop.load()) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 50) > 0 && read(master, buf, sizeof buf) <= 0) break;
    }
  });
  {
    std::string error;
    auto fd =
        std::make_shared<tamarack::platform::TerminalFd>(open(ptsname(master), O_RDWR | O_NOCTTY));
    auto view = tamarack::platform::TerminalView::Open(fd, {"xterm-256color", utf8}, error);
    if (!view) {
      state.SkipWithError(error.c_str());
    } else {
      TextScreen a, b;
      Fill(a, 0);
      Fill(b, 1);
      bool flip = false;
      for (auto _ : state) {
        view->Refresh(flip ? a : b);
        flip = !flip;
      }
      view->Restore();
    }
  }
  stop.store(true);
  reader.join();
  close(master);
}

void BM_DrawFullScreenChangeAscii(benchmark::State& state) {
  DrawFullChange(state, false);
}
BENCHMARK(BM_DrawFullScreenChangeAscii);

void BM_DrawFullScreenChangeUtf8(benchmark::State& state) {
  // Wide characters need a UTF-8 character type in the process.
  if (setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
    state.SkipWithError("no C.UTF-8 locale");
    return;
  }
  DrawFullChange(state, true);
}
BENCHMARK(BM_DrawFullScreenChangeUtf8);

void BM_ChangedRunsFullScreen(benchmark::State& state) {
  TextScreen a, b;
  Fill(a, 0);
  Fill(b, 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(tamarack::platform::ChangedRuns(a.Cells(), b.Cells(), 25, 80));
  }
}
BENCHMARK(BM_ChangedRunsFullScreen);

}  // namespace
