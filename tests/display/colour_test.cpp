// AnsiColour, ClearScreen and ClrEol: the sequences to the byte and where the cursors end.
#include "tamarack/display/colour.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/display/remote_caller.h"

namespace tamarack {
namespace {

// Every colour pair, sent through the console device's emulation, paints a cell in exactly
// that PC colour: foreground and background, the bright half by its bold form.
TEST(AnsiColour, EveryPairRoundTripsThroughTheConsole) {
  // All 16 foregrounds are tried with the 8 backgrounds, 128 pairs in all.
  for (int fg = 0; fg < 16; ++fg) {
    for (int bg = 0; bg < 8; ++bg) {
      const ColourParts parts = AnsiColourParts(fg, bg, -1);
      // Neither half is a complete sequence: the first opens it and the second closes it with 'm',
      // so they work only when joined in this order, as "\x1B[0;31;" and "42m" do for 4 on 2.
      EXPECT_EQ(parts.fore.rfind("\x1B[", 0), 0u) << fg;
      EXPECT_EQ(parts.back.back(), 'm') << bg;
      // A new screen for each pair puts the X at row 1, column 1 and keeps the previous pair's
      // colours from hiding a mistake.
      platform::TextScreen screen;
      platform::AnsiConsole console(screen);
      console.Write(parts.fore + parts.back + "X");
      EXPECT_EQ(screen.At(1, 1).attr, platform::PackAttribute(fg, bg)) << fg << " on " << bg;
    }
  }
}

TEST(AnsiColour, OutOfRangeColoursAndColourOffFallBackToBrightWhiteOnBlack) {
  struct FallbackCase {
    int fg, bg, ansiOn;
    ColourParts parts;
  };
  // Each colour falls back by itself: 31 on 4 becomes bright white but keeps its red background.
  // 16 and 8 are the first values out of range. With ansiOn at 0 even valid colours are replaced,
  // while 1 counts as on just as -1 does.
  const FallbackCase cases[] = {
      {14, 1, -1, {"\x1B[1;33;", "44m"}},  {16, 8, -1, {"\x1B[1;37;", "40m"}},
      {-1, -1, -1, {"\x1B[1;37;", "40m"}}, {255, 15, -1, {"\x1B[1;37;", "40m"}},
      {31, 4, -1, {"\x1B[1;37;", "41m"}},  {4, 2, 0, {"\x1B[1;37;", "40m"}},
      {0, 7, 0, {"\x1B[1;37;", "40m"}},    {4, 2, 1, {"\x1B[0;31;", "42m"}},
  };
  for (const FallbackCase& c : cases) {
    EXPECT_EQ(AnsiColourParts(c.fg, c.bg, c.ansiOn), c.parts)
        << c.fg << " on " << c.bg << ", ansiOn " << c.ansiOn;
  }
  // AnsiColour takes the switch from the door's record on each call, so a change takes effect at
  // once.
  testing::RemoteCaller f;
  f.door.record.ansiOn = 0;
  EXPECT_EQ(AnsiColour(f.door, 4, 2), (ColourParts{"\x1B[1;37;", "40m"}));
  f.door.record.ansiOn = -1;
  EXPECT_EQ(AnsiColour(f.door, 4, 2), (ColourParts{"\x1B[0;31;", "42m"}));
}

TEST(ClearScreen, BackgroundsAreFoldedOntoTheEightColours) {
  struct ClearCase {
    int bg;
    const char* back;
  };
  // Values from 8 to 31 lose their multiples of 8, so 25 becomes 1, blue. Negative values give
  // black; simply masking -3 with 7 would give 5 instead.
  const ClearCase cases[] = {
      {0, "40m"},  {7, "47m"},  {9, "44m"},  {15, "47m"}, {16, "40m"}, {23, "47m"},
      {25, "44m"}, {31, "47m"}, {32, "40m"}, {40, "40m"}, {-3, "40m"}, {-32768, "40m"},
  };
  for (const ClearCase& c : cases) {
    testing::RemoteCaller f;
    ClearScreen(f.door, c.bg);
    // The colour goes out before the clear, since the erased cells take the background in force at
    // that moment.
    EXPECT_EQ(f.line.sent, std::string("\x1B[1;37;") + c.back + "\x1B[2J") << c.bg;
  }
}

TEST(ClearScreen, NonAnsiCallerGetsAFormFeedWhileTheLocalScreenGetsTheSequence) {
  testing::RemoteCaller f;
  CallRecord& r = f.door.record;
  r.ansiCapable = 0;
  r.ansiOn = -1;
  r.localDisplay = -1;
  // A mark in the old colour, so that the checks below prove the cell was really erased.
  f.screen.Put(5, 5, platform::Cell{'X', 7});
  ClearScreen(f.door, 1);
  EXPECT_EQ(f.line.sent, "\f");
  // 0x1F is background 1 with foreground 15.
  EXPECT_EQ(f.screen.At(5, 5), (platform::Cell{' ', 0x1F})) << "cleared in white on blue";
  EXPECT_EQ(f.screen.At(23, 80), (platform::Cell{' ', 0x1F}));
  EXPECT_EQ(f.screen.At(24, 1).attr, 0x4E) << "the status bar is drawn over the cleared rows";
  // Drawing the status bar on the lower rows must not leave the cursor there.
  EXPECT_EQ(f.screen.CursorRow(), 1);
  EXPECT_EQ(f.screen.CursorCol(), 1);
}

TEST(ClearScreen, HomesTheTrackedCursorAndKeepsTheTimeCurrentWithTheDisplayOff) {
  testing::RemoteCaller f;
  CallRecord& r = f.door.record;
  r.localMode = 1;
  r.localDisplay = 0;
  r.cursorRow = 12;
  r.cursorCol = 40;
  r.minutesLeft = 60;
  // 15 minutes have gone by from 11:50 to 12:05, so 45 of the 60 remain, even though nothing is
  // sent or drawn.
  r.doorStartMinute = 11 * 60 + 50;
  f.clock.Set(1994, 3, 15, 12, 5, 0);
  ClearScreen(f.door, 0);
  EXPECT_EQ(f.line.sent, "") << "local mode sends nothing";
  EXPECT_EQ(r.cursorRow, 1);
  EXPECT_EQ(r.cursorCol, 1);
  EXPECT_EQ(r.minutesLeftNow, 45);
  EXPECT_EQ(f.Row(24), std::string(80, ' ')) << "nothing drawn with the display off";
}

TEST(ClrEol, OutOfRangePositionsChangeNothing) {
  struct Position {
    int row, col;
  };
  // Each position breaks one limit by a single step: rows run from 1 to 23, because 24 belongs to
  // the status bar, and columns from 1 to 80.
  for (Position p : {Position{24, 1}, Position{0, 1}, Position{1, 81}, Position{1, 0}}) {
    testing::RemoteCaller f;
    CallRecord& r = f.door.record;
    r.localDisplay = -1;
    r.cursorRow = 4;
    r.cursorCol = 6;
    // The screen's cursor is set apart from the tracked one at 4,6, so an unwanted move of either
    // shows up.
    f.screen.SetCursor(9, 9);
    ClrEol(f.door, p.row, p.col, 0);
    EXPECT_EQ(f.line.sent, "") << p.row << "," << p.col;
    EXPECT_EQ(r.cursorRow, 4);
    EXPECT_EQ(r.cursorCol, 6);
    EXPECT_EQ(f.screen.CursorRow(), 9);
  }
}

TEST(ClrEol, RemoteCallerEndsAtTheClearedPosition) {
  testing::RemoteCaller f;
  CallRecord& r = f.door.record;
  r.cursorRow = 4;
  r.cursorCol = 6;
  ClrEol(f.door, 23, 1, 3);
  // The move is sent twice, before and after the erase. Between the two, background 3 is selected
  // as 46 and the line is erased from the cursor to its end.
  const std::string move = "\x1B[23;1f\x1B[0;30;40m\x1B[0m";
  EXPECT_EQ(f.line.sent, move + "\x1B[1;37;46m\x1B[0K" + move);
  EXPECT_EQ(r.cursorRow, 23);
  EXPECT_EQ(r.cursorCol, 1);
  EXPECT_EQ(f.screen.CursorRow(), 23);
  EXPECT_EQ(f.screen.CursorCol(), 1);
}

// In local mode the cursor returns to the tracked position, 5,10, after the erase, whereas for a
// remote caller it stays at the cleared position.
TEST(ClrEol, LocalModeErasesTheLocalLineAndKeepsTheTrackedPosition) {
  testing::RemoteCaller f;
  CallRecord& r = f.door.record;
  r.localMode = 1;
  r.localDisplay = -1;
  r.cursorRow = 5;
  r.cursorCol = 10;
  // Fills the whole row to show where the erase begins: columns 1 to 39 survive and the 41 from
  // column 40 to 80 go blank.
  for (int col = 1; col <= 80; ++col) f.screen.Put(12, col, platform::Cell{'X', 7});
  ClrEol(f.door, 12, 40, 1);
  EXPECT_EQ(f.line.sent, "");
  EXPECT_EQ(f.Row(12), std::string(39, 'X') + std::string(41, ' '));
  EXPECT_EQ(f.screen.At(12, 39).attr, 7);
  EXPECT_EQ(f.screen.At(12, 40).attr, 0x1F) << "erased in the background just selected";
  EXPECT_EQ(f.screen.At(13, 1).ch, ' ');
  EXPECT_EQ(r.cursorRow, 5);
  EXPECT_EQ(r.cursorCol, 10);
  EXPECT_EQ(f.screen.CursorRow(), 5);
  EXPECT_EQ(f.screen.CursorCol(), 10);
}

}  // namespace
}  // namespace tamarack
