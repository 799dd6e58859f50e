// The sysop's hot keys, pressed while the input engine waits: adjustments, toggles, the local
// display, the exit key, the shell and the chat.
#include "tamarack/input/sysop_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tamarack/display/output.h"
#include "tamarack/display/status_bar.h"
#include "tamarack/input/get_key.h"
#include "tamarack/input/prompts.h"
#include "tests/input/caller.h"

namespace {

using tamarack::GetKey;
using tamarack::testing::Caller;
namespace keys = tamarack::keys;

// Presses the keys one second apart, then the caller's Enter ends the wait.
void PressDuringInput(Caller& f, const std::vector<int>& codes) {
  for (int code : codes) {
    // Codes below 256 are plain characters; higher ones are extended keys and have to be sent in
    // the form the keyboard uses for those.
    f.keyboard.Press(code < 256 ? std::string(1, static_cast<char>(code)) : Caller::Extended(code),
                     1000);
  }
  // The two queues run separately, so the Enter is timed from the start: with three keys at 1, 2
  // and 3 seconds it comes at 4.
  f.line.Receive("\r", 1000 * static_cast<std::int64_t>(codes.size() + 1));
  // One call serves the whole list, as the input engine handles the sysop's keys while it waits
  // and returns at the Enter.
  GetKey(f.door, 0, 0, 10, 0, 1, "", 0, 0, 1);
}

// The last two fields are the values expected afterwards, starting from an adjustment of 0 and
// level 10.
struct AdjustCase {
  const char* name;
  int cursorKeyMode;
  std::vector<int> keys;
  int timeAdjust;
  long securityLevel;
};

// Up gives five minutes and Down takes five, with time given counted as negative: two Ups and a
// Down make -5. Right and Left move the level by one, so 10 becomes 11. With cursorKeyMode on,
// PgUp, Ins and Del do the work of Up, Right and Left.
const std::vector<AdjustCase> kAdjustCases = {
    {"TwoUpOneDown", 0, {keys::kUp, keys::kUp, keys::kDown}, -5, 10},
    {"LevelKeys", 0, {keys::kRight, keys::kRight, keys::kLeft}, 0, 11},
    {"PageKeysDoNothingNormally", 0, {keys::kPgUp, keys::kPgDn, keys::kIns, keys::kDel}, 0, 10},
    {"CursorKeyModeMovesThemToPageKeys",
     1,
     {keys::kPgUp, keys::kIns, keys::kIns, keys::kDel},
     -5,
     11},
    {"EscOutsideAChat", 0, {keys::kEsc}, 0, 10},
};

// The fixture is empty; it exists to carry the parameter.
class Adjust : public ::testing::TestWithParam<AdjustCase> {};

TEST_P(Adjust, ChangesTimeAndLevel) {
  const AdjustCase& c = GetParam();
  Caller f;
  f.door.record.cursorKeyMode = static_cast<tamarack::Int>(c.cursorKeyMode);
  f.door.record.securityLevel = 10;
  PressDuringInput(f, c.keys);
  // The sysop's keys must not end up in the line the caller is typing.
  EXPECT_EQ(f.door.record.lastInput, "");
  EXPECT_EQ(f.door.record.timeAdjust, c.timeAdjust);
  EXPECT_EQ(f.door.record.securityLevel, c.securityLevel);
}

// The names become part of the test names, where GoogleTest accepts letters, digits and
// underscores but no blanks.
INSTANTIATE_TEST_SUITE_P(SysopKeys, Adjust, ::testing::ValuesIn(kAdjustCases),
                         [](const auto& p) { return std::string(p.param.name); });

// The caller's terminal, replayed from the bytes the door sent: a row's text, trailing blanks
// left out.
struct CallerScreen {
  // The screen is declared below but already built when this body runs, so the console can write
  // to it.
  explicit CallerScreen(std::string_view sent) {
    tamarack::platform::AnsiConsole terminal(screen);
    terminal.Write(sent);
  }
  std::string Row(int row) const {
    std::string text;
    for (int col = 1; col <= 80; ++col) text += static_cast<char>(screen.At(row, col).ch);
    // For a blank row the search gives npos, and adding 1 wraps it to 0, which returns an empty
    // string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  tamarack::platform::TextScreen screen;
};

TEST(SysopKeys, TimeKeysRecomputeTheMinutesLeft) {
  Caller f;
  f.door.record.minutesLeft = 30;
  f.clock.Set(1994, 3, 15, 12, 10, 1);  // 10 minutes in the door
  PressDuringInput(f, {keys::kUp, keys::kUp, keys::kDown});
  // 30 minutes, less the 10 spent in the door, plus the 5 that the keys gave.
  EXPECT_EQ(f.door.record.minutesLeftNow, 25);
}

TEST(SysopKeys, TakingTheLastMinutesEndsTheDoor) {
  Caller f;
  f.door.record.minutesLeft = 12;
  // Two presses leave 2 minutes and the third goes below zero. The count is then held at 0, and
  // the door ends.
  for (int i = 0; i < 3; ++i) f.keyboard.Press(Caller::Extended(keys::kDown), 1000);
  bool returned = false;
  const int code = f.Run([&](tamarack::Door& d) {
    GetKey(d, 0, 0, 10, 0, 1, "", 0, 0, 1);
    // This line must not be reached: the door ends from inside GetKey, and Run turns that into
    // exit code 0.
    returned = true;
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(returned);
  EXPECT_EQ(f.door.record.minutesLeftNow, 0);  // 12 - 15
  EXPECT_NE(f.line.sent.find("Sorry, but your time has expired!"), std::string::npos);
}

TEST(SysopKeys, TogglesShowTheHelpLineWithTheNewSetting) {
  struct Case {
    int key;
    // A pointer to the member lets one loop body set and check three different settings.
    tamarack::Int tamarack::CallRecord::*field;
    int column;  // of the setting's letter on row 25
  };
  for (const Case& c : {Case{keys::kF3, &tamarack::CallRecord::printerOn, 12},
                        Case{keys::kF4, &tamarack::CallRecord::pageBell, 24},
                        Case{keys::kF7, &tamarack::CallRecord::callerAlarm, 47}}) {
    Caller f;
    f.door.record.*c.field = 0;
    PressDuringInput(f, {c.key});
    EXPECT_EQ(f.door.record.*c.field, -1);
    EXPECT_EQ(f.door.record.helpLineShown, 1);
    EXPECT_EQ(f.Row(25)[static_cast<std::size_t>(c.column - 1)], 'Y') << f.Row(25);
    f.door.record.*c.field = 5;  // anything but -1 becomes -1
    // The first press turns the 5 into -1 (on), the second turns it into 0 (off), and the help
    // line has to follow with its N.
    PressDuringInput(f, {c.key, c.key});
    EXPECT_EQ(f.door.record.*c.field, 0);
    EXPECT_EQ(f.Row(25)[static_cast<std::size_t>(c.column - 1)], 'N');
  }
}

TEST(SysopKeys, HomeSwitchesBetweenHelpLineAndStatusBar) {
  Caller f;
  PressDuringInput(f, {keys::kHome});
  // The flag and row 25 change together: 1 goes with the help line, 0 with the status bar.
  EXPECT_EQ(f.door.record.helpLineShown, 1);
  EXPECT_NE(f.Row(25).find("F10=Chat"), std::string::npos);
  PressDuringInput(f, {keys::kHome});
  EXPECT_EQ(f.door.record.helpLineShown, 0);
  EXPECT_NE(f.Row(25).find("HOME=Help"), std::string::npos);
}

TEST(SysopKeys, SysopFlagKeysOnlyForPcboardFiles) {
  struct Case {
    int dropFileType;
    const char* flag;
    std::vector<int> keys;
    const char* expected;
  };
  // In type 1 Alt-X switches between X and a blank, in type 2 Alt-N does so with N, and any other
  // value is first replaced by the letter. Types 3 and 6 leave the flag as it is.
  for (const Case& c :
       {Case{1, "N", {keys::kAltX}, "X"}, Case{1, "N", {keys::kAltX, keys::kAltX}, " "},
        Case{2, "X", {keys::kAltN}, "N"}, Case{2, "N", {keys::kAltN}, " "},
        Case{3, "N", {keys::kAltX}, "N"}, Case{6, "", {keys::kAltN}, ""}}) {
    Caller f;
    f.door.record.dropFileType = static_cast<tamarack::Int>(c.dropFileType);
    f.door.record.sysopFlag = c.flag;
    // The key goes straight to its handler, without an input wait around it.
    for (int key : c.keys) tamarack::SysopKey(f.door, key);
    EXPECT_EQ(f.door.record.sysopFlag, c.expected) << c.dropFileType << " " << c.flag;
  }
}

TEST(SysopKeys, ExitKeyReturnsTheCallerWithTheClosingLines) {
  Caller f;
  f.keyboard.Press(Caller::Extended(keys::kF8), 1000);
  bool returned = false;
  const int code = f.Run([&](tamarack::Door& d) {
    GetKey(d, 0, 0, 10, 0, 1, "", 0, 0, 1);
    returned = true;
  });
  EXPECT_EQ(code, 0);
  // As when the time runs out, the door ends inside GetKey and control does not come back to the
  // code that was waiting for input.
  EXPECT_FALSE(returned);
  EXPECT_NE(f.line.sent.find("Thank you for using "), std::string::npos);
  EXPECT_NE(f.line.sent.find("reloads."), std::string::npos);
}

TEST(SysopKeys, CreditGoesOnTheLocalScreenOnlyAndTheCursorStays) {
  Caller f;
  f.door.record.authorCredit = "Credit text";
  f.line.Receive("ab");
  f.keyboard.Press(Caller::Extended(keys::kCtrlRight), 1000);
  f.line.Receive("\b", 2000);  // works from the caller's place, not from row 1
  f.line.Receive("c\r", 100);
  f.door.record.cursorRow = 5;
  GetKey(f.door, 0, 0, 10, 0, 1, "", 0, 0, 1);
  EXPECT_EQ(f.Row(1).substr(0, 11), "Credit text");
  // The backspace removed the b and the c took its place in row 5, although the credit had been
  // written to row 1 in between.
  EXPECT_EQ(f.Row(5).substr(0, 3), "ac ");
  EXPECT_EQ(f.line.sent.find("Credit"), std::string::npos);
}

TEST(SysopKeys, LocalDisplayOffAndOnAgain) {
  Caller f;
  f.line.Receive("a");
  f.keyboard.Press(Caller::Extended(keys::kF9), 1000);  // off: cleared, nothing more shown
  f.line.Receive("b", 2000);
  f.keyboard.Press(Caller::Extended(keys::kF9), 2000);  // on: bottom rows and bar, text later
  f.line.Receive("c\r", 2000);
  GetKey(f.door, 0, 0, 10, 0, 1, "", 0, 0, 1);
  EXPECT_EQ(f.door.record.lastInput, "abc");
  EXPECT_EQ(f.door.record.localDisplay, -1);
  // The a was wiped when the display went off and the b was typed while it was off. The c still
  // lands in column 3, since the cursor position is tracked all the time.
  EXPECT_EQ(f.Row(1), std::string(2, ' ') + "c" + std::string(77, ' '));
  EXPECT_EQ(f.screen.At(24, 80).attr, 0x70);  // black on light grey
  EXPECT_NE(f.Row(25).find("HOME=Help"), std::string::npos);
  // Rows 24 and 25 lie outside the scroll area again, so scrolling text cannot push the bar away.
  EXPECT_EQ(f.screen.ScrollBottom(), 23);
  EXPECT_NE(f.line.sent.find("b"), std::string::npos);  // the caller saw everything
}

TEST(SysopKeys, LocalDisplayOffClearsTheWholeScreen) {
  Caller f;
  // Row 24 is filled as well because the clear must go beyond the 23 text rows.
  f.screen.Put(24, 1, {'S', 0x70});
  f.screen.Put(3, 3, {'T', 7});
  tamarack::ToggleLocalDisplay(f.door);
  EXPECT_EQ(f.door.record.localDisplay, 0);
  EXPECT_EQ(f.Row(3), std::string(80, ' '));
  EXPECT_EQ(f.Row(24), std::string(80, ' '));
  EXPECT_FALSE(f.screen.CursorVisible());
}

TEST(SysopShell, RunsTheShellAndTheInterruptedLineGoesOn) {
  Caller f;
  f.door.record.cursorRow = 4;
  // Half a line is already typed when F5 comes. It has to survive the shell and the Enter that
  // answers the prompt after it.
  f.line.Receive("hal");
  f.keyboard.Press(Caller::Extended(keys::kF5), 1000);
  f.line.Receive("\r", 2000);  // the caller answers "I'm back"
  f.line.Receive("f\r", 1000);
  GetKey(f.door, 0, 0, 10, 0, 1, "", 0, 0, 1);
  EXPECT_EQ(f.system.shells, 1);
  EXPECT_EQ(f.door.record.lastInput, "half");
  const std::string& sent = f.line.sent;
  const auto exited = sent.find("Sysop has exited to DOS ...");
  const auto back = sent.find("I'm back. Thanks for waiting!");
  const auto prompt = sent.find("to Continue");
  ASSERT_NE(exited, std::string::npos);
  ASSERT_NE(back, std::string::npos);
  EXPECT_LT(exited, back);
  EXPECT_LT(back, prompt);
  // Repainted and continued in place on both screens.
  EXPECT_EQ(f.Row(4).substr(0, 5), "half ");
  // The messages about the shell were painted over when the saved screen came back.
  EXPECT_EQ(f.Row(1), std::string(80, ' '));
  // The Enter that ended the line moved the cursor down from row 4.
  EXPECT_EQ(f.door.record.cursorRow, 5);
}

TEST(SysopShell, WithoutASysopTerminalNothingRunsAndTheCallerSeesNothing) {
  Caller f;
  f.system.sysopTerminal = false;
  tamarack::SysopKey(f.door, keys::kF5);
  EXPECT_EQ(f.system.shells, 0);
  EXPECT_TRUE(f.line.sent.empty());
  // The sysop is told on the bottom row, which is not sent to the caller.
  EXPECT_NE(f.Row(25).find("No shell"), std::string::npos);
}

// Records, for each call, how many shells had run by then.
struct HandOverView : tamarack::platform::ScreenView {
  // The system is held by reference so that each call reads the count of that moment; it must
  // outlive the view.
  explicit HandOverView(const tamarack::platform::FakeSystem& s) : system(s) {}
  void Refresh(const tamarack::platform::TextScreen&) override {
    // The digit tells the sides apart: "Refresh0" was before the shell ran, "Refresh1" after it.
    calls.push_back("Refresh" + std::to_string(system.shells));
  }
  void Restore() override { calls.push_back("Restore" + std::to_string(system.shells)); }
  const tamarack::platform::FakeSystem& system;
  std::vector<std::string> calls;
};

TEST(SysopShell, HandsTheTerminalToTheShellAndTakesItBack) {
  Caller f;
  HandOverView view(f.system);
  // A second door is built around the recording view and shares all other services with the first.
  tamarack::Door door(
      tamarack::Services{f.clock, f.screen, f.console, view, f.keyboard, f.line, f.system});
  // The call record is copied so that the new door starts in the middle of the same call.
  door.record = f.door.record;
  f.line.Receive("\r", 1000);
  tamarack::SysopShell(door);
  ASSERT_EQ(f.system.shells, 1);
  const auto restore = std::find(view.calls.begin(), view.calls.end(), "Restore0");
  ASSERT_NE(restore, view.calls.end());
  // Once the terminal is handed over, nothing may be drawn until the shell has run, or the drawing
  // would land on the terminal that the shell is about to use.
  EXPECT_EQ(std::find(restore, view.calls.end(), "Refresh0"), view.calls.end());
  // After the shell the view has to be drawn again, since the shell's output may have replaced
  // what stood there.
  EXPECT_NE(std::find(restore, view.calls.end(), "Refresh1"), view.calls.end());
}

// A shell or a chat started from a continue prompt: the prompt's answer still ends without a
// line end, so the text above it does not scroll and goes on where it stood.
TEST(SysopControls, InterruptedPromptKeepsItsPlace) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;  // the sysop's, one second apart
  };
  for (const Case& c : {Case{"shell", {Caller::Extended(keys::kF5)}},
                        Case{"chat", {Caller::Extended(keys::kF10), "\x1b"}}}) {
    Caller f;
    // Four characters from column 5 in row 10 leave the cursor at column 9, the place checked at
    // the end.
    tamarack::PrintAt(f.door, "text", 7, 0, 0, 0, 10, 5, 0, 0, 0);
    for (const std::string& key : c.keys) f.keyboard.Press(key, 1000);
    // In the chat case the Escape comes at 2 seconds, so this Enter at 5 seconds meets the prompt
    // after the chat and not the chat itself.
    f.line.Receive("\r", 5000);  // the interruption's own prompt
    f.line.Receive("\r", 1000);  // the interrupted prompt
    tamarack::PressEnter(f.door);
    EXPECT_EQ(f.Row(10).substr(4, 4), "text") << c.name;
    EXPECT_EQ(f.door.record.cursorRow, 10) << c.name;
    EXPECT_EQ(f.door.record.cursorCol, 9) << c.name;
    // The interruption must not leave the setting for an answer without a line end switched on, or
    // later input would stay on its row.
    EXPECT_EQ(f.door.record.suppressNewline, 0) << c.name;
  }
}

TEST(SysopChat, LinesFromBothSidesUntilTheSysopsEscape) {
  Caller f;
  f.clock.Set(1994, 3, 15, 10, 15, 50);
  // PressAt takes absolute times and is counted from here, while the delays given to Receive add
  // up: 3 seconds, then 15 more, put the Enter after the chat at 18.
  const auto t0 = f.clock.NowMs();
  // Times of day are kept as minutes since midnight, so 10:15 is 615.
  f.door.record.doorStartMinute = 10 * 60 + 15;
  f.door.record.callStartMinute = 10 * 60;
  f.door.record.cursorRow = 7;
  f.line.Receive("wa");
  f.keyboard.PressAt(t0 + 1000, Caller::Extended(keys::kF10));
  f.line.Receive("hello sysop\r", 3000);  // the caller's line
  f.keyboard.PressAt(t0 + 5000, "h");     // the sysop's line
  f.keyboard.PressAt(t0 + 5100, "i");
  f.keyboard.PressAt(t0 + 5200, "\r");
  f.keyboard.PressAt(t0 + 5300, Caller::Extended(keys::kF10));  // no chat inside a chat
  f.keyboard.PressAt(t0 + 15'300, "\x1b");                      // at 10:16:05
  f.line.Receive("\r", 15'000);                                 // the prompt after the chat
  f.line.Receive("it\r", 1000);                                 // the interrupted line goes on
  GetKey(f.door, 0, 0, 10, 0, 1, "", 0, 0, 1);
  const std::string& sent = f.line.sent;
  EXPECT_NE(sent.find("Sysop CHAT active at 10:15"), std::string::npos);
  EXPECT_NE(sent.find("Sysop CHAT ended at 10:16"), std::string::npos);
  // The second F10 fell inside the chat and must not have started another one.
  EXPECT_EQ(Caller::Count(sent, "Sysop CHAT active"), 1);
  EXPECT_NE(sent.find("\x1B[1;32;40mh\x1B[0m"), std::string::npos);  // echoed in colour 10
  EXPECT_EQ(f.door.record.timeAdjust, -1);  // from 10:15 to 10:16: one minute given back
  EXPECT_EQ(f.door.record.chatActive, 0);
  // "wa" from before the chat and "it" from after it make one line; what was typed in the chat
  // stays out.
  EXPECT_EQ(f.door.record.lastInput, "wait");
  EXPECT_EQ(f.Row(7).substr(0, 5), "wait ");
}

TEST(SysopChat, DisplayOffAgainAfterwards) {
  Caller f;
  f.door.record.localDisplay = 0;
  const auto t0 = f.clock.NowMs();
  f.line.Receive("seen\r", 2000);
  f.keyboard.PressAt(t0 + 3000, "\x1b");
  f.line.Receive("\r", 2000);  // the prompt after the chat
  tamarack::SysopKey(f.door, keys::kF10);
  // The caller's typing is echoed on the caller's side in colour 10, although the sysop started
  // with the display off.
  EXPECT_NE(f.line.sent.find("\x1B[3;1f\x1B[1;32;40ms\x1B[0m"), std::string::npos);
  EXPECT_EQ(f.door.record.localDisplay, 0);
  EXPECT_EQ(f.Row(3), std::string(80, ' '));
  // With the display off there is no bar to protect, so the scroll area is all 25 rows again once
  // the chat is over.
  EXPECT_EQ(f.screen.ScrollBottom(), 25);
}

// A chat started at a continue prompt: each chat line ends with a line end of its own.
TEST(SysopChat, LinesFromAContinuePromptGoOnRowsOfTheirOwn) {
  Caller f;
  const auto t0 = f.clock.NowMs();
  f.keyboard.PressAt(t0 + 1000, Caller::Extended(keys::kF10));
  f.line.Receive("hello\r", 2000);
  f.line.Receive("second\r", 1000);
  f.keyboard.PressAt(t0 + 6000, "\x1b");
  f.line.Receive("\r", 4000);  // the prompt after the chat
  f.line.Receive("\r", 1000);  // the interrupted prompt
  tamarack::PressEnter(f.door);
  const std::string& sent = f.line.sent;
  // The replay stops where the chat ends, because the repaint that follows would cover the rows to
  // be checked.
  const CallerScreen caller(sent.substr(0, sent.find("Sysop CHAT ended")));
  // The prompt's answer ends without a line end. If the chat took over that setting, both lines
  // would run together in one row.
  EXPECT_EQ(caller.Row(3), "hello");
  EXPECT_EQ(caller.Row(4), "second");
}

// The caller's terminal, replayed from what was sent: with the local display off, a chat or a
// shell gives the caller back the screen they had.
TEST(SysopControls, InterruptionWithTheDisplayOffRestoresTheCallersScreen) {
  for (const int key : {keys::kF10, keys::kF5}) {
    Caller f;
    tamarack::PrintAt(f.door, "shown before", 7, 0, 0, 0, 5, 1, 0, 0, 0);
    tamarack::SysopKey(f.door, keys::kF9);  // display off
    // This text goes out while the local display is off and is not visible there, so what the
    // sysop's screen shows is not enough to restore the caller's.
    tamarack::PrintAt(f.door, "sent while off", 7, 0, 0, 0, 7, 1, 0, 0, 0);
    const auto t0 = f.clock.NowMs();
    // The chat needs an Escape to end; the shell comes back by itself.
    if (key == keys::kF10) f.keyboard.PressAt(t0 + 1000, "\x1b");
    f.line.Receive("\r", 3000);  // the prompt after the chat or shell
    tamarack::SysopKey(f.door, key);
    // All bytes are replayed from the beginning, so the rows checked are what is left after the
    // text, the interruption and the repaint.
    const CallerScreen caller(f.line.sent);
    EXPECT_EQ(caller.Row(5), "shown before") << key;
    EXPECT_EQ(caller.Row(7), "sent while off") << key;
    EXPECT_EQ(f.door.record.localDisplay, 0) << key;
    EXPECT_EQ(f.Row(5), std::string(80, ' ')) << key;  // the sysop's screen stays off
  }
}

TEST(SysopChat, ShellInsideAChatReturnsToTheChat) {
  Caller f;
  const auto t0 = f.clock.NowMs();
  f.keyboard.PressAt(t0 + 1000, Caller::Extended(keys::kF5));
  f.line.Receive("\r", 2000);  // "I'm back"
  // This line arrives after the shell's prompt has been answered and must be taken as chat text.
  f.line.Receive("after\r", 1000);
  f.keyboard.PressAt(t0 + 5000, "\x1b");
  f.line.Receive("\r", 3000);  // the prompt after the chat
  tamarack::SysopKey(f.door, keys::kF10);
  EXPECT_EQ(f.system.shells, 1);
  const std::string& sent = f.line.sent;
  // Each character is echoed in a sequence of its own, so the first letter of "after" marks where
  // the chat went on.
  const auto echo = sent.find("\x1B[1;32;40ma\x1B[0m");
  // The order shows that the shell returned into the chat: its message, then the chat line, then
  // the end of the chat.
  EXPECT_LT(sent.find("I'm back"), echo);
  EXPECT_LT(echo, sent.find("Sysop CHAT ended"));
}

TEST(SysopChat, AcrossMidnightCountsOnPastIt) {
  Caller f;
  f.clock.Set(1994, 3, 15, 23, 59, 40);
  // The door was entered at 23:50, so both the chat and the time in the door run across midnight.
  f.door.record.doorStartMinute = 23 * 60 + 50;
  f.door.record.minutesLeft = 30;
  f.keyboard.Press("\x1b", 24'000);  // at 00:00:04
  f.line.Receive("\r", 26'000);
  tamarack::SysopChat(f.door);
  // The minute of the day falls from 1439 to 0. The difference has to be taken as 1, not as -1439.
  EXPECT_EQ(f.door.record.timeAdjust, -1);  // 23:59 to 00:00: one minute given back
  // Time spent must not come out wrong past midnight and end the call.
  EXPECT_EQ(f.line.sent.find("Sorry, but your time has expired!"), std::string::npos);
  tamarack::StatusBar(f.door);
  EXPECT_EQ(f.door.record.minutesLeftNow, 30 + 1 - 10);  // 10 minutes in the door
}

TEST(SysopChat, EndsWhenTheCallerIsGoneAndTheDoorGoesOn) {
  Caller f;
  // With this setting at 0 a lost carrier does not end the door, so SysopChat returns here.
  f.door.record.exitOnCarrierLoss = 0;
  f.line.Receive("hi", 1000);
  // No Escape is queued: the loss of the caller is what has to end the chat.
  f.line.carrierLost = true;
  tamarack::SysopChat(f.door);
  EXPECT_EQ(f.door.record.chatActive, 0);
  EXPECT_EQ(f.door.record.carrierLost, 1);
  // The door goes on in local mode, as nobody is left on the line.
  EXPECT_EQ(f.door.record.localMode, 1);
}

}  // namespace
