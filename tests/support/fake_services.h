// The platform fakes of one door, wired into a Door: fake clock, scripted keyboard, recording
// line, in-memory screen and console, no view, fake system. Header-only, so benchmarks and
// fuzz targets use it as the tests do.
#pragma once

#include "tamarack/base/door.h"
#include "tamarack/platform/fake/fake_clock.h"
#include "tamarack/platform/fake/fake_system.h"
#include "tamarack/platform/fake/recording_line.h"
#include "tamarack/platform/fake/scripted_keyboard.h"

namespace tamarack::testing {

// The fakes alone, for a test that puts one of its own between them and the door.
struct FakeParts {
  platform::FakeClock clock;
  platform::TextScreen screen;
  platform::AnsiConsole console{screen};
  platform::NoView view;
  platform::ScriptedKeyboard keyboard{clock};
  platform::RecordingLine line{clock};
  platform::FakeSystem system;
};

struct FakeServices : FakeParts {
  Door door{Services{clock, screen, console, view, keyboard, line, system}};
};

// A remote ANSI caller's call record as start-up leaves it: on line, the local display on,
// an hour left, a keyboard timeout of 240 seconds, the call begun at noon, and a drop file
// that is never written back (CHAIN.TXT), so that the door's ending writes nothing.
inline void SetRemoteCallerRecord(CallRecord& r) {
  r.localMode = 0;
  r.localDisplay = -1;
  r.ansiCapable = -1;
  r.ansiOn = -1;
  r.exitOnCarrierLoss = 1;
  r.keyboardTimeoutSeconds = 240;
  r.minutesLeft = 60;
  r.minutesLeftNow = 60;
  r.doorStartMinute = 12 * 60;
  r.callStartMinute = 12 * 60;
  r.connectRate = "9600";
  r.dropFileType = 5;
  r.doorName = "Marigold!";
  r.bbsName = "Board";
  r.cursorRow = 1;
  r.cursorCol = 1;
}

}  // namespace tamarack::testing
