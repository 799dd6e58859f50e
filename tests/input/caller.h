// A remote ANSI caller on fakes, set up as start-up leaves the call record: plenty of time
// left, the local display on, the line open, nothing written back at the end.
#pragma once

#include <string>
#include <string_view>

#include "tamarack/base/door.h"
#include "tests/support/fake_door.h"

namespace tamarack::testing {

struct Caller : FakeDoor {
  Caller() {
    SetRemoteCallerRecord(door.record);
    screen.SetScrollArea(1, 23);  // as the status bar leaves it
    line.Open({});
    line.calls.clear();
  }
  // A local key as the keyboard sends it: NUL + scan code for an extended key code.
  static std::string Extended(int code) { return std::string(1, '\0') + char(code >> 8); }
  // How often `needle` occurs in `haystack`.
  static int Count(std::string_view haystack, std::string_view needle) {
    int n = 0;
    for (auto at = haystack.find(needle); at != std::string_view::npos;
         at = haystack.find(needle, at + 1)) {
      ++n;
    }
    return n;
  }
};

}  // namespace tamarack::testing
