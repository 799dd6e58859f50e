// The curses view on a pseudo-terminal. Its output is fed back through our own console driver
// (a terminal description made of exactly the sequences that driver knows), so the test sees
// the cells the sysop's terminal would show.
#include "platform/screen/terminal_view.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/screen/cp437.h"
#include "tamarack/platform/screen/ansi_console.h"
#include "tests/screen/pty.h"
#include "tests/support/fake_door.h"

namespace tamarack::platform {
namespace {

constexpr const char* kTermType = "tamarack-cons";
constexpr const char* kTermSource =
    "tamarack-cons|sequences of the console driver,\n"
    "\tam, colors#8, cols#80, it#8, lines#25, pairs#64,\n"
    "\tbel=^G, blink=\\E[5m, bold=\\E[1m, clear=\\E[2J, cr=\\r,\n"
    "\tcub=\\E[%p1%dD, cub1=\\E[D, cud=\\E[%p1%dB, cud1=\\E[B,\n"
    "\tcuf=\\E[%p1%dC, cuf1=\\E[C, cup=\\E[%i%p1%d;%p2%dH,\n"
    "\tcuu=\\E[%p1%dA, cuu1=\\E[A, el=\\E[K, home=\\E[H, ht=^I,\n"
    "\top=\\E[37;40m, setab=\\E[4%p1%dm, setaf=\\E[3%p1%dm, sgr0=\\E[0m,\n";

// Compiles the terminal description once per test binary into a temporary directory.
class TermInfo {
 public:
  TermInfo() {
    std::ofstream(dir_ / "cons.src") << kTermSource;
    const std::string cmd = "tic -x -o '" + dir_.Path().string() + "' '" +
                            (dir_ / "cons.src").string() + "' >/dev/null 2>&1";
    ok_ = std::system(cmd.c_str()) == 0;
    if (ok_) setenv("TERMINFO", dir_.Path().c_str(), 1);
  }
  bool Ok() const { return ok_; }

 private:
  testing::TempDir dir_;
  bool ok_ = false;
};

const TermInfo& SharedTermInfo() {
  static const TermInfo info;  // built once; tests only read it
  return info;
}

// A screen with PC box characters, all 16 foregrounds on several backgrounds, and blink.
void DrawSample(TextScreen& s) {
  s.Put(1, 1, Cell{0xC9, 0x1F});
  s.Fill(1, 2, 79, Cell{0xCD, 0x1F});
  s.Put(1, 80, Cell{0xBB, 0x1F});
  for (int fg = 0; fg < 16; ++fg) {
    for (int bg = 0; bg < 8; ++bg) {
      if ((fg & 7) == 0 && bg == 0) continue;  // no colour pair for it on 8 colours
      s.Put(3 + bg, 1 + fg * 2,
            Cell{static_cast<std::uint8_t>('A' + fg), static_cast<std::uint8_t>(bg * 16 + fg)});
    }
  }
  s.Put(12, 10, Cell{'B', 0x8C});  // blinking light red
  s.Put(12, 11, Cell{0xDB, 0xCF});
  s.Put(20, 5, Cell{0xB1, 0x4E});
  s.SetCursor(15, 33);
}

class TerminalViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SharedTermInfo().Ok()) GTEST_SKIP() << "tic could not build the terminal description";
    ASSERT_TRUE(pty_.Ok());
  }
  std::unique_ptr<TerminalView> Open() {
    std::string error;
    auto fd = std::make_shared<TerminalFd>(pty_.OpenSlave());
    auto view = TerminalView::Open(fd, TerminalSettings{kTermType, false}, error);
    EXPECT_TRUE(view) << error;
    return view;
  }
  // Feeds what the view sent into the console driver standing in for the terminal.
  void Replay() { console_.Write(pty_.Drain()); }

  testing::Pty pty_;
  TextScreen model_;
  TextScreen shown_;  // what the terminal shows
  AnsiConsole console_{shown_};
};

void ExpectShows(const TextScreen& shown, const TextScreen& model, int rows, int cols) {
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) {
      if (r == kScreenRows && c == kScreenCols) continue;  // curses never writes that corner
      SCOPED_TRACE(::testing::Message() << "cell " << r << "," << c);
      if (r > rows || c > cols) {
        ASSERT_EQ(shown.At(r, c).ch, ' ');
        continue;
      }
      const Cell want = model.At(r, c);
      ASSERT_EQ(shown.At(r, c).ch, static_cast<std::uint8_t>(Cp437ToAscii(want.ch)));
      if (want.ch != ' ') {
        ASSERT_EQ(shown.At(r, c).attr, want.attr);
      }
    }
  }
}

TEST_F(TerminalViewTest, DrawsTheModelWithColoursBlinkAndCursor) {
  auto view = Open();
  ASSERT_TRUE(view);
  DrawSample(model_);
  view->Refresh(model_);
  Replay();
  ExpectShows(shown_, model_, 25, 80);
  EXPECT_EQ(shown_.CursorRow(), 15);
  EXPECT_EQ(shown_.CursorCol(), 33);
}

TEST_F(TerminalViewTest, SendsOnlyWhatChanged) {
  auto view = Open();
  ASSERT_TRUE(view);
  DrawSample(model_);
  view->Refresh(model_);
  const std::string first = pty_.Drain();
  console_.Write(first);
  view->Refresh(model_);  // nothing changed: nothing is sent
  EXPECT_EQ(pty_.Drain(), "");

  model_.Put(7, 40, Cell{'Z', 0x1E});
  model_.Put(22, 3, Cell{'Q', 0x07});
  model_.Bell();
  view->Refresh(model_);
  const std::string second = pty_.Drain();
  // Replayed on a screen full of dots, the update touches exactly the two changed cells.
  TextScreen probe;
  for (int r = 1; r <= kScreenRows; ++r) probe.Fill(r, 1, kScreenCols, Cell{'.', 0x70});
  AnsiConsole probeConsole(probe);
  probeConsole.Write(second);
  int touched = 0;
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) touched += probe.At(r, c).ch != '.';
  }
  EXPECT_EQ(touched, 2) << ::testing::PrintToString(second);
  EXPECT_EQ(probe.At(7, 40), (Cell{'Z', 0x1E}));
  EXPECT_EQ(probe.At(22, 3), (Cell{'Q', 0x07}));
  console_.Write(second);
  ExpectShows(shown_, model_, 25, 80);
  EXPECT_EQ(shown_.Bells(), 1);
  EXPECT_GT(first.size(), 10 * second.size());
}

TEST_F(TerminalViewTest, SmallTerminalShowsTheTopLeftPart) {
  pty_.Resize(10, 40);
  auto view = Open();
  ASSERT_TRUE(view);
  DrawSample(model_);
  model_.SetCursor(5, 6);
  view->Refresh(model_);
  Replay();
  ExpectShows(shown_, model_, 10, 40);
  EXPECT_EQ(view->Rows(), 10);
  EXPECT_EQ(view->Cols(), 40);
}

TEST_F(TerminalViewTest, ResizeRedrawsEverything) {
  pty_.Resize(10, 40);
  auto view = Open();
  ASSERT_TRUE(view);
  DrawSample(model_);
  view->Refresh(model_);
  pty_.Drain();
  pty_.Resize(25, 80);
  view->Refresh(model_);
  TextScreen fresh;
  AnsiConsole console(fresh);
  console.Write(pty_.Drain());
  ExpectShows(fresh, model_, 25, 80);
}

TEST_F(TerminalViewTest, RestorePutsTheTerminalBackAndRefreshTakesItOverAgain) {
  termios before{};
  ASSERT_EQ(tcgetattr(pty_.Slave(), &before), 0);
  auto view = Open();
  ASSERT_TRUE(view);
  DrawSample(model_);
  view->Refresh(model_);
  termios during{};
  tcgetattr(pty_.Slave(), &during);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_NE(during.c_lflag & ISIG, 0u);  // Ctrl-C still ends the door
  EXPECT_EQ(during.c_iflag & IXON, 0u);  // Ctrl-S cannot stall it

  view->Restore();
  termios after{};
  tcgetattr(pty_.Slave(), &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  pty_.Drain();

  view->Refresh(model_);  // unchanged model, but the terminal is taken over and redrawn
  tcgetattr(pty_.Slave(), &during);
  EXPECT_EQ(during.c_lflag & ICANON, 0u);
  TextScreen fresh;
  AnsiConsole console(fresh);
  console.Write(pty_.Drain());
  ExpectShows(fresh, model_, 25, 80);
  view.reset();
  tcgetattr(pty_.Slave(), &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

TEST_F(TerminalViewTest, HungUpTerminalIsHarmless) {
  auto view = Open();
  ASSERT_TRUE(view);
  DrawSample(model_);
  view->Refresh(model_);
  pty_.CloseMaster();
  model_.Put(1, 1, Cell{'x', 7});
  view->Refresh(model_);
  view->Restore();
  SUCCEED();  // no crash, no hang, no exception
}

TEST(TerminalView, StyleForAttributes) {
  struct Case {
    std::uint8_t attr;
    bool sixteen;
    TerminalStyle style;
  };
  const Case cases[] = {
      {0x07, true, {7, 0, false, false}}, {0x0F, true, {15, 0, false, false}},
      {0x0F, false, {7, 0, true, false}}, {0x1E, true, {11, 4, false, false}},
      {0xCF, true, {15, 1, false, true}}, {0xCF, false, {7, 1, true, true}},
      {0x61, true, {4, 3, false, false}}, {0x08, true, {8, 0, false, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StyleFor(c.attr, c.sixteen), c.style) << int(c.attr) << " " << c.sixteen;
  }
}

TEST(TerminalView, ChangedRunsWithinTheVisiblePart) {
  ScreenCells a{}, b{};
  b[0] = Cell{'x', 7};
  b[1] = Cell{'y', 7};
  b[5] = Cell{'z', 7};
  b[80 + 79] = Cell{'w', 7};
  b[24 * 80 + 2] = Cell{'v', 7};
  EXPECT_EQ(ChangedRuns(a, b, 25, 80),
            (std::vector<CellRun>{{1, 1, 2}, {1, 6, 1}, {2, 80, 1}, {25, 3, 1}}));
  EXPECT_EQ(ChangedRuns(a, b, 1, 5), (std::vector<CellRun>{{1, 1, 2}}));
  EXPECT_TRUE(ChangedRuns(b, b, 25, 80).empty());
}

}  // namespace
}  // namespace tamarack::platform
