// A door author's program built outside the kit's tree: a door run on the platform's test
// doubles greets the caller and the local screen.
#include <cstdio>
#include <string>

#include "tamarack/base/run_door.h"
#include "tamarack/display/output.h"
#include "tamarack/platform/fake/fake_clock.h"
#include "tamarack/platform/fake/fake_system.h"
#include "tamarack/platform/fake/recording_line.h"
#include "tamarack/platform/fake/scripted_keyboard.h"

int main() {
  namespace tp = tamarack::platform;
  tp::FakeClock clock;
  tp::TextScreen screen;
  tp::AnsiConsole console{screen};
  tp::NoView view;
  tp::ScriptedKeyboard keyboard{clock};
  tp::RecordingLine line{clock};
  tp::FakeSystem system;
  line.Open({});
  tamarack::Door door{tamarack::Services{clock, screen, console, view, keyboard, line, system}};
  const int code = tamarack::RunDoor(door, [](tamarack::Door& d) {
    d.record.localDisplay = -1;  // the sysop's screen on, as DoorStart leaves it
    d.record.ansiCapable = -1;
    tamarack::PrintAt(d, "Hello", 14, 0, 0, 0, 1, 1, 0, 0, 0);
  });

  std::string row;
  for (int col = 1; col <= 5; ++col) row += static_cast<char>(screen.At(1, col).ch);
  if (code != 0 || row != "Hello" || line.sent.find("Hello") == std::string::npos) {
    std::printf("consumer: exit code %d, row 1 \"%s\", %zu bytes sent\n", code, row.c_str(),
                line.sent.size());
    return 1;
  }
  std::printf("consumer: Hello\n");
  return 0;
}
