// Transcripts for the console device's ANSI driver: push bytes, then check cells, attributes
// and the cursor. Every case is also fed split at each byte boundary and byte by byte.
#include "tamarack/platform/screen/ansi_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tamarack/platform/screen/text_screen.h"

namespace tamarack::platform {
namespace {

// Runs byte strings through an AnsiConsole that draws on a TextScreen and compares what is left
// behind. The rows of kCases serve two tests: one checks each row against its written
// expectations, the other, through Feed and Capture, checks that cutting the same input into
// pieces changes nothing. The cursor, cells and bell count are read from the screen but the
// attribute from the console, so a full comparison needs both objects. The tests after those two
// cover what a row cannot state, such as a scroll area, the kit's own colour or a second write.
struct Probe {
  int row, col;
  char ch;
  int attr;  // -1: not checked
};

// Rows and columns count from 1, and the cursor is where the next character would go, so "AB" from
// the home position ends at column 3. With no cells listed, only the cursor and the attribute are
// checked.
struct Case {
  const char* name;
  // A std::string rather than a char pointer, because one case holds a NUL byte and passes its
  // length, 4, explicitly.
  std::string input;
  int row, col;  // cursor afterwards
  int attr;      // the driver's attribute afterwards
  std::vector<Probe> cells;
};

// Exactly one row, so the character after it must land at 2,1. It has to stay above kCases, which
// reads it during its own initialisation.
const std::string kFill80(80, 'x');

// Attributes are in PC order: blink 0x80, background 0x70, bright 0x08, foreground 0x07. SGR
// numbers its colours differently, so 1;31;40 is 8 + 4 = 0x0C, and 34;43 is 0x61. Reverse swaps
// the two colours: 31;42 gives 0x24, then 7 makes it 0x42. Some literals are split in two because
// a hex escape takes every hex digit that follows: "\x07b" would be a single escape.
const Case kCases[] = {
    {"plain text in the default attribute", "AB", 1, 3, 7, {{1, 1, 'A', 7}, {1, 2, 'B', 7}}},
    {"position H, row then column", "\x1B[5;10HX", 5, 11, 7, {{5, 10, 'X', 7}}},
    {"position f as the output engine sends it", "\x1B[23;26fP", 23, 27, 7, {{23, 26, 'P', 7}}},
    {"missing numbers are 1", "\x1B[;7HX\x1B[4;H", 4, 1, 7, {{1, 7, 'X', 7}}},
    {"zero numbers are 1", "\x1B[0;0HX", 1, 2, 7, {{1, 1, 'X', 7}}},
    {"position beyond the screen is clamped",
     "\x1B[24;200HZ\x1B[99;3H",
     25,
     3,
     7,
     {{24, 80, 'Z', 7}}},
    {"bare H homes", "\x1B[9;9H\x1B[H", 1, 1, 7, {}},
    {"up and down", "\x1B[10;10H\x1B[3A\x1B[B", 8, 10, 7, {}},
    {"right and left", "\x1B[10;10H\x1B[5C\x1B[2D", 10, 13, 7, {}},
    {"moves clamp at the edges", "\x1B[2;2H\x1B[9A\x1B[9D", 1, 1, 7, {}},
    {"moves clamp at the far edges", "\x1B[50B\x1B[500C", 25, 80, 7, {}},
    {"move with 0 moves one", "\x1B[5;5H\x1B[0A", 4, 5, 7, {}},
    {"save and restore", "\x1B[3;4H\x1B[s\x1B[20;70H\x1B[uY", 3, 5, 7, {{3, 4, 'Y', 7}}},
    {"SGR bold red on black", "\x1B[1;31;40mR", 1, 2, 0x0C, {{1, 1, 'R', 0x0C}}},
    {"SGR normal colours", "\x1B[0;34;43mb", 1, 2, 0x61, {{1, 1, 'b', 0x61}}},
    {"SGR blink in place of the intensity digit",
     "\x1B[5;37;40mk",
     1,
     2,
     0x87,
     {{1, 1, 'k', 0x87}}},
    {"SGR bold then blink: bright and blinking",
     "\x1B[1;37;40m\x1B[5;37;40mE",
     1,
     2,
     0x8F,
     {{1, 1, 'E', 0x8F}}},
    {"SGR 0 resets to white on black", "\x1B[1;5;33;44m\x1B[0mn", 1, 2, 7, {{1, 1, 'n', 7}}},
    {"bare SGR resets", "\x1B[1;32m\x1B[m", 1, 1, 7, {}},
    {"SGR reverse", "\x1B[0;31;42m\x1B[7mv", 1, 2, 0x42, {{1, 1, 'v', 0x42}}},
    {"SGR concealed", "\x1B[1;33;44m\x1B[8mc", 1, 2, 0x11, {{1, 1, 'c', 0x11}}},
    {"SGR numbers it does not know are ignored", "\x1B[4;22;39;92;1;36m", 1, 1, 0x0B, {}},
    {"SGR empty parts count as 0", "\x1B[1;;32m", 1, 1, 0x02, {}},
    {"2J clears in the current attribute and homes",
     "\x1B[10;10HQ\x1B[0;37;44m\x1B[2J",
     1,
     1,
     0x17,
     {{10, 10, ' ', 0x17}, {25, 80, ' ', 0x17}}},
    {"K erases to the end of the line",
     "abcdef\x1B[1;3H\x1B[1;37;41m\x1B[0K",
     1,
     3,
     0x4F,
     {{1, 2, 'b', 7}, {1, 3, ' ', 0x4F}, {1, 80, ' ', 0x4F}}},
    {"bare K is 0K", "abc\x1B[1;2H\x1B[K", 1, 2, 7, {{1, 1, 'a', 7}, {1, 2, ' ', 7}}},
    {"1K erases from the line start",
     "abcdef\x1B[1;3H\x1B[1K",
     1,
     3,
     7,
     {{1, 3, ' ', 7}, {1, 4, 'd', 7}}},
    {"2K erases the whole line",
     "abcdef\x1B[1;3H\x1B[2K",
     1,
     3,
     7,
     {{1, 1, ' ', 7}, {1, 6, ' ', 7}}},
    {"0J erases below",
     "\x1B[2;1Hab\x1B[3;1Hcd\x1B[2;2H\x1B[J",
     2,
     2,
     7,
     {{2, 1, 'a', 7}, {2, 2, ' ', 7}, {3, 1, ' ', 7}}},
    {"CR and LF act separately", "ab\rc\nd", 2, 3, 7, {{1, 1, 'c', 7}, {2, 2, 'd', 7}}},
    {"BS steps back without erasing", "ab\b\bX", 1, 2, 7, {{1, 1, 'X', 7}, {1, 2, 'b', 7}}},
    {"BS stops at column 1", "\b\bA", 1, 2, 7, {{1, 1, 'A', 7}}},
    {"TAB to the next multiple of 8", "a\tb\tc", 1, 18, 7, {{1, 9, 'b', 7}, {1, 17, 'c', 7}}},
    {"TAB stops at column 80", "\x1B[1;79H\t\tZ", 2, 1, 7, {{1, 80, 'Z', 7}}},
    {"BEL is not drawn",
     "a\x07"
     "b",
     1,
     3,
     7,
     {{1, 1, 'a', 7}, {1, 2, 'b', 7}}},
    {"other control bytes are PC characters",
     std::string("\x01\x0C\x1A\0", 4),
     1,
     5,
     7,
     {{1, 1, '\x01', 7}, {1, 2, '\x0C', 7}, {1, 3, '\x1A', 7}, {1, 4, '\0', 7}}},
    {"high bytes are PC characters",
     "\xC9\xCD\xBB",
     1,
     4,
     7,
     {{1, 1, '\xC9', 7}, {1, 3, '\xBB', 7}}},
    {"wrap after column 80", kFill80 + "Y", 2, 2, 7, {{1, 80, 'x', 7}, {2, 1, 'Y', 7}}},
    {"line wrap off keeps writing in column 80",
     "\x1B[=7l\x1B[1;79Habc\x1B[=7h",
     1,
     80,
     7,
     {{1, 79, 'a', 7}, {1, 80, 'c', 7}, {2, 1, ' ', 7}}},
    {"mode sets are swallowed", "\x1B[=3h\x1B[?25l\x1B[4lA", 1, 2, 7, {{1, 1, 'A', 7}}},
    {"unknown CSI is swallowed",
     "\x1B[6n\x1B[2;3r\x1B[1 q\x1B[>c\x1B[5;1:2mA",
     1,
     2,
     7,
     {{1, 1, 'A', 7}}},
    {"two-byte escapes are swallowed",
     "\x1B"
     "7\x1B(B\x1B"
     "cA",
     1,
     2,
     7,
     {{1, 1, 'A', 7}}},
    {"ESC ESC starts over", "\x1B\x1B[3;3HA", 3, 4, 7, {{3, 3, 'A', 7}}},
    {"ESC before a PC character is dropped", "\x1B\xB0", 1, 2, 7, {{1, 1, '\xB0', 7}}},
    {"a control byte ends an unfinished sequence and acts",
     "\x1B[12\rA",
     1,
     2,
     7,
     {{1, 1, 'A', 7}}},
    {"a PC character ends an unfinished sequence and is drawn",
     "\x1B[3;\xDB",
     1,
     2,
     7,
     {{1, 1, '\xDB', 7}}},
    {"huge numbers are capped", "\x1B[99999999999999999999;5H", 25, 5, 7, {}},
    {"too many numbers are dropped",
     "\x1B[0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;31m",
     1,
     1,
     7,
     {}},
    {"the sixteenth number still counts", "\x1B[0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;32m", 1, 1, 2, {}},
};

// Holds the whole screen rather than chosen cells, so a stray write anywhere makes two runs
// differ. The bell count catches a BEL that is lost or rung twice, which leaves no mark in the
// cells.
struct State {
  std::vector<Cell> cells;
  int row, col;
  std::uint8_t attr;
  int bells;
  // Compares member by member, so a new field takes part at once, but Capture must fill it or both
  // sides would agree on a value nobody read.
  bool operator==(const State&) const = default;
};

State Capture(const TextScreen& screen, const AnsiConsole& console) {
  // The values follow the order of State's fields. Row and column are both int, so swapping those
  // fields there would still compile here.
  State s{{}, screen.CursorRow(), screen.CursorCol(), console.Attribute(), screen.Bells()};
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) s.cells.push_back(screen.At(r, c));
  }
  return s;
}

// One console takes all the pieces, so a sequence cut between two writes is finished only if the
// driver remembers its beginning.
State Feed(const std::vector<std::string_view>& pieces) {
  TextScreen screen;
  AnsiConsole console(screen);
  for (std::string_view p : pieces) console.Write(p);
  return Capture(screen, console);
}

TEST(AnsiConsole, Transcripts) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TextScreen screen;
    AnsiConsole console(screen);
    console.Write(c.input);
    EXPECT_EQ(screen.CursorRow(), c.row);
    EXPECT_EQ(screen.CursorCol(), c.col);
    EXPECT_EQ(console.Attribute(), c.attr);
    for (const Probe& p : c.cells) {
      SCOPED_TRACE(testing::Message() << "cell " << p.row << "," << p.col);
      // Where plain char is signed, '\xC9' is negative; the cast turns it into 201, the value the
      // cell holds.
      EXPECT_EQ(screen.At(p.row, p.col).ch, static_cast<std::uint8_t>(p.ch));
      if (p.attr >= 0) {
        EXPECT_EQ(screen.At(p.row, p.col).attr, p.attr);
      }
    }
  }
}

TEST(AnsiConsole, SplitInputGivesTheSameScreen) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string_view in = c.input;
    const State whole = Feed({in});
    // Both pieces are non-empty at each cut. "\x1B[5;10HX" has 8 bytes and so 7 cuts; the cut at 5
    // falls inside the number 10, whose digits must still be joined.
    for (std::size_t cut = 1; cut < in.size(); ++cut) {
      ASSERT_EQ(Feed({in.substr(0, cut), in.substr(cut)}), whole) << "split at " << cut;
    }
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < in.size(); ++i) bytes.push_back(in.substr(i, 1));
    EXPECT_EQ(Feed(bytes), whole) << "byte by byte";
  }
}

TEST(AnsiConsole, BellRingsTheScreen) {
  TextScreen screen;
  AnsiConsole console(screen);
  console.Write("\x07x\x07");
  EXPECT_EQ(screen.Bells(), 2);
}

TEST(AnsiConsole, ScrollsTheWholeScreenPastRow25) {
  TextScreen screen;
  screen.SetScrollArea(1, 23);  // the kit's area does not bind the console device
  AnsiConsole console(screen);
  // The cursor stands at 25,6 after "bar25", and LF keeps the column, so it ends there again. The
  // colour is set before the LF because the scroll fills the new row with it: 1;33;44 is 0x1E.
  console.Write("top\x1B[24;1Hbar24\x1B[25;1Hbar25\x1B[1;33;44m\n");
  EXPECT_EQ(screen.At(1, 1).ch, ' ');   // "top" went off the screen
  EXPECT_EQ(screen.At(23, 1).ch, 'b');  // row 24 moved up
  EXPECT_EQ(screen.At(24, 4).ch, '2');
  // The digit that tells the rows apart: an unscrolled row 24 would show the '4' of "bar24" here.
  EXPECT_EQ(screen.At(24, 5).ch, '5');
  EXPECT_EQ(screen.At(25, 1), (Cell{' ', 0x1E}));  // the new row in the driver's attribute
  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_EQ(screen.CursorCol(), 6);
}

TEST(AnsiConsole, BottomRightCornerScrollsAtOnce) {
  TextScreen screen;
  AnsiConsole console(screen);
  // The star is written at 25,80 and the wrap follows immediately, without waiting for another
  // character, so it is found one row higher.
  console.Write("first\x1B[25;80H*");
  EXPECT_EQ(screen.At(24, 80).ch, '*');
  EXPECT_EQ(screen.At(1, 1).ch, ' ');
  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_EQ(screen.CursorCol(), 1);
}

TEST(AnsiConsole, KeepsItsAttributeApartFromTheKitColour) {
  TextScreen screen;
  // Set before the console is built, so the test also shows that the driver does not start from
  // the screen's colour.
  screen.SetColour(14, 1);
  AnsiConsole console(screen);
  console.Write("a");
  // Both writers share the screen's cursor, so "b" follows "a" in column 2; only the colours are
  // separate.
  screen.Print("b");
  EXPECT_EQ(screen.At(1, 1).attr, 7);
  EXPECT_EQ(screen.At(1, 2).attr, 0x1E);
  EXPECT_EQ(console.Attribute(), 7);
}

TEST(AnsiConsole, OutputEngineTranscript) {
  // A continue prompt as the output engine sends it, then the clear and the erase it uses.
  TextScreen screen;
  AnsiConsole console(screen);
  // From column 26, " Press <" fills 26 to 33, ENTER 34 to 38 and "> to Continue " 39 to 52. ENTER
  // is 0x8F because 5;37;40 holds no 0, so the bold set just before it stays on.
  console.Write(
      "\x1B[1;37;44m\x1B[2J\r\n"
      "\x1B[23;26f\x1B[1;31;40m Press <\x1B[0m\x1B[1;37;40m\x1B[5;37;40mENTER\x1B[0m"
      "\x1B[1;31;40m> to Continue \x1B[0m");
  EXPECT_EQ(screen.At(1, 1), (Cell{' ', 0x1F}));
  EXPECT_EQ(screen.At(23, 26), (Cell{' ', 0x0C}));
  EXPECT_EQ(screen.At(23, 33), (Cell{'<', 0x0C}));
  EXPECT_EQ(screen.At(23, 34), (Cell{'E', 0x8F}));
  EXPECT_EQ(screen.At(23, 38), (Cell{'R', 0x8F}));
  EXPECT_EQ(screen.At(23, 39), (Cell{'>', 0x0C}));
  EXPECT_EQ(screen.At(23, 52), (Cell{' ', 0x0C}));
  EXPECT_EQ(screen.At(23, 53), (Cell{' ', 0x1F}));  // untouched: the clear's colour
  EXPECT_EQ(screen.CursorCol(), 53);
  EXPECT_EQ(console.Attribute(), 7);
  // Continues from 23,53, so the erase covers columns 53 to 80 and must leave the prompt's last
  // blank, in column 52, in its own colour.
  console.Write("\x1B[1;37;40m\x1B[0K\r\n");
  EXPECT_EQ(screen.At(23, 53), (Cell{' ', 0x0F}));
  EXPECT_EQ(screen.At(23, 80), (Cell{' ', 0x0F}));
  EXPECT_EQ(screen.At(23, 52), (Cell{' ', 0x0C}));
  EXPECT_EQ(screen.CursorRow(), 24);
  EXPECT_EQ(screen.CursorCol(), 1);
}

}  // namespace
}  // namespace tamarack::platform
