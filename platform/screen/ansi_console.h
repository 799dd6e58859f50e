// The console device "CONS:": bytes written to it go through an ANSI console driver that acts
// on the text screen the way DOS's ANSI driver does, with an attribute of its own.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/screen/text_screen.h"

namespace tamarack::platform {

class AnsiConsole {
 public:
  explicit AnsiConsole(TextScreen& screen) : screen_(screen) {}
  // Writes bytes at the screen's cursor; a sequence may be split across calls.
  void Write(std::string_view bytes);
  std::uint8_t Attribute() const { return attr_; }

 private:
  TextScreen& screen_;
  std::uint8_t attr_ = 7;
};

}  // namespace tamarack::platform
