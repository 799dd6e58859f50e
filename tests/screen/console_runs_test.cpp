// The console driver and the kit's Print write runs of characters a row at a time: a long run
// (wrapping, scrolling the screen many times over, with line wrap on and off) leaves the same
// cells, cursor and attribute as the same bytes written one at a time.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tamarack/platform/screen/ansi_console.h"
#include "tamarack/platform/screen/text_screen.h"

namespace tamarack::platform {
namespace {

struct State {
  std::array<Cell, kScreenRows * kScreenCols> cells;
  int row, col;
  std::uint8_t attr;
  bool operator==(const State&) const = default;
};

State Console(std::string_view bytes, bool oneAtATime) {
  TextScreen screen;
  screen.SetScrollArea(1, 23);
  AnsiConsole console(screen);
  if (oneAtATime) {
    for (std::size_t i = 0; i < bytes.size(); ++i) console.Write(bytes.substr(i, 1));
  } else {
    console.Write(bytes);
  }
  return {screen.Cells(), screen.CursorRow(), screen.CursorCol(), console.Attribute()};
}

// Text with runs of every length from 0 past a screen, colour changes, cursor moves, line
// wrap switched off and on, and the controls the driver acts on.
std::string RandomConsoleText(std::mt19937& rng) {
  static constexpr const char* kBetween[] = {"\x1B[1;33;44m",
                                             "\x1B[0m",
                                             "\x1B[5;31;40m",
                                             "\r\n",
                                             "\n",
                                             "\r",
                                             "\b",
                                             "\t",
                                             "\a",
                                             "\x1B[?7l",
                                             "\x1B[?7h",
                                             "\x1B[=7l",
                                             "\x1B[25;75H",
                                             "\x1B[1;1H",
                                             "\x1B[K",
                                             "\x1B[s",
                                             "\x1B[u",
                                             "\x1B[2J",
                                             "\x1BX",
                                             "\x1B[3A"};
  std::uniform_int_distribution<int> pieces(1, 12), between(0, std::size(kBetween) - 1),
      length(0, 3), shortRun(0, 90), longRun(0, 2500), byte(0x20, 0xFF);
  std::string out;
  for (int p = pieces(rng); p > 0; --p) {
    const int kind = length(rng);
    const int n = kind == 0 ? longRun(rng) : shortRun(rng);
    for (int i = 0; i < n; ++i) {
      const char c = static_cast<char>(byte(rng));
      out.push_back(c == '\x1b' ? '.' : c);
    }
    out += kBetween[between(rng)];
  }
  return out;
}

TEST(ConsoleRuns, ARunLeavesWhatItsCharactersOneByOneLeave) {
  std::mt19937 rng(19940315);  // fixed: every run checks the same texts
  for (int i = 0; i < 400; ++i) {
    const std::string text = RandomConsoleText(rng);
    ASSERT_EQ(Console(text, false), Console(text, true)) << "text " << i;
  }
}

TEST(ConsoleRuns, WithoutLineWrapTheLastColumnTakesEachCharacterInTurn) {
  const std::string text = "\x1B[?7l\x1B[3;70H" + std::string(10, 'a') + "bcdefZ";
  EXPECT_EQ(Console(text, false), Console(text, true));
  TextScreen screen;
  AnsiConsole console(screen);
  console.Write(text);
  EXPECT_EQ(screen.At(3, 79).ch, 'a');
  EXPECT_EQ(screen.At(3, 80).ch, 'Z');
  EXPECT_EQ(screen.At(4, 1).ch, ' ');
  EXPECT_EQ(screen.CursorCol(), 80);
}

TEST(ConsoleRuns, AScreenfulAndMoreScrollsTheWholeScreen) {
  // 30 rows of 80 from the home position: the first 6 rows went off the top.
  std::string text;
  for (int r = 0; r < 30; ++r) text += std::string(80, static_cast<char>('A' + r));
  TextScreen screen;
  screen.SetScrollArea(1, 23);
  AnsiConsole console(screen);
  console.Write("\x1B[1;37;41m" + text);
  EXPECT_EQ(screen.At(1, 1).ch, 'A' + 6);
  EXPECT_EQ(screen.At(24, 80).ch, 'A' + 29);
  EXPECT_EQ(screen.At(25, 1), (Cell{' ', 0x4F}));  // the new row in the driver's attribute
  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_EQ(screen.CursorCol(), 1);
}

TEST(ConsoleRuns, VersionMovesWithEveryRun) {
  TextScreen screen;
  AnsiConsole console(screen);
  const std::uint64_t before = screen.Version();
  console.Write("x");
  EXPECT_GT(screen.Version(), before);
  const std::uint64_t after = screen.Version();
  console.Write(std::string(5000, 'y'));
  EXPECT_GT(screen.Version(), after);
}

TEST(ConsoleRuns, PrintOfALongTextIsPrintOfEachCharacter) {
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> length(0, 3000), byte(0, 255), col(1, 80), row(1, 25);
  for (int i = 0; i < 200; ++i) {
    std::string text(static_cast<std::size_t>(length(rng)), ' ');
    for (char& c : text) c = static_cast<char>(byte(rng));
    TextScreen whole, single;
    for (TextScreen* s : {&whole, &single}) {
      s->SetScrollArea(1, 23);
      s->SetColour(14, 1);
    }
    const int r = row(rng), c = col(rng);
    whole.SetCursor(r, c);
    single.SetCursor(r, c);
    whole.Print(text);
    for (std::size_t k = 0; k < text.size(); ++k) single.Print(std::string_view(text).substr(k, 1));
    ASSERT_EQ(whole.Cells(), single.Cells()) << "text " << i;
    ASSERT_EQ(whole.CursorRow(), single.CursorRow());
    ASSERT_EQ(whole.CursorCol(), single.CursorCol());
  }
}

}  // namespace
}  // namespace tamarack::platform
