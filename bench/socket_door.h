// A door on the real clock whose caller is the far end of a socket: the remote caller of the
// tests' fakes (tests/support/fake_services.h), with the line watched as start-up leaves it.
#pragma once

#include "platform/serial/stream_line.h"
#include "tamarack/base/door.h"
#include "tamarack/core/carrier_watch.h"
#include "tamarack/core/door_start.h"
#include "tamarack/platform/fake/fake_system.h"
#include "tamarack/platform/real_clock.h"
#include "tests/support/fake_services.h"

namespace tamarack::bench {

struct SocketDoor {
  explicit SocketDoor(int fd) : line(system, fd, fd, "bench") {
    CallRecord& r = door.record;
    testing::SetRemoteCallerRecord(r);
    SetFieldsEveryRunSets(door);
    r.callStartMinute = r.doorStartMinute;
    line.Open({});
    line.Event().Install([this] { CarrierCheck(door); });
    line.Event().Enable();
  }
  platform::RealClock clock;
  platform::TextScreen screen;
  platform::AnsiConsole console{screen};
  platform::NoView view;
  platform::NoKeyboard keyboard;
  platform::FakeSystem system;
  platform::RawLine line;
  Door door{Services{clock, screen, console, view, keyboard, line, system}};
};

}  // namespace tamarack::bench
