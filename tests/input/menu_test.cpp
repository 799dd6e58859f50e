// Menus on fakes: the file's format, the hot-key menu, the light bar and its plain fallback.
#include "tamarack/input/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/input/caller.h"

namespace {

using tamarack::HotKeyMenu;
using tamarack::LightBarMenu;
using tamarack::MenuChoice;
using tamarack::MenuItem;
using tamarack::ReadMenuFile;
using tamarack::testing::Caller;

// Scripted input drives real menu calls: keystrokes with their delays, or a lost carrier, are
// queued on a fake line before the call, which returns once a key, a timeout or the hang-up ends
// it. The tests then check the returned choice, the local screen's rows and the bytes sent. The
// file-based tests share this text, and the light bar tests share a fixed item list.
const char kMenu[] =
    " Main menu\r\n"
    "\n"
    "P Play a game\n"
    "s Scores\n"
    "Q Quit\n";

TEST(ReadMenuFile, ItemsShownLinesAndEmptyLines) {
  Caller f;
  f.dir.Write("MENU.TXT", kMenu);
  const std::vector<MenuItem> items = ReadMenuFile(f.door, "MENU.TXT");
  ASSERT_EQ(items.size(), 5u);
  // A leading blank marks a line that is only shown: its key is 0 and the blank is dropped. The CR
  // before this line's LF must go too, or the text would not match.
  EXPECT_EQ(items[0].key, 0);
  EXPECT_EQ(items[0].text, "Main menu");
  EXPECT_EQ(items[1].text, "");
  EXPECT_EQ(items[2].key, 'P');
  EXPECT_EQ(items[2].text, "Play a game");
  EXPECT_EQ(items[3].key, 's');
}

TEST(HotKeyMenu, ShowsTheFileAndTakesOnlyItsKeys) {
  for (const bool ansi : {true, false}) {
    Caller f;
    if (!ansi) f.door.record.ansiCapable = f.door.record.ansiOn = 0;
    f.dir.Write("MENU.TXT", kMenu);
    // Neither x nor M is a key here; M only begins the shown line "Main menu", so both are passed
    // over until S.
    f.line.Receive("xMS", 100);
    const MenuChoice got = HotKeyMenu(f.door, "MENU.TXT");
    EXPECT_EQ(got.end, MenuChoice::End::kChosen);
    EXPECT_EQ(got.key, 'S');
    EXPECT_EQ(got.index, 3);
    EXPECT_EQ(f.Row(3).substr(0, 17), "[P] Play a game  ");
    EXPECT_EQ(f.Row(6).substr(0, 15), "Your choice: S ");
    if (!ansi) {
      EXPECT_EQ(f.line.sent,
                "Main menu\r\n\r\n[P] Play a game\r\n[s] Scores\r\n[Q] Quit\r\nYour choice: S\r\n");
    }
  }
}

TEST(HotKeyMenu, EscAndTimeout) {
  Caller f;
  f.dir.Write("MENU.TXT", kMenu);
  f.line.Receive("\x1b", 100);
  EXPECT_EQ(HotKeyMenu(f.door, "MENU.TXT").end, MenuChoice::End::kEsc);
  // The first call used up the Esc, so this one finds no input and runs into its timeout.
  EXPECT_EQ(HotKeyMenu(f.door, "MENU.TXT", {.timeoutSeconds = 5}).end, MenuChoice::End::kTimeout);
}

const std::vector<MenuItem> kItems = {{'P', "Play"}, {'S', "Scores"}, {'Q', "Quit"}};

struct BarCase {
  const char* name;
  std::string typed;
  tamarack::LightBarOptions options;
  MenuChoice::End end;
  int index;
};
// With three items, Up from 0 wraps to 2; ESC [ F jumps to 2, from where Down wraps to 0. An
// ending without a choice gives index -1.
const BarCase kBarCases[] = {
    {"EnterTakesTheInitial", "\r", {.initial = 1}, MenuChoice::End::kChosen, 1},
    {"DownThenEnter", "\x1b[B\x1b[B\r", {}, MenuChoice::End::kChosen, 2},
    {"UpWrapsToTheLast", "\x1b[A\r", {}, MenuChoice::End::kChosen, 2},
    {"UpStopsWithoutWrap", "\x1b[A\r", {.wrap = false}, MenuChoice::End::kChosen, 0},
    {"DownWrapsToTheFirst", "\x1b[F\x1b[B\r", {}, MenuChoice::End::kChosen, 0},
    {"HotKeyTakesAtOnce", "\x1b[Bq", {}, MenuChoice::End::kChosen, 2},
    {"EscLeaves", "\x1b[B\x1b", {}, MenuChoice::End::kEsc, -1},
    {"TimeoutLeaves", "", {.timeoutSeconds = 3}, MenuChoice::End::kTimeout, -1},
};

TEST(LightBarMenu, MovesAndChooses) {
  for (const BarCase& c : kBarCases) {
    SCOPED_TRACE(c.name);
    Caller f;
    // Bytes arrive singly, so an arrow's ESC comes before the rest of its sequence and must not
    // count as Esc.
    for (char ch : c.typed) f.line.Receive(std::string(1, ch), 100);
    const MenuChoice got = LightBarMenu(f.door, kItems, c.options);
    EXPECT_EQ(got.end, c.end);
    EXPECT_EQ(got.index, c.index);
  }
}

// A move draws the two items again, nothing else; the local screen shows the same.
TEST(LightBarMenu, AMoveRedrawsTwoItems) {
  Caller f;
  f.line.Receive("\x1b[B", 100);
  f.line.Receive("\r", 5'000);
  f.line.batches = false;
  const MenuChoice got = LightBarMenu(f.door, kItems, {.row = 5, .col = 10});
  EXPECT_EQ(got.index, 1);
  EXPECT_EQ(Caller::Count(f.line.sent, "\x1b[1;37;44m"), 2);  // the bar: drawn, then moved
  // Rows 5 and 6 are each positioned once at first and once for the move; row 7 only at first.
  EXPECT_EQ(Caller::Count(f.line.sent, "\x1b[5;10f"), 2);
  EXPECT_EQ(Caller::Count(f.line.sent, "\x1b[6;10f"), 2);
  EXPECT_EQ(Caller::Count(f.line.sent, "\x1b[7;10f"), 1);
  EXPECT_EQ(f.Row(6).substr(9, 10), "S) Scores ");
}

TEST(LightBarMenu, PlainCallersChooseByKey) {
  Caller f;
  f.door.record.ansiCapable = f.door.record.ansiOn = 0;
  // The arrow sequence neither leaves the menu nor chooses; the small s picks the item keyed S.
  f.line.Receive("\x1b[Bs", 100);
  const MenuChoice got = LightBarMenu(f.door, kItems);
  EXPECT_EQ(got.index, 1);
  EXPECT_EQ(f.line.sent, "P) Play\r\nS) Scores\r\nQ) Quit\r\nYour choice: S\r\n");
}

TEST(LightBarMenu, HangUpInTheWait) {
  Caller f;
  // With this at 0, the lost carrier comes back as the menu's result.
  f.door.record.exitOnCarrierLoss = 0;
  f.line.LoseCarrierAfter(2'000);
  EXPECT_EQ(LightBarMenu(f.door, kItems).end, MenuChoice::End::kHangUp);
}

}  // namespace
