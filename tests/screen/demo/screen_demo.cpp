// A small program for the terminal check: draws a known screen (PC box characters, the 16
// colours, blink) on the terminal it runs in, reports on a FIFO that it has drawn, and ends
// when a key is pressed (or after 30 seconds), putting the terminal back.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <string>

#include "platform/screen/sysop_terminal.h"
#include "platform/signals.h"
#include "tamarack/platform/screen/ansi_console.h"
#include "tamarack/platform/screen/text_screen.h"
#include "tamarack/platform/system.h"

namespace {

constexpr const char* kAnsi[] = {"0", "4", "2", "6", "1", "5", "3", "7"};  // PC -> ANSI colour

std::string DemoBytes() {
  std::string s = "\x1B[1;33;44m\xC9";
  s += std::string(30, '\xCD');
  s += "\xBB\x1B[0m\r\n\x1B[1;33;44m\xBA\x1B[0m";
  for (int c = 0; c < 16; ++c) {
    s += std::string("\x1B[") + (c >= 8 ? "1" : "0") + ";3" + kAnsi[c & 7] +
         (c == 0 ? ";47m" : ";40m");
    s += static_cast<char>('A' + c);
    s += static_cast<char>('A' + c);
  }
  s += "\x1B[0m\r\n\x1B[5;37;41mBLINK\x1B[0m \xB0\xB1\xB2\xDB\r\n";
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tamarack::platform;
  signals::Install();
  RealSystem system(argc, argv);
  TextScreen screen;
  AnsiConsole console(screen);
  console.Write(DemoBytes());
  SysopTerminal terminal = OpenSysopTerminal(system, -1);
  terminal.view->Refresh(screen);
  if (argc > 1) {
    const int fifo = open(argv[1], O_WRONLY | O_CLOEXEC);
    if (fifo >= 0) {
      const std::string msg = "drawn " + std::to_string(getpid()) + "\n";
      ssize_t ignored = write(fifo, msg.data(), msg.size());
      (void)ignored;
      close(fifo);
    }
  }
  for (int waited = 0; waited < 300; ++waited) {
    pollfd p{terminal.keyboard->PollFd(), POLLIN, 0};
    poll(&p, p.fd >= 0 ? 1 : 0, 100);
    if (!terminal.keyboard->ReadKey().empty()) break;
  }
  terminal.view->Restore();
  return 0;
}
