// The screen model: kit text output within the scrolling area, the BIOS-style calls and the
// text page.
#include "tamarack/platform/screen/text_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace tamarack::platform {
namespace {

std::string RowText(const TextScreen& s, int row) {
  std::string out;
  for (int c = 1; c <= kScreenCols; ++c) out += static_cast<char>(s.At(row, c).ch);
  return out;
}

TEST(TextScreen, PrintScrollsOnlyTheAreaAndLeavesTheBarRows) {
  TextScreen s;
  s.SetScrollArea(1, 25);
  s.SetCursor(24, 1);
  s.SetColour(0, 7);
  s.Print("status 24");
  s.SetCursor(25, 1);
  s.Print("status 25");
  s.SetScrollArea(1, 23);
  s.SetColour(15, 0);
  s.SetCursor(1, 1);
  s.Print("line 1");
  for (int i = 2; i <= 30; ++i) {
    s.NewLine();
    s.Print("line " + std::to_string(i));
  }
  EXPECT_EQ(RowText(s, 1).substr(0, 7), "line 8 ");
  EXPECT_EQ(RowText(s, 23).substr(0, 7), "line 30");
  EXPECT_EQ(RowText(s, 24).substr(0, 9), "status 24");
  EXPECT_EQ(RowText(s, 25).substr(0, 9), "status 25");
  EXPECT_EQ(s.At(24, 1).attr, 0x70);
  EXPECT_EQ(s.CursorRow(), 23);
  EXPECT_EQ(s.CursorCol(), 8);
}

TEST(TextScreen, ScrollUpMovesEveryRowOfTheRangeUpByOne) {
  // Every cell distinct, then each range scrolled: the rows of the range move up one, its
  // bottom row is blank in the given colour, every other row and the cursor stay.
  struct Range {
    int top, bottom;
  };
  for (const Range r : {Range{1, 25}, Range{1, 23}, Range{2, 24}, Range{5, 6}, Range{10, 10},
                        Range{25, 25}, Range{1, 1}}) {
    TextScreen s;
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int col = 1; col <= kScreenCols; ++col) {
        s.Put(row, col,
              Cell{static_cast<std::uint8_t>(row * 7 + col), static_cast<std::uint8_t>(row)});
      }
    }
    s.SetCursor(12, 34);
    const auto before = s.Cells();
    const std::uint64_t version = s.Version();
    s.ScrollUp(r.top, r.bottom, 0x1E);
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int col = 1; col <= kScreenCols; ++col) {
        const auto at = [&](int rr) { return before[(rr - 1) * kScreenCols + (col - 1)]; };
        Cell expected = at(row);
        if (row >= r.top && row < r.bottom) expected = at(row + 1);
        if (row == r.bottom) expected = Cell{' ', 0x1E};
        ASSERT_EQ(s.At(row, col), expected)
            << r.top << "-" << r.bottom << " at " << row << "," << col;
      }
    }
    EXPECT_EQ(s.CursorRow(), 12);
    EXPECT_EQ(s.CursorCol(), 34);
    EXPECT_GT(s.Version(), version);
  }
}

TEST(TextScreen, PrintWrapsAfterColumn80AndScrollsAtTheAreaBottom) {
  TextScreen s;
  s.SetScrollArea(1, 23);
  s.SetColour(14, 1);
  s.SetCursor(1, 1);
  s.Print("first");
  s.SetCursor(23, 79);
  s.Print("abc");
  EXPECT_EQ(s.At(22, 79).ch, 'a');  // row 23 moved up when the text wrapped
  EXPECT_EQ(s.At(22, 80).ch, 'b');
  EXPECT_EQ(s.At(23, 1), (Cell{'c', 0x1E}));
  EXPECT_EQ(s.At(23, 2), (Cell{' ', 0x1E}));  // the new row is blank in the current colour
  EXPECT_EQ(s.At(1, 1).ch, ' ');
  EXPECT_EQ(s.CursorRow(), 23);
  EXPECT_EQ(s.CursorCol(), 2);
}

TEST(TextScreen, ClearAreaClearsOnlyTheAreaAndHomesToItsTop) {
  TextScreen s;
  s.SetCursor(24, 1);
  s.Print("bar");
  s.SetCursor(5, 5);
  s.Print("text");
  s.SetScrollArea(1, 23);
  s.SetColour(7, 1);
  s.ClearArea();
  EXPECT_EQ(s.At(5, 5), (Cell{' ', 0x17}));
  EXPECT_EQ(s.At(24, 1).ch, 'b');
  EXPECT_EQ(s.CursorRow(), 1);
  EXPECT_EQ(s.CursorCol(), 1);
}

TEST(TextScreen, BiosCalls) {
  TextScreen s;
  s.SetCursor(3, 80);
  s.WriteCharAttr('W', 0x4E);
  EXPECT_EQ(s.At(3, 80), (Cell{'W', 0x4E}));
  EXPECT_EQ(s.CursorCol(), 80);  // the cursor stays
  s.Teletype('T');               // keeps the cell's attribute, advances and wraps
  EXPECT_EQ(s.At(3, 80), (Cell{'T', 0x4E}));
  EXPECT_EQ(s.CursorRow(), 4);
  EXPECT_EQ(s.CursorCol(), 1);
  s.Teletype(8);
  EXPECT_EQ(s.CursorCol(), 1);  // BS stops at column 1
  s.Teletype('a');
  s.Teletype('b');
  s.Teletype(8);
  s.Teletype(13);
  EXPECT_EQ(s.CursorCol(), 1);
  s.Teletype(7);
  EXPECT_EQ(s.Bells(), 1);
  EXPECT_EQ(s.At(4, 2).ch, 'b');
  s.SetCursor(25, 1);
  s.Teletype(10);  // LF at the bottom scrolls the whole screen
  EXPECT_EQ(s.At(3, 1).ch, 'a');
}

TEST(TextScreen, TextPageHoldsCharacterLowAttributeHigh) {
  TextScreen s;
  s.Put(1, 1, Cell{'A', 0xCF});
  s.Put(25, 80, Cell{0xDB, 0x1E});
  const auto page = s.TextPage();
  EXPECT_EQ(page[0], 0xCF41);
  EXPECT_EQ(page[1], 0x0720);
  EXPECT_EQ(page[1999], 0x1EDB);
}

TEST(TextScreen, OutOfRangeIsClampedOrIgnored) {
  TextScreen s;
  s.SetCursor(0, 99);
  EXPECT_EQ(s.CursorRow(), 1);
  EXPECT_EQ(s.CursorCol(), 80);
  s.Put(26, 1, Cell{'x', 1});
  s.Fill(0, 1, 80, Cell{'x', 1});
  s.Fill(2, -5, 200, Cell{'y', 2});
  EXPECT_EQ(s.At(26, 1), Cell{});
  EXPECT_EQ(s.At(2, 1).ch, 'y');
  EXPECT_EQ(s.At(2, 80).ch, 'y');
  s.SetScrollArea(20, 10);  // inverted: ignored
  EXPECT_EQ(s.ScrollTop(), 1);
  EXPECT_EQ(s.ScrollBottom(), 25);
}

}  // namespace
}  // namespace tamarack::platform
