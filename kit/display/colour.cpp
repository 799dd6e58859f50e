// Colour sequences and clearing.
#include "tamarack/display/colour.h"

#include <array>
#include <string_view>

#include "tamarack/base/failure.h"
#include "tamarack/display/error_report.h"
#include "tamarack/display/output.h"
#include "tamarack/display/status_bar.h"

namespace tamarack {
namespace {

// PC colour -> what follows ESC in the foreground part; 8-15 are the bold forms of 0-7.
constexpr std::array<std::string_view, 16> kForeground = {
    "[0;30;", "[0;34;", "[0;32;", "[0;36;", "[0;31;", "[0;35;", "[0;33;", "[0;37;",
    "[1;30;", "[1;34;", "[1;32;", "[1;36;", "[1;31;", "[1;35;", "[1;33;", "[1;37;",
};
constexpr std::string_view kForegroundOther = "[1;37;";

// PC background 0-7 -> background part; every other value is black.
constexpr std::array<std::string_view, 8> kBackground = {
    "40m", "44m", "42m", "46m", "41m", "45m", "43m", "47m",
};

constexpr std::string_view kClear = "\x1B[2J";
constexpr std::string_view kEraseToEnd = "\x1B[0K";

}  // namespace

ColourParts AnsiColourParts(int fg, int bg, int ansiOn) {
  if (ansiOn == 0) return {std::string(kEscape) + std::string(kForegroundOther), "40m"};
  const std::string_view fore = (fg >= 0 && fg <= 15) ? kForeground[fg] : kForegroundOther;
  const std::string_view back = (bg >= 0 && bg <= 7) ? kBackground[bg] : kBackground[0];
  return {std::string(kEscape) + std::string(fore), std::string(back)};
}

ColourParts AnsiColour(Door& door, int fg, int bg) {
  return KitRoutine(door, Module::kDisplay, loc::kAnsiColour, [&](LocationScope& scope) {
    scope.Pass(loc::kAnsiColourMode);
    const int ansiOn = door.record.ansiOn;
    scope.Pass(loc::kAnsiColourParts);
    ColourParts parts = AnsiColourParts(fg, bg, ansiOn);
    scope.Pass(loc::kAnsiColourDone);
    return parts;
  });
}

int ClearBackground(int bg) {
  if (bg > 31) return 0;
  if (bg >= 24) return bg - 24;
  if (bg >= 16) return bg - 16;
  if (bg >= 8) return bg - 8;
  return bg;
}

std::string ClearSequence(int bg, int ansiOn) {
  const ColourParts parts = AnsiColourParts(15, ClearBackground(bg), ansiOn);
  return parts.fore + parts.back + std::string(kClear);
}

std::string ClrEolSequence(int bg, int ansiOn) {
  const ColourParts parts = AnsiColourParts(15, bg, ansiOn);
  return parts.fore + parts.back + std::string(kEraseToEnd);
}

void ClearScreen(Door& door, int bg) {
  std::string clear;
  // The caller's part first, in a hold of its own: called alone, the clear goes out as soon as
  // it is made, not after the local screen's work (within a routine that holds the line it
  // still goes out with the rest).
  KitRoutine(door, Module::kDisplay, loc::kClearScreen, [&](LocationScope&) {
    CallRecord& r = door.record;
    r.cursorRow = 1;
    r.cursorCol = 1;
    clear = ClearSequence(bg, r.ansiOn);
    if (r.localMode == 0) door.io.line.Transmit(r.ansiCapable == -1 ? clear : std::string("\f"));
  });
  KitRoutine(door, Module::kDisplay, loc::kClearScreen, [&](LocationScope&) {
    // The local screen always gets the ANSI form, whatever the caller's terminal takes.
    {
      const LocalOutput local = door.Local();
      local.screen.SetCursor(1, 1);
      local.console.Write(clear + kLineEnd);
    }
    // Also with the display off: the time fields must be current from the first clear on.
    StatusBar(door);
  });
}

void ClrEol(Door& door, const ClrEolOptions& o) {
  KitRoutine(door, Module::kDisplay, loc::kClrEol, [&](LocationScope& scope) {
    const int row = o.row, col = o.col;
    if (row < 1 || row > 23 || col < 1 || col > 80) return;
    CallRecord& r = door.record;
    scope.Pass(loc::kClrEolSequence);
    const std::string erase = ClrEolSequence(o.bg, r.ansiOn);
    scope.Pass(loc::kClrEolLocal);
    {
      scope.Pass(loc::kClrEolLocalCursor);
      const LocalOutput local = door.Local();
      local.screen.SetCursor(row, col);
      scope.Pass(loc::kClrEolLocalErase);
      local.console.Write(erase + kLineEnd);
    }
    scope.Pass(loc::kClrEolCaller);
    if (r.localMode == 0) {
      scope.Pass(loc::kClrEolCallerPlace);
      PrintAt(door, "", {.fg = 0, .row = row, .col = col});
      scope.Pass(loc::kClrEolCallerErase);
      door.io.line.Transmit(erase);
    }
    // Back to the tracked position on both screens (in local mode the one from before).
    scope.Pass(loc::kClrEolBack);
    PrintAt(door, "", {.fg = 0, .row = r.cursorRow, .col = r.cursorCol});
    scope.Pass(loc::kClrEolBackCursor);
    door.io.screen.SetCursor(r.cursorRow, r.cursorCol);
  });
}

void ClrEol(Door& door, int row, int col, int bg) {
  ClrEol(door, {.row = row, .col = col, .bg = bg});
}

}  // namespace tamarack
