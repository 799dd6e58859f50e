// The PC keys by name, as key codes: a plain key is its character, an extended key (function,
// cursor, Ctrl and Alt keys) its scan code x 256, as the keyboard gives it as NUL then the scan
// code. The key decoder, the kit's sysop controls and the tests all spell keys from here.
#pragma once

#include <string>

namespace tamarack::platform::keys {

// Plain keys the kit treats specially.
inline constexpr int kBackspace = 0x08;
inline constexpr int kEnter = 0x0D;
inline constexpr int kEsc = 0x1B;

// Ctrl-@: NUL as a character, so the PC gives it as an extended key.
inline constexpr int kCtrlAt = 0x0300;

// Shift-Tab: the field before, in a form.
inline constexpr int kShiftTab = 0x0F00;

inline constexpr int kF1 = 0x3B00;
inline constexpr int kF2 = 0x3C00;
inline constexpr int kF3 = 0x3D00;
inline constexpr int kF4 = 0x3E00;
inline constexpr int kF5 = 0x3F00;
inline constexpr int kF6 = 0x4000;
inline constexpr int kF7 = 0x4100;
inline constexpr int kF8 = 0x4200;
inline constexpr int kF9 = 0x4300;
inline constexpr int kF10 = 0x4400;

inline constexpr int kHome = 0x4700;
inline constexpr int kUp = 0x4800;
inline constexpr int kPgUp = 0x4900;
inline constexpr int kLeft = 0x4B00;
inline constexpr int kRight = 0x4D00;
inline constexpr int kEnd = 0x4F00;
inline constexpr int kDown = 0x5000;
inline constexpr int kPgDn = 0x5100;
inline constexpr int kIns = 0x5200;
inline constexpr int kDel = 0x5300;

inline constexpr int kCtrlLeft = 0x7300;
inline constexpr int kCtrlRight = 0x7400;
inline constexpr int kCtrlEnd = 0x7500;
inline constexpr int kCtrlPgDn = 0x7600;
inline constexpr int kCtrlHome = 0x7700;
inline constexpr int kCtrlPgUp = 0x8400;

// Alt with a letter: the scan code of the letter's key, row by row of the keyboard.
inline constexpr int kAltQ = 0x1000;
inline constexpr int kAltW = 0x1100;
inline constexpr int kAltE = 0x1200;
inline constexpr int kAltR = 0x1300;
inline constexpr int kAltT = 0x1400;
inline constexpr int kAltY = 0x1500;
inline constexpr int kAltU = 0x1600;
inline constexpr int kAltI = 0x1700;
inline constexpr int kAltO = 0x1800;
inline constexpr int kAltP = 0x1900;
inline constexpr int kAltA = 0x1E00;
inline constexpr int kAltS = 0x1F00;
inline constexpr int kAltD = 0x2000;
inline constexpr int kAltF = 0x2100;
inline constexpr int kAltG = 0x2200;
inline constexpr int kAltH = 0x2300;
inline constexpr int kAltJ = 0x2400;
inline constexpr int kAltK = 0x2500;
inline constexpr int kAltL = 0x2600;
inline constexpr int kAltZ = 0x2C00;
inline constexpr int kAltX = 0x2D00;
inline constexpr int kAltC = 0x2E00;
inline constexpr int kAltV = 0x2F00;
inline constexpr int kAltB = 0x3000;
inline constexpr int kAltN = 0x3100;
inline constexpr int kAltM = 0x3200;

// Alt with a digit of the top row: codes of their own, 1 to 9 then 0.
inline constexpr int kAlt1 = 0x7800;
inline constexpr int kAlt2 = 0x7900;
inline constexpr int kAlt3 = 0x7A00;
inline constexpr int kAlt4 = 0x7B00;
inline constexpr int kAlt5 = 0x7C00;
inline constexpr int kAlt6 = 0x7D00;
inline constexpr int kAlt7 = 0x7E00;
inline constexpr int kAlt8 = 0x7F00;
inline constexpr int kAlt9 = 0x8000;
inline constexpr int kAlt0 = 0x8100;

// The bytes the keyboard gives for `code`: the character, or NUL and the scan code.
inline std::string KeyText(int code) {
  if (code < 0x100) return std::string(1, static_cast<char>(code));
  return std::string{'\0', static_cast<char>(code >> 8)};
}

}  // namespace tamarack::platform::keys
