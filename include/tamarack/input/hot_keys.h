// Hot keys: one key from a given set, waited for with the door's watches running.
#pragma once

#include <string>
#include <string_view>

#include "tamarack/base/door.h"
#include "tamarack/platform/screen/pc_keys.h"

namespace tamarack {

// GetHotKey's settings by name: GetHotKey(door, "YNQ", {.prompt = "Play again? "}).
struct HotKeyOptions {
  // Printed first, at the tracked place, in fg on bg.
  std::string prompt = "";
  // Letters are taken in either case and returned in upper case; false: exactly as listed.
  bool upperCase = true;
  // The key taken is shown (in fg on bg) and the line ended; Enter and Esc show nothing.
  bool echo = true;
  // Seconds to wait at most, 0 = no limit of its own (the door's limits always hold).
  Long timeoutSeconds = 0;
  // The cursor keys, Home, End, PgUp, PgDn, Ins, Del, Shift-Tab and F1-F10 end the wait too.
  bool namedKeys = false;
  int fg = 15;
  int bg = 0;
};

// How GetHotKey's wait ended, and with which key.
struct HotKey {
  enum class End { kKey, kNamedKey, kTimeout, kHangUp };
  End end = End::kKey;
  // kKey: the key, one of those listed (upper-cased when the options say); Enter is '\r' and
  // Esc '\x1b' when listed.
  char key = 0;
  // kNamedKey: the PC key code, as keys::kUp or keys::kF1.
  int namedKey = 0;
};

// Waits for one of `keys` (an empty list takes any printable key, Enter or Esc) from the
// caller or the sysop's keyboard and returns it; every other key is ignored. A lost carrier,
// an idle keyboard or used-up time end the door from inside the wait (kHangUp when the door
// goes on after a lost carrier); the option's own timeout gives kTimeout. Works alike for
// ANSI and plain-text callers, and on the local screen.
HotKey GetHotKey(Door& door, std::string_view keys, const HotKeyOptions& options = {});

}  // namespace tamarack
