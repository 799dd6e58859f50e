// Placeholder console driver: every byte is drawn as a character in the driver's attribute.
// The full ANSI driver replaces this.
#include "platform/screen/ansi_console.h"

namespace tamarack::platform {

void AnsiConsole::Write(std::string_view bytes) {
  for (char c : bytes) {
    auto ch = static_cast<std::uint8_t>(c);
    if (ch == 13 || ch == 10 || ch == 8 || ch == 7) {
      screen_.Teletype(ch);
    } else {
      screen_.WriteCharAttr(ch, attr_);
      screen_.Teletype(ch);
    }
  }
}

}  // namespace tamarack::platform
