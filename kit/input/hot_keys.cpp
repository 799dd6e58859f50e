// Hot keys: one key of a set.
#include "tamarack/input/hot_keys.h"

#include "kit/input/key_source.h"
#include "tamarack/base/locations.h"
#include "tamarack/display/error_report.h"
#include "tamarack/display/output.h"

namespace tamarack {
namespace {

// Waits for one acceptable key and reports how the wait ended: a key, a named key, a timeout or a
// hang-up. GetHotKey prints the optional prompt, then pulls keys from one KeySource until Match
// returns something other than 0; refused keys are dropped without an echo.
char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// The listed key `c` stands for, or 0.
char Match(std::string_view keys, char c, bool upperCase) {
  if (keys.empty()) {
    // With no list, control characters other than Enter and Esc are refused, so Tab and Backspace
    // do not end the wait. The unsigned cast keeps characters above 127 from comparing as negative
    // and being refused too.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 && c != '\r' && c != '\x1b') return 0;
    return upperCase ? Upper(c) : c;
  }
  for (char k : keys) {
    if (k == c) return upperCase ? Upper(c) : c;
    if (upperCase && Upper(k) == Upper(c)) return Upper(c);
  }
  return 0;
}

}  // namespace

HotKey GetHotKey(Door& door, std::string_view keys, const HotKeyOptions& o) {
  return KitRoutine(door, Module::kCore, loc::kGetKey, [&](LocationScope&) {
    if (!o.prompt.empty()) PrintAt(door, o.prompt, {.fg = o.fg, .bg = o.bg});
    // Built once, after the prompt: the timeout counts from here, so keys skipped in the loop do
    // not extend it.
    input::KeySource source(door, o.timeoutSeconds);
    for (;;) {
      const input::InputKey k = source.Next();
      switch (k.kind) {
        case input::InputKey::Kind::kTimeout:
          return HotKey{.end = HotKey::End::kTimeout};
        case input::InputKey::Kind::kHangUp:
          return HotKey{.end = HotKey::End::kHangUp};
        case input::InputKey::Kind::kNamed:
          if (o.namedKeys) return HotKey{.end = HotKey::End::kNamedKey, .namedKey = k.code};
          continue;
        case input::InputKey::Kind::kChar:
          break;
      }
      const char key = Match(keys, static_cast<char>(k.code), o.upperCase);
      if (key == 0) continue;
      if (o.echo) {
        door.record.literalOutput = 1;
        PrintAt(door, key == '\r' || key == '\x1b' ? std::string_view() : std::string_view(&key, 1),
                {.fg = o.fg, .bg = o.bg, .newline = true});
      }
      return HotKey{.end = HotKey::End::kKey, .key = key};
    }
  });
}

}  // namespace tamarack
