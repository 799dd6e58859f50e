// Big block letters, attribute packing and the local backspace on the emulated screen.
#include "tamarack/display/screen_primitives.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/display/font8x8.h"
#include "tests/support/fake_door.h"

namespace tamarack {
namespace {

using platform::Cell;

struct AttrCase {
  int fg, bg, attr;
};
const AttrCase kMakeCases[] = {
    {31, 4, 207}, {7, 0, 7}, {15, 9, 159}, {14, 1, 0x1E}, {16, 7, 0xF0}, {0, 15, 0xF0},
};
struct SplitCase {
  int attr, fg, bg;
};
const SplitCase kSplitCases[] = {
    {207, 31, 4}, {30, 14, 1}, {7, 7, 0}, {0x80, 16, 0}, {0xFF, 31, 7}, {0x70, 0, 7},
};

struct BackspaceCase {
  int row, col;            // cursor before
  int blankRow, blankCol;  // the cell blanked and returned
};
const BackspaceCase kBackspaceCases[] = {
    {5, 1, 4, 80},  // column 1: the last column of the row above
    {1, 1, 1, 1},   // top-left corner: that cell
    {7, 12, 7, 11},
    {25, 80, 25, 79},
};

TEST(ScreenPrimitives, MakeAttribute) {
  for (const AttrCase& c : kMakeCases) {
    EXPECT_EQ(MakeAttribute(c.fg, c.bg), c.attr) << c.fg << " on " << c.bg;
  }
}

TEST(ScreenPrimitives, SplitAttribute) {
  for (const SplitCase& c : kSplitCases) {
    EXPECT_EQ(SplitAttribute(c.attr), std::make_pair(c.fg, c.bg)) << c.attr;
  }
}

TEST(ScreenPrimitives, ErrorBanner) {
  testing::FakeDoor fd;
  platform::TextScreen& screen = fd.screen;
  // Something on the screen beforehand must show between the strokes.
  for (int r = 1; r <= platform::kScreenRows; ++r) screen.Fill(r, 1, 80, Cell{'.', 0x17});
  BigText(fd.door, "ERROR!", "#", 8, 20, 207);

  int drawn = 0;
  for (int r = 1; r <= platform::kScreenRows; ++r) {
    for (int c = 1; c <= platform::kScreenCols; ++c) {
      const Cell cell = screen.At(r, c);
      if (cell.ch == '#') {
        ++drawn;
        EXPECT_EQ(cell.attr, 207);
        EXPECT_TRUE(r >= 8 && r <= 15 && c >= 20 && c <= 67) << r << "," << c;
      } else {
        EXPECT_EQ(cell, (Cell{'.', 0x17})) << r << "," << c;
      }
    }
  }
  // Every set bit of the six glyphs, and nothing else, was drawn.
  int bits = 0;
  for (char ch : std::string("ERROR!")) {
    for (std::uint8_t row : kFont8x8[static_cast<unsigned char>(ch)]) {
      for (int b = 0; b < 8; ++b) bits += (row >> b) & 1;
    }
  }
  EXPECT_EQ(drawn, bits);
  // The top row of the 'E' (first glyph), cell by cell.
  const std::uint8_t eTop = kFont8x8['E'][0];
  for (int b = 0; b < 8; ++b) {
    EXPECT_EQ(screen.At(8, 20 + b).ch == '#', ((eTop >> (7 - b)) & 1) == 1) << b;
  }
  // The cursor is left on the last cell written: the rightmost set bit of the bottom row.
  int lastRow = 0, lastCol = 0;
  for (int r = 15; r >= 8 && lastRow == 0; --r) {
    for (int c = 67; c >= 20; --c) {
      if (screen.At(r, c).ch == '#') {
        lastRow = r;
        lastCol = c;
        break;
      }
    }
  }
  EXPECT_EQ(screen.CursorRow(), lastRow);
  EXPECT_EQ(screen.CursorCol(), lastCol);
}

TEST(ScreenPrimitives, FontTableHasInkWhereExpected) {
  // A check of the generated table: every printable ASCII character but the space has ink;
  // the space and code 0 are blank.
  for (int code = 33; code < 127; ++code) {
    int ink = 0;
    for (std::uint8_t row : kFont8x8[code]) ink += row != 0;
    EXPECT_GT(ink, 0) << code;
  }
  for (std::uint8_t row : kFont8x8[' ']) EXPECT_EQ(row, 0);
  for (std::uint8_t row : kFont8x8[0]) EXPECT_EQ(row, 0);
}

TEST(ScreenPrimitives, BigTextEmptyTextDoesNothing) {
  testing::FakeDoor fd;
  fd.screen.SetCursor(3, 4);
  const auto before = fd.screen.TextPage();
  BigText(fd.door, "", "#", 8, 20, 207);
  EXPECT_EQ(fd.screen.TextPage(), before);
  EXPECT_EQ(fd.screen.CursorRow(), 3);
  EXPECT_EQ(fd.screen.CursorCol(), 4);
}

TEST(ScreenPrimitives, BigTextEmptyFillDrawsFullBlocks) {
  testing::FakeDoor fd;
  BigText(fd.door, "H", "", 1, 1, 0x1F);
  const std::uint8_t top = kFont8x8['H'][0];
  for (int b = 0; b < 8; ++b) {
    const bool set = ((top >> (7 - b)) & 1) != 0;
    EXPECT_EQ(fd.screen.At(1, 1 + b), set ? (Cell{219, 0x1F}) : Cell{}) << b;
  }
}

TEST(ScreenPrimitives, BigTextOffTheScreenIsClipped) {
  // Eleven characters from column 1 run past column 80: the part beyond is not drawn, and
  // nothing spills into other rows.
  testing::FakeDoor fd;
  BigText(fd.door, "MMMMMMMMMMM", "#", 20, 1, 7);
  for (int c = 1; c <= 80; ++c) {
    for (int r = 1; r < 20; ++r) ASSERT_EQ(fd.screen.At(r, c), Cell{}) << r << "," << c;
  }
  int inkRow20 = 0;
  for (int c = 1; c <= 80; ++c) inkRow20 += fd.screen.At(20, c).ch == '#';
  int perGlyph = 0;
  for (int b = 0; b < 8; ++b) perGlyph += (kFont8x8['M'][0] >> b) & 1;
  EXPECT_EQ(inkRow20, 10 * perGlyph);
}

TEST(ScreenPrimitives, LocalBackspace) {
  for (const BackspaceCase& c : kBackspaceCases) {
    SCOPED_TRACE(::testing::Message() << "from " << c.row << "," << c.col);
    testing::FakeDoor fd;
    for (int r = 1; r <= platform::kScreenRows; ++r) fd.screen.Fill(r, 1, 80, Cell{'x', 0x1E});
    fd.screen.SetCursor(c.row, c.col);
    EXPECT_EQ(LocalBackspace(fd.door), std::make_pair(c.blankRow, c.blankCol));
    // The blank keeps the cell's colour (teletype output), and only that cell changed.
    EXPECT_EQ(fd.screen.At(c.blankRow, c.blankCol), (Cell{' ', 0x1E}));
    int blanks = 0;
    for (int r = 1; r <= platform::kScreenRows; ++r) {
      for (int col = 1; col <= 80; ++col) blanks += fd.screen.At(r, col).ch == ' ';
    }
    EXPECT_EQ(blanks, 1);
  }
}

}  // namespace
}  // namespace tamarack
