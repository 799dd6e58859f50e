// A remote ANSI caller on fakes, set up as start-up leaves the call record: plenty of time
// left, the local display on, the line open, nothing written back at the end.
#pragma once

#include <string>
#include <string_view>

#include "kit/base/door.h"
#include "tests/support/fake_door.h"

namespace tamarack::testing {

struct Caller : FakeDoor {
  Caller() {
    CallRecord& r = door.record;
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
    r.dropFileType = 5;  // CHAIN.TXT: nothing is written back
    r.doorName = "Marigold!";
    r.bbsName = "Board";
    r.cursorRow = 1;
    r.cursorCol = 1;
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
