// A door on fakes with a remote ANSI colour caller on an open line, the record as start-up
// leaves it (the same caller as the input tests' and the benchmarks').
#pragma once

#include "tests/support/fake_door.h"

namespace tamarack::testing {

struct RemoteCaller : FakeDoor {
  RemoteCaller() {
    SetRemoteCallerRecord(door.record);
    line.Open(platform::LineSettings{});
    line.calls.clear();
  }
};

}  // namespace tamarack::testing
