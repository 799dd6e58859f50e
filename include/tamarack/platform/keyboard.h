// The sysop's local keyboard seam.
#pragma once

#include <string>

#include "tamarack/platform/waitable.h"

namespace tamarack::platform {

class Keyboard : public Waitable {
 public:
  // Next key without waiting: "" when none, one character for a plain key, or NUL followed by
  // the PC scan code for function, cursor and Alt keys.
  virtual std::string ReadKey() = 0;
};

// No keyboard at all (no local terminal).
class NoKeyboard final : public Keyboard {
 public:
  std::string ReadKey() override { return {}; }
  bool InputReady() override { return false; }
};

}  // namespace tamarack::platform
