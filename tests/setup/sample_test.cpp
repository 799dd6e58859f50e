// The sample door directory as installed: its persuasion screen, drawn on the PC screen the
// door keeps, leaves free the cells the door writes the caller's name and count into (row 6
// from column 14, row 9 from column 34, to the end of the row), so neither cuts the drawing.
#include <gtest/gtest.h>

#include "platform/files.h"
#include "tamarack/platform/screen/ansi_console.h"
#include "tamarack/platform/screen/text_screen.h"
#include "tests/setup/installed.h"

namespace {

using namespace tamarack::testing::installed;

TEST(Sample, ScreenLeavesTheNameAndCountFree) {
  tamarack::platform::TextScreen screen;
  tamarack::platform::AnsiConsole console{screen};
  console.Write(tamarack::platform::ReadFileBytes(Share() / "sample/mari!.scr"));
  struct Free {
    int row, fromCol;
  } frees[] = {{6, 14}, {9, 34}};
  for (const Free& f : frees) {
    for (int col = f.fromCol; col <= tamarack::platform::kScreenCols; ++col) {
      EXPECT_EQ(screen.At(f.row, col).ch, ' ') << "row " << f.row << ", column " << col;
    }
  }
  // The rest of the drawing is there: the box's corners.
  EXPECT_EQ(screen.At(1, 1).ch, 0xC9);
  EXPECT_EQ(screen.At(6, 1).ch, 0xBA);
}

}  // namespace
