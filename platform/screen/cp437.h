// The PC character set (code page 437) as the sysop's terminal and the snapshots show it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tamarack::platform {

// The Unicode character a PC shows for a code (1-31 and 127 as their PC glyphs, 0 a blank).
char32_t Cp437ToUnicode(std::uint8_t code);
// A printable ASCII stand-in for terminals without Unicode.
char Cp437ToAscii(std::uint8_t code);
// The PC code of a typed Unicode character: printable ASCII or one of the codes 128-255.
std::optional<std::uint8_t> UnicodeToCp437(char32_t u);
void AppendUtf8(std::string& out, char32_t u);
// The UTF-8 bytes of the glyph a PC shows for a code, as Cp437ToUnicode gives it (1 to 3 bytes).
std::string_view Cp437ToUtf8(std::uint8_t code);

}  // namespace tamarack::platform
