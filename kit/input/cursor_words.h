// Cursor-key mode: the word an input ends with for each of the PC's cursor keys, the caller's
// (GetKey) and the sysop's (SysopKey) alike.
#pragma once

#include <string_view>

#include "tamarack/platform/screen/pc_keys.h"

namespace tamarack {

struct CursorWord {
  int code;  // the PC key (pc_keys.h); a caller's PC sends it as the letter of its scan code
  std::string_view word;
};
inline constexpr CursorWord kCursorWords[] = {
    {platform::keys::kUp, "UP"},
    {platform::keys::kDown, "DOWN"},
    {platform::keys::kLeft, "LEFT"},
    {platform::keys::kRight, "RIGHT"},
};

// The word PC key `code` ends an input with in cursor-key mode; empty for any other key.
constexpr std::string_view CursorWordOf(int code) {
  for (const CursorWord& w : kCursorWords) {
    if (w.code == code) return w.word;
  }
  return {};
}

}  // namespace tamarack
