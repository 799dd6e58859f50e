// The sysop's hot keys.
#include "tamarack/input/sysop_controls.h"

#include <array>
#include <cstdint>
#include <vector>

#include "kit/input/cursor_words.h"
#include "tamarack/base/drop_file_type.h"
#include "tamarack/base/timekeeping.h"
#include "tamarack/base/values.h"
#include "tamarack/core/door_exit.h"
#include "tamarack/core/door_start.h"
#include "tamarack/display/colour.h"
#include "tamarack/display/output.h"
#include "tamarack/display/screen_restore.h"
#include "tamarack/display/screen_save.h"
#include "tamarack/display/status_bar.h"
#include "tamarack/input/get_key.h"
#include "tamarack/input/prompts.h"

namespace tamarack {
namespace {

using Effect = SysopKeyOutcome::Effect;

// -1 becomes 0, anything else -1.
void Toggle(Int& flag) {
  flag = static_cast<Int>(flag == -1 ? 0 : -1);
}

// The adjustments stop at their fields' limits: a sysop who keeps giving time never wraps it
// round into none.
void AdjustTime(Door& door, int minutes) {
  door.record.timeAdjust = RoundToInt(static_cast<double>(door.record.timeAdjust) + minutes);
  StatusBar(door);
}

void AdjustLevel(Door& door, int step) {
  door.record.securityLevel = RoundToLong(static_cast<double>(door.record.securityLevel) + step);
  StatusBar(door);
}

// A toggle that goes back to the BBS: the help line shows its new value.
void ToggleAndShowHelp(Door& door, Int& flag) {
  Toggle(flag);
  door.record.helpLineShown = 0;
  HelpBar(door);
}

// Alt-X and Alt-N set the PCBoard sysop flag; other drop files have none.
void ToggleSysopFlag(Door& door, char letter) {
  CallRecord& r = door.record;
  if (!IsPcboardFormat(r.dropFileType)) return;
  const bool set = r.sysopFlag.size() == 1 && r.sysopFlag[0] == letter;
  r.sysopFlag.assign(1, set ? ' ' : letter);
  if (r.localDisplay == -1) StatusBar(door);
}

void ShowCredit(Door& door) {
  platform::TextScreen& screen = door.io.screen;
  screen.SetCursor(1, 1);
  screen.Print(door.record.authorCredit);
  // The tracked position never moved; the local cursor goes back to it.
  screen.SetCursor(door.record.cursorRow, door.record.cursorCol);
}

// "HH:MM" of the clock.
std::string ClockHoursMinutes(Door& door) {
  return TimeText(door).substr(0, 5);
}

// What a shell or a chat interrupts: the screen and the caller's place in a half-typed line.
// The prompts inside the interruption use up the line-end suppression; the interrupted input
// gets its own back, so a continue prompt's answer still ends without scrolling the text.
struct Interruption {
  std::vector<std::uint16_t> image = std::vector<std::uint16_t>(kTextScreenWords);
  Int row = 1, col = 1;
  Text input;
  Int suppressNewline = 0;

  explicit Interruption(Door& door) {
    ScreenSave(door, image);
    row = door.record.cursorRow;
    col = door.record.cursorCol;
    input = door.record.lastInput;
    suppressNewline = door.record.suppressNewline;
  }
  // Both screens repainted and both cursors back where the caller left off.
  void Resume(Door& door) {
    ScreenRestore(door, image);
    door.CheckEvents();
    door.record.cursorRow = row;
    door.record.cursorCol = col;
    PrintAt(door, "", {.row = row, .col = col});
    door.record.lastInput = input;
    door.record.suppressNewline = suppressNewline;
  }
};

// Keys in both modes. Cursor-key mode moves the time and level keys to PgUp/PgDn/Ins/Del and
// makes the arrows end the input.
struct KeyAction {
  int code;
  void (*act)(Door&);
};
constexpr std::array<KeyAction, 10> kKeys{{
    {keys::kHome, [](Door& d) { HelpBar(d); }},
    {keys::kF3, [](Door& d) { ToggleAndShowHelp(d, d.record.printerOn); }},
    {keys::kF4, [](Door& d) { ToggleAndShowHelp(d, d.record.pageBell); }},
    {keys::kF5, [](Door& d) { SysopShell(d); }},
    {keys::kF7, [](Door& d) { ToggleAndShowHelp(d, d.record.callerAlarm); }},
    {keys::kF8, [](Door& d) { DoorExit(d, Ending::kFarewell); }},
    {keys::kF9, [](Door& d) { ToggleLocalDisplay(d); }},
    {keys::kAltX, [](Door& d) { ToggleSysopFlag(d, 'X'); }},
    {keys::kAltN, [](Door& d) { ToggleSysopFlag(d, 'N'); }},
    {keys::kCtrlRight, [](Door& d) { ShowCredit(d); }},
}};

constexpr std::array<KeyAction, 4> kNormalModeKeys{{
    {keys::kUp, [](Door& d) { AdjustTime(d, -5); }},
    {keys::kDown, [](Door& d) { AdjustTime(d, 5); }},
    {keys::kLeft, [](Door& d) { AdjustLevel(d, -1); }},
    {keys::kRight, [](Door& d) { AdjustLevel(d, 1); }},
}};

constexpr std::array<KeyAction, 4> kCursorModeKeys{{
    {keys::kPgUp, [](Door& d) { AdjustTime(d, -5); }},
    {keys::kPgDn, [](Door& d) { AdjustTime(d, 5); }},
    {keys::kIns, [](Door& d) { AdjustLevel(d, 1); }},
    {keys::kDel, [](Door& d) { AdjustLevel(d, -1); }},
}};

template <std::size_t N>
bool Dispatch(Door& door, const std::array<KeyAction, N>& table, int code) {
  for (const KeyAction& k : table) {
    if (k.code == code) {
      k.act(door);
      return true;
    }
  }
  return false;
}

}  // namespace

SysopKeyOutcome SysopKey(Door& door, int keyCode) {
  CallRecord& r = door.record;
  if (keyCode == keys::kEsc) {
    return r.chatActive == 1 ? SysopKeyOutcome{Effect::kEndChat, {}} : SysopKeyOutcome{};
  }
  if (keyCode == keys::kF10) {
    if (r.chatActive == 0) SysopChat(door);
    return {};
  }
  if (Dispatch(door, kKeys, keyCode)) return {};
  if (r.cursorKeyMode == 1) {
    if (const std::string_view word = CursorWordOf(keyCode); !word.empty()) {
      return {Effect::kEndInput, std::string(word)};
    }
    Dispatch(door, kCursorModeKeys, keyCode);
  } else {
    Dispatch(door, kNormalModeKeys, keyCode);
  }
  return {};
}

void ToggleLocalDisplay(Door& door) {
  CallRecord& r = door.record;
  platform::TextScreen& screen = door.io.screen;
  if (r.localDisplay == 0) {
    r.localDisplay = -1;
    door.ShowLocalScreen();
    screen.SetScrollArea(1, 25);
    screen.SetCursor(24, 1);
    screen.ShowCursor(true);
    // The two bottom rows in black on light grey, for the bar drawn over them.
    const platform::Cell blank{' ', platform::PackAttribute(0, 7)};
    screen.Fill(24, 1, 80, blank);
    screen.Fill(25, 1, 80, blank);
    screen.SetColour(7, 0);
    screen.SetScrollArea(1, 23);
    screen.SetCursor(1, 1);
    StatusBar(door);
  } else {
    r.localDisplay = 0;
    door.HideLocalScreen();
    screen.SetScrollArea(1, 25);
    screen.SetColour(7, 0);
    screen.SetCursor(1, 1);
    screen.ShowCursor(false);
    screen.ClearArea();
  }
}

// Said on the local screen only, over the bar's bottom row (the next bar drawing replaces it).
void LocalNote(Door& door, std::string_view text) {
  platform::TextScreen& screen = door.io.screen;
  const std::uint8_t attr = platform::PackAttribute(15, 4);
  screen.Fill(25, 1, 80, platform::Cell{' ', attr});
  for (std::size_t i = 0; i < text.size() && i < 80; ++i) {
    screen.Put(25, static_cast<int>(i) + 1,
               platform::Cell{static_cast<std::uint8_t>(text[i]), attr});
  }
}

void SysopShell(Door& door) {
  CallRecord& r = door.record;
  // The shell runs on the sysop's own terminal only; without one there is none to give.
  if (!door.io.system.ShellAvailable()) {
    LocalNote(door, " No shell: the door has no sysop terminal of its own (TAMARACK_CONSOLE).");
    return;
  }
  Interruption saved(door);
  NewLines(door, 1);
  PrintAt(door, "Sysop has exited to DOS ...", {.fg = 12, .newline = true});
  NewLines(door, 1);
  door.CheckEvents();
  platform::TextScreen& screen = door.io.screen;
  screen.SetScrollArea(1, 25);
  screen.ClearArea();
  // The sysop's terminal goes to the shell as it was found; the next drawing takes it back.
  door.Present();
  door.io.view.Restore();
  const bool ran = door.io.system.RunShell().has_value();
  screen.ClearArea();
  door.CheckEvents();
  r.lastKeySeconds = static_cast<Long>(SecondsSinceMidnight(door));
  ClearScreen(door, 0);
  NewLines(door, 2);
  PrintAt(door, "I'm back. Thanks for waiting!", {.fg = 11, .newline = true, .centre = true});
  if (!ran) LocalNote(door, " The shell could not be started on the sysop's terminal.");
  door.CheckEvents();
  PressEnter(door);
  saved.Resume(door);
}

void SysopChat(Door& door) {
  CallRecord& r = door.record;
  // Saved first: with the local display off, the caller's screen is the hidden copy.
  Interruption saved(door);
  const Int display = r.localDisplay;
  r.localDisplay = -1;  // the chat is always shown locally
  ClearScreen(door, 0);
  const std::string started = ClockHoursMinutes(door);
  PrintAt(door, "Sysop CHAT active at " + started, {.newline = true});
  r.chatActive = 1;
  r.cursorRow = 3;
  r.cursorCol = 1;
  // Chat lines end with a line end whatever the interrupted prompt asked for itself.
  r.suppressNewline = 0;
  // Line after line from either side until the sysop's ESC. A caller whose carrier went when
  // a lost carrier does not end the door cannot chat on: the chat ends too.
  do {
    door.CheckEvents();
    door.io.screen.SetCursor(r.cursorRow, r.cursorCol);
    GetKey(door, {.fg = 10});
  } while (r.lastInput != "\x1b" && !(r.exitOnCarrierLoss == 0 && r.carrierLost == 1));
  r.lastInput.clear();
  NewLines(door, 2);
  const std::string ended = ClockHoursMinutes(door);
  PrintAt(door, "Sysop CHAT ended at " + ended, {.newline = true});
  // The chat's minutes go back to the caller; a chat across midnight counts on past it.
  int minutes = MinuteOfTime(ended) - MinuteOfTime(started);
  if (minutes < 0) minutes += 1440;
  r.timeAdjust = RoundToInt(static_cast<double>(r.timeAdjust) - minutes);
  StatusBar(door);
  r.chatActive = 0;
  r.localDisplay = display;
  if (display == 0) {
    platform::TextScreen& screen = door.io.screen;
    screen.SetColour(7, 0);
    screen.SetScrollArea(1, 25);
    screen.ClearArea();
  }
  door.CheckEvents();
  PressEnter(door);
  saved.Resume(door);
}

}  // namespace tamarack
