// tamarack-dropfile: the checker on the real clock and system, with an in-memory screen and
// no keyboard or line, so it runs without a terminal.
#include <iostream>

#include "platform/keyboard.h"
#include "platform/real_clock.h"
#include "platform/screen/ansi_console.h"
#include "platform/screen/screen_view.h"
#include "platform/screen/text_screen.h"
#include "platform/serial/serial_line.h"
#include "platform/system.h"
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
