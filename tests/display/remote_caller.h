// A door on fakes with a remote ANSI colour caller on an open line.
#pragma once

#include "tests/support/fake_door.h"

namespace tamarack::testing {

struct RemoteCaller : FakeDoor {
  RemoteCaller() {
    line.Open(platform::LineSettings{});
    line.calls.clear();
    door.record.ansiCapable = -1;
    door.record.ansiOn = -1;
  }
};

}  // namespace tamarack::testing
