// The sysop's hot keys: time and security level, the toggles that go back to the BBS, the help
// line, the local display, the exit key, the shell and the chat. The input engine hands every
// local key here on every pass of its loop.
#pragma once

#include <string>

#include "tamarack/base/door.h"
#include "tamarack/platform/screen/pc_keys.h"

namespace tamarack {

// Key codes of the local keyboard (NUL + scan code gives scan code x 256).
namespace keys = platform::keys;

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
