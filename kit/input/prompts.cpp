// The continue prompts.
#include "tamarack/input/prompts.h"

#include "tamarack/base/failure.h"
#include "tamarack/display/colour.h"
#include "tamarack/display/error_report.h"
#include "tamarack/display/output.h"
#include "tamarack/input/get_key.h"

namespace tamarack {
namespace {

struct PromptTexts {
  const char* ansi;   // centred on row 23; "%}" ... "}" show the key names blinking white
  const char* plain;  // leading blanks in place of centring
};

constexpr PromptTexts kPressEnter{
    " Press <%}ENTER}> to Continue ",
    "                           "
    " Press <ENTER> to Continue ",
};
constexpr PromptTexts kPressEnterOrExit{
    " Press <%}ENTER}> to Continue or <%}E}> to Exit ",
    "                    "
    "Press <ENTER> to Continue or <E> to Exit",
};

void Prompt(Door& door, const PromptTexts& texts) {
  CallRecord& r = door.record;
  // Row 23 made free: text that reached it scrolls up one line first. The clear moves a remote
  // caller's cursors to row 23; the text's own place is kept, for the plain prompt's line end
  // and for going on after the answer.
  Int row = r.cursorRow;
  Int col = r.cursorCol;
  if (r.cursorRow == 23) {
    NewLines(door, 1);
    row = r.cursorRow;
    col = r.cursorCol;
  } else {
    ClrEol(door, {.row = 23});
    r.cursorRow = row;
    r.cursorCol = col;
  }
  door.CheckEvents();
  const bool ansi = r.ansiCapable == -1;
  if (ansi) {
    PrintAt(door, texts.ansi, {.fg = 12, .row = 23, .col = 1, .centre = true});
  } else {
    if (r.cursorRow < 23) NewLines(door, 1);
    PrintAt(door, texts.plain, {.newline = true});
  }
  door.CheckEvents();
  r.suppressNewline = 1;
  GetKey(door, {.maxLength = 1, .autoReturn = true, .echo = false, .fg = 10});
  door.CheckEvents();
  if (ansi) {
    // The prompt goes away and the text continues where it stood.
    ClrEol(door, {.row = 23});
    r.cursorRow = row;
    r.cursorCol = col;
  }
}

}  // namespace

void PressEnter(Door& door) {
  KitRoutine(door, Module::kCore, loc::kPressEnter,
             [&](LocationScope&) { Prompt(door, kPressEnter); });
}

void PressEnterOrExit(Door& door) {
  KitRoutine(door, Module::kCore, loc::kPressEnterOrExit,
             [&](LocationScope&) { Prompt(door, kPressEnterOrExit); });
}

}  // namespace tamarack
