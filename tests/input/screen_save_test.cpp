// The screen save and the repaint: the copy of the local screen, one PrintAt per run of equally
// coloured cells, and the repainted screen on both sides equal to the saved one.
#include "tamarack/display/screen_save.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tamarack/base/failure.h"
#include "tamarack/display/screen_restore.h"
#include "tamarack/platform/screen/ansi_console.h"
#include "tests/input/caller.h"

namespace {

using tamarack::kTextScreenWords;
using tamarack::testing::Caller;
using Image = std::vector<std::uint16_t>;

// A cell word: character low, attribute high.
std::uint16_t Word(char ch, int attr) {
  // The character passes through unsigned char because char may be signed: a glyph of 0x80 or
  // above would be sign-extended and set all the attribute bits. Word('A', 0x1E) gives 0x1E41.
  return static_cast<std::uint16_t>(attr << 8 | static_cast<unsigned char>(ch));
}

Image Blank(int attr = 7) {
  return Image(kTextScreenWords, Word(' ', attr));
}

// Rows and columns count from 1, so row 24, column 1 is word 23 * 80 = 1840. Nothing stops at
// column 80: longer text runs on into the next row, and the caller must keep it inside the image.
void Put(Image& image, int row, int col, std::string_view text, int attr) {
  for (char ch : text) image[static_cast<std::size_t>((row - 1) * 80 + col++ - 1)] = Word(ch, attr);
}

// Rows 1-23 of a screen after the repaint: what the caller's terminal shows.
tamarack::platform::TextScreen CallerScreen(const std::string& sent) {
  tamarack::platform::TextScreen screen;
  // All 25 rows scroll here, whereas the local screen stops scrolling at row 23 while its two
  // bottom rows are in use.
  screen.SetScrollArea(1, 25);
  tamarack::platform::AnsiConsole console(screen);
  console.Write(sent);
  return screen;
}

TEST(ScreenSave, CopiesTheTextPageWhateverPageAndMode) {
  // Page 3 is tried without the fast copy; all three pairs must give the same image.
  for (const auto& [page, fastCopy] : {std::pair{0, 1}, std::pair{0, 0}, std::pair{3, 0}}) {
    Caller f;
    f.screen.Put(1, 1, {'A', 0x1E});
    f.screen.Put(25, 80, {'Z', 0x70});
    // The prefill 0xFFFF differs from every expected word, so a cell the save skipped would show
    // up.
    Image image(kTextScreenWords, 0xFFFF);
    tamarack::ScreenSave(f.door, image, page, fastCopy);
    EXPECT_EQ(image[0], 0x1E41);
    EXPECT_EQ(image[1], 0x0720);
    // Row 25, column 80 is word 24 * 80 + 79 = 1999, the last one: the save takes in the two
    // bottom rows as well.
    EXPECT_EQ(image[1999], 0x705A);
  }
}

TEST(ScreenSave, TooSmallAnImageIsARunTimeFailureAtLocationZero) {
  Caller f;
  // One word short of the 2000 that a screen of 25 rows by 80 columns needs.
  Image image(1999);
  // A location other than 0 is set beforehand, so the 0 expected below must come from the failing
  // save and not from a leftover value.
  f.door.kit.location = 9906;
  try {
    tamarack::ScreenSave(f.door, image, 0, 1);
    FAIL() << "no failure";
  } catch (const tamarack::RunTimeFailure& e) {
    EXPECT_EQ(e.errNum, tamarack::err::kSubscriptOutOfRange);
    EXPECT_EQ(e.location, 0);
  }
}

TEST(ScreenRestore, UniformScreenTakesOneCallPerRow) {
  Caller f;
  Image image = Blank(0x1E);  // yellow on blue everywhere
  Put(image, 24, 1, "STATUS ROW", 0x70);
  tamarack::ScreenRestore(f.door, image);
  const std::string& sent = f.line.sent;
  // Attribute 0x1E splits into background 1 (44) and foreground 14, which is bright (1) plus
  // yellow (33).
  const std::string row = std::string("\x1B[1;33;44m") + std::string(80, ' ') + "\x1B[0m";
  // Of the 23 rows painted, the last goes out without a line end, which leaves the cursor in row
  // 23 at column 80.
  EXPECT_EQ(Caller::Count(sent, row + "\r\n"), 22);
  EXPECT_EQ(Caller::Count(sent, row), 23);
  EXPECT_NE(sent.find("\x1B[23;1f" + row), std::string::npos);
  EXPECT_EQ(sent.find("STATUS"), std::string::npos);  // rows 24 and 25 never reach the caller
  EXPECT_EQ(f.door.record.cursorRow, 23);
  EXPECT_EQ(f.door.record.cursorCol, 80);
}

TEST(ScreenRestore, ColourChangeInARowGivesThreeCalls) {
  Caller f;
  Image image = Blank();
  // Seventy characters from column 11 reach exactly column 80, so the row changes colour once.
  Put(image, 2, 11, std::string(70, '#'), 0x0C);  // light red from column 11 to the end
  tamarack::ScreenRestore(f.door, image);
  const std::string& sent = f.line.sent;
  // The ten blanks go out in the old colour, then the first changed cell by itself, then the other
  // 69. Each piece is positioned and coloured anew, and the line end follows the last one.
  EXPECT_NE(sent.find("\x1B[2;1f\x1B[0;37;40m" + std::string(10, ' ') + "\x1B[0m" +
                      "\x1B[2;11f\x1B[1;31;40m#\x1B[0m" + "\x1B[2;12f\x1B[1;31;40m" +
                      std::string(69, '#') + "\x1B[0m\r\n"),
            std::string::npos);
  // The next row starts in the colour the last one ended in: its blanks follow the change.
  EXPECT_NE(sent.find("\x1B[3;1f\x1B[1;31;40m\x1B[0m\x1B[3;1f\x1B[0;37;40m \x1B[0m"),
            std::string::npos);
}

TEST(ScreenRestore, BlinkingCellsBlinkWithTheirForegroundBelowSixteen) {
  Caller f;
  Image image = Blank();
  Put(image, 1, 1, "B", 0x8F);                    // blinking bright white
  // Word 1 is row 1, column 2. Its character 0 must reach the caller as a blank, while the
  // attribute 0x84 is kept on the local screen.
  image[1] = static_cast<std::uint16_t>(0x8400);  // blinking red, character 0
  tamarack::ScreenRestore(f.door, image);
  const std::string& sent = f.line.sent;
  EXPECT_NE(sent.find("\x1B[1;37;40m\x1B[5;37;40mB\x1B[0m"), std::string::npos);
  EXPECT_NE(sent.find("\x1B[1;2f\x1B[5;31;40m \x1B[0m"), std::string::npos);
  EXPECT_EQ(f.screen.At(1, 1).attr, 0x8F);
  EXPECT_EQ(f.screen.At(1, 2).attr, 0x84);
}

TEST(ScreenRestore, RepaintEqualsTheSavedScreenOnBothSides) {
  Caller f;
  Image image = Blank();
  // The texts are full of punctuation such as | * @ ~ and {, with a ^ in row 23. ShowFile's mode 2
  // treats ^ as a colour code, but a repaint must show each of these as it stands.
  Put(image, 1, 1, "+-----------+  user@host  |x| y|  100% *done*  {braces}", 0x0F);
  Put(image, 5, 30, "| boxed | text | x*|y|z %@w@ *%~q~", 0x1B);
  Put(image, 12, 1, std::string(80, '='), 0x4E);
  Put(image, 22, 75, "corner", 0x02);
  Put(image, 23, 1, "the last row ~tilde~ `grave`", 0x8A);
  // These are the last two cells painted. Filling column 80 of row 23 must not scroll either
  // screen, or the rows compared below would be shifted.
  Put(image, 23, 79, "@^", 0x07);
  tamarack::ScreenRestore(f.door, image);
  const tamarack::platform::TextScreen remote = CallerScreen(f.line.sent);
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const std::uint16_t expected = image[static_cast<std::size_t>((row - 1) * 80 + col - 1)];
      const tamarack::platform::Cell want{static_cast<std::uint8_t>(expected & 0xFF),
                                          static_cast<std::uint8_t>(expected >> 8)};
      // ASSERT ends the test at the first wrong cell; a shifted picture would otherwise report up
      // to 1840 of them.
      ASSERT_EQ(f.screen.At(row, col), want) << "local " << row << "," << col;
      ASSERT_EQ(remote.At(row, col), want) << "remote " << row << "," << col;
    }
  }
  EXPECT_EQ(f.door.record.literalOutput, 0);
}

TEST(ScreenRestore, CellsThatWouldActAsControlsAreRepaintedAsBlanks) {
  Caller f;
  Image image = Blank();
  const std::string controls{'a', '\x1b', '[', '2', 'J', '\r', '\n', '\f', '\b', '\t', '\a', 'z'};
  Put(image, 3, 1, controls, 7);
  tamarack::ScreenRestore(f.door, image);
  // ESC and the six controls after "[2J" each become one blank, so the twelve cells keep their
  // columns and the z stays in column 12.
  EXPECT_NE(f.line.sent.find("a [2J      z"), std::string::npos);
  EXPECT_EQ(f.Row(3).substr(0, 12), "a [2J      z");
  EXPECT_EQ(f.Row(1), std::string(80, ' '));
}

TEST(ScreenRestore, TooSmallAnImageIsReported) {
  Caller f;
  Image image(100);
  // The failure raised inside ScreenRestore is caught by Run and written to the log. It carries
  // location 9950, where the one from ScreenSave carries 0.
  const int code = f.Run([&](tamarack::Door& d) { tamarack::ScreenRestore(d, image); });
  EXPECT_EQ(code, 0);
  const std::string log = f.dir.Read("TAMRAK.ERR");
  EXPECT_NE(log.find("ERROR #  9  in Line 9950 "), std::string::npos) << log;
}

}  // namespace
