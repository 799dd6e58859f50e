// The platform fakes of one door, wired into a Door: fake clock, scripted keyboard, recording
// line, in-memory screen and console, no view, fake system. Header-only, so benchmarks and
// fuzz targets use it as the tests do.
#pragma once

#include "kit/base/door.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_system.h"
#include "platform/fake/recording_line.h"
#include "platform/fake/scripted_keyboard.h"

namespace tamarack::testing {

struct FakeServices {
  platform::FakeClock clock;
  platform::TextScreen screen;
  platform::AnsiConsole console{screen};
  platform::NoView view;
  platform::ScriptedKeyboard keyboard{clock};
  platform::RecordingLine line{clock};
  platform::FakeSystem system;
  Door door{Services{clock, screen, console, view, keyboard, line, system}};
};

}  // namespace tamarack::testing
