// A door author's program built outside the kit's tree: a door run on the platform's test
// doubles greets on the local screen, and the telnet layer (over libtelnet) escapes a byte.
#include <cstdio>
#include <string>

#include "kit/base/run_door.h"
#include "kit/display/output.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_system.h"
#include "platform/fake/recording_line.h"
#include "platform/fake/scripted_keyboard.h"
#include "platform/serial/telnet_core.h"

int main() {
  namespace tp = tamarack::platform;
  tp::FakeClock clock;
  tp::TextScreen screen;
  tp::AnsiConsole console{screen};
  tp::NoView view;
  tp::ScriptedKeyboard keyboard{clock};
  tp::RecordingLine line{clock};
  tp::FakeSystem system;
  tamarack::Door door{tamarack::Services{clock, screen, console, view, keyboard, line, system}};
  const int code = tamarack::RunDoor(door, [](tamarack::Door& d) {
    d.record.localDisplay = -1;  // the sysop's screen on, as DoorStart leaves it
    tamarack::PrintAt(d, "Hello", 14, 0, 0, 0, 1, 1, 0, 0, 0);
  });

  std::string row;
  for (int col = 1; col <= 5; ++col) row += static_cast<char>(screen.At(1, col).ch);
  tp::TelnetCore telnet;
  std::string wire;
  telnet.Send("\xFF", wire);

  if (code != 0 || row != "Hello" || wire != "\xFF\xFF") {
    std::printf("consumer: exit code %d, row 1 \"%s\", %zu wire bytes\n", code, row.c_str(),
                wire.size());
    return 1;
  }
  std::printf("consumer: Hello\n");
  return 0;
}
