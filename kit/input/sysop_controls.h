// The sysop's hot keys: time and security level, the toggles that go back to the BBS, the help
// line, the local display, the exit key, the shell and the chat. The input engine hands every
// local key here on every pass of its loop.
#pragma once

#include <string>

#include "kit/base/door.h"

namespace tamarack {

// Key codes of the local keyboard (NUL + scan code gives scan code x 256).
namespace keys {
inline constexpr int kEsc = 27;
inline constexpr int kAltX = 0x2D00;
inline constexpr int kAltN = 0x3100;
inline constexpr int kF3 = 0x3D00;
inline constexpr int kF4 = 0x3E00;
inline constexpr int kF5 = 0x3F00;
inline constexpr int kF7 = 0x4100;
inline constexpr int kF8 = 0x4200;
inline constexpr int kF9 = 0x4300;
inline constexpr int kF10 = 0x4400;
inline constexpr int kHome = 0x4700;
inline constexpr int kUp = 0x4800;
inline constexpr int kPgUp = 0x4900;
inline constexpr int kLeft = 0x4B00;
inline constexpr int kRight = 0x4D00;
inline constexpr int kDown = 0x5000;
inline constexpr int kPgDn = 0x5100;
inline constexpr int kIns = 0x5200;
inline constexpr int kDel = 0x5300;
inline constexpr int kCtrlRight = 0x7400;
}  // namespace keys

// What the input engine does after a sysop key.
struct SysopKeyOutcome {
  enum class Effect { kNone, kEndChat, kEndInput };
  Effect effect = Effect::kNone;
  std::string word;  // kEndInput: the cursor-key word the input ends with
};

// Acts on one local key code; keys that mean nothing are ignored. F8 ends the door.
SysopKeyOutcome SysopKey(Door& door, int keyCode);

// F9: the local display off (screen cleared) or on again (bottom rows and status bar drawn).
void ToggleLocalDisplay(Door& door);
// F5: the command interpreter, with the caller told and both screens repainted afterwards.
void SysopShell(Door& door);
// F10: the chat, line by line from either side until the sysop's ESC; its minutes are given
// back to the caller.
void SysopChat(Door& door);

}  // namespace tamarack
