// tamarack-dropfile: the checker on the real clock and system, with an in-memory screen and
// no keyboard or line, so it runs without a terminal.
#include <iostream>

#include "tamarack/platform/keyboard.h"
#include "tamarack/platform/real_clock.h"
#include "tamarack/platform/screen/ansi_console.h"
#include "tamarack/platform/screen/screen_view.h"
#include "tamarack/platform/screen/text_screen.h"
#include "tamarack/platform/serial/serial_line.h"
#include "tamarack/platform/system.h"
#include "tools/tamarack-dropfile/checker.h"

int main(int argc, char** argv) {
  using namespace tamarack;
  platform::RealClock realClock;
  checker::FrozenClock clock(realClock);
  platform::TextScreen screen;
  platform::AnsiConsole console{screen};
  platform::NoView view;
  platform::NoKeyboard keyboard;
  platform::NoLine line;
  platform::RealSystem system(argc, argv);
  Door door(Services{clock, screen, console, view, keyboard, line, system});
  const std::vector<std::string> args(argv + 1, argv + argc);
  return checker::RunChecker(door, args, std::cout, std::cerr);
}
