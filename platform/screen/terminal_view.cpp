// Drawing the emulated screen on the sysop's terminal with ncursesw.
#include "platform/screen/terminal_view.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

#include "platform/screen/cp437.h"
#include "platform/signals.h"

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <term.h>

namespace tamarack::platform {
namespace {

// PC colour 0-7 (black, blue, green, cyan, red, magenta, brown, white) -> curses colour.
constexpr std::array<short, 8> kPcToCurses = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                              COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                              COLOR_YELLOW, COLOR_WHITE};

// A terminfo string, or "" when the terminal lacks it.
std::string Capability(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return s;
}

}  // namespace

TerminalStyle StyleFor(std::uint8_t attr, bool sixteenColours) {
  TerminalStyle style;
  const int fg = attr & 15;
  style.bg = kPcToCurses[(attr >> 4) & 7];
  style.blink = (attr & 128) != 0;
  if (sixteenColours) {
    style.fg = static_cast<short>(kPcToCurses[fg & 7] + (fg & 8));
  } else {
    style.fg = kPcToCurses[fg & 7];
    style.bold = (fg & 8) != 0;
  }
  return style;
}

std::vector<CellRun> ChangedRuns(const ScreenCells& shown, const ScreenCells& now, int rows,
                                 int cols) {
  std::vector<CellRun> runs;
  rows = std::clamp(rows, 0, kScreenRows);
  cols = std::clamp(cols, 0, kScreenCols);
  for (int r = 0; r < rows; ++r) {
    int c = 0;
    while (c < cols) {
      const std::size_t at = static_cast<std::size_t>(r * kScreenCols + c);
      if (shown[at] == now[at]) {
        ++c;
        continue;
      }
      const int start = c;
      while (c < cols && !(shown[static_cast<std::size_t>(r * kScreenCols + c)] ==
                           now[static_cast<std::size_t>(r * kScreenCols + c)])) {
        ++c;
      }
      runs.push_back(CellRun{r + 1, start + 1, c - start});
    }
  }
  return runs;
}

struct TerminalView::Curses {
  SCREEN* screen = nullptr;
  FILE* out = nullptr;
  FILE* in = nullptr;
  termios saved{};

  ~Curses() {
    if (screen != nullptr) {
      set_term(screen);
      delscreen(screen);
    }
    if (out != nullptr) std::fclose(out);
    if (in != nullptr) std::fclose(in);
  }
};

std::unique_ptr<TerminalView> TerminalView::Open(std::shared_ptr<TerminalFd> fd,
                                                 const TerminalSettings& settings,
                                                 std::string& error) {
  auto curses = std::make_unique<Curses>();
  const int tty = fd->Get();
  if (tcgetattr(tty, &curses->saved) != 0) {
    error = "not a terminal";
    return nullptr;
  }
  // curses gets descriptors of its own, so closing its streams leaves ours open.
  const int outFd = fcntl(tty, F_DUPFD_CLOEXEC, 3);
  const int inFd = fcntl(tty, F_DUPFD_CLOEXEC, 3);
  curses->out = outFd >= 0 ? fdopen(outFd, "w") : nullptr;
  curses->in = inFd >= 0 ? fdopen(inFd, "r") : nullptr;
  if (curses->out == nullptr || curses->in == nullptr) {
    if (curses->out == nullptr && outFd >= 0) close(outFd);
    if (curses->in == nullptr && inFd >= 0) close(inFd);
    error = "cannot open the terminal's streams";
    return nullptr;
  }
  const std::string type = settings.type.empty() ? "vt100" : settings.type;
  curses->screen = newterm(type.c_str(), curses->out, curses->in);
  if (curses->screen == nullptr) {
    error = "unknown terminal type " + type;
    return nullptr;
  }
  set_term(curses->screen);
  return std::unique_ptr<TerminalView>(
      new TerminalView(std::move(fd), std::move(curses), settings.utf8));
}

TerminalView::TerminalView(std::shared_ptr<TerminalFd> fd, std::unique_ptr<Curses> curses,
                           bool utf8)
    : fd_(std::move(fd)), curses_(std::move(curses)), utf8_(utf8) {
  const int tty = fd_->Get();
  // Keys arrive byte by byte and unechoed; CR stays CR; flow control is off so that a
  // Ctrl-S cannot stall the door's output. Ctrl-C still interrupts (the signal handler puts
  // the terminal back); suspend and quit are off, since they would leave it raw.
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  termios t{};
  if (tcgetattr(tty, &t) == 0) {
    t.c_lflag |= ISIG;
    t.c_cc[VQUIT] = _POSIX_VDISABLE;
    t.c_cc[VSUSP] = _POSIX_VDISABLE;
    tcsetattr(tty, TCSANOW, &t);
    def_prog_mode();
  }
  if (has_colors()) {
    start_color();
    colour_ = true;
    sixteen_ = COLORS >= 16 && COLOR_PAIRS > 128;
    for (short fg = 0; fg < (sixteen_ ? 16 : 8); ++fg) {
      for (short bg = 0; bg < 8; ++bg) {
        const short pair = PairFor(TerminalStyle{fg, bg, false, false});
        if (pair > 0) init_pair(pair, fg, bg);
      }
    }
  }
  // What the signal handler writes before the process ends: normal colours, a visible cursor,
  // the normal screen (or, without one, the cursor on the bottom line).
  std::string reset = Capability("sgr0") + Capability("cnorm");
  const std::string rmcup = Capability("rmcup");
  if (!rmcup.empty()) {
    reset += rmcup;
  } else if (const std::string cup = Capability("cup"); !cup.empty()) {
    const char* to = tiparm(cup.c_str(), LINES - 1, 0);
    if (to != nullptr) reset += to;
    reset += "\r\n";
  }
  if (reset.size() > 64) reset = Capability("sgr0") + rmcup;
  signalSlot_ = signals::RegisterTerminalRestore(tty, curses_->saved, reset);
  CheckSize();
}

TerminalView::~TerminalView() {
  Restore();
  signals::UnregisterTerminalRestore(signalSlot_);
}

short TerminalView::PairFor(const TerminalStyle& style) const {
  // 16 colours: pair 1 + fg x 8 + bg. With 8 there are only 63 free pairs (pair 0 is the
  // terminal's own colours): pair fg x 8 + bg, and DrawRun shows black on black another way.
  if (sixteen_) return static_cast<short>(1 + style.fg * 8 + style.bg);
  return static_cast<short>(style.fg * 8 + style.bg);
}

void TerminalView::CheckSize() {
  winsize ws{};
  int rows = LINES, cols = COLS;
  if (ioctl(fd_->Get(), TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows = ws.ws_row;
    cols = ws.ws_col;
  }
  if (rows != LINES || cols != COLS) {
    resize_term(rows, cols);
    valid_ = false;
  }
  if (rows != termRows_ || cols != termCols_) {
    termRows_ = rows;
    termCols_ = cols;
    valid_ = false;
  }
}

void TerminalView::DrawRun(const ScreenCells& cells, const CellRun& run) {
  for (int i = 0; i < run.length; ++i) {
    const Cell cell =
        cells[static_cast<std::size_t>((run.row - 1) * kScreenCols + run.col - 1 + i)];
    TerminalStyle style = StyleFor(cell.attr, sixteen_);
    std::uint8_t ch = cell.ch;
    attr_t attrs = A_NORMAL;
    short pair = 0;
    if (colour_) {
      if (!sixteen_ && style.fg == 0 && style.bg == 0) {
        // No pair for black on black: a blank shows the same; dark grey becomes dim white.
        if (!style.bold) ch = ' ';
        style.fg = COLOR_WHITE;
        if (style.bold) attrs |= A_DIM;
        style.bold = false;
      }
      pair = PairFor(style);
    } else if ((cell.attr & 0x70) != 0 && (cell.attr & 0x07) == 0) {
      attrs |= A_REVERSE;  // a monochrome terminal: dark on light as reverse video
    }
    if (style.bold) attrs |= A_BOLD;
    if (style.blink) attrs |= A_BLINK;
    const int y = run.row - 1;
    const int x = run.col - 1 + i;
    if (utf8_) {
      wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(ch)), L'\0'};
      cchar_t cc{};
      setcchar(&cc, text, attrs, pair, nullptr);
      mvwadd_wch(stdscr, y, x, &cc);
    } else {
      const auto c = static_cast<chtype>(static_cast<unsigned char>(Cp437ToAscii(ch)));
      mvwaddch(stdscr, y, x, c | attrs | static_cast<chtype>(COLOR_PAIR(pair)));
    }
  }
}

void TerminalView::Refresh(const TextScreen& screen) {
  if (!curses_) return;
  set_term(curses_->screen);
  CheckSize();
  const bool resume = suspended_;
  // Versions count per screen: a different screen is always drawn.
  if (valid_ && !resume && &screen == lastScreen_ && screen.Version() == version_ &&
      screen.Bells() == bells_) {
    return;
  }

  const int rows = std::min(termRows_, kScreenRows);
  const int cols = std::min(termCols_, kScreenCols);
  if (!valid_) {
    werase(stdscr);  // a larger terminal shows blanks beyond the 80 x 25
    clearok(curscr, TRUE);
    for (int r = 1; r <= rows; ++r) DrawRun(screen.Cells(), CellRun{r, 1, cols});
  } else {
    for (const CellRun& run : ChangedRuns(shown_, screen.Cells(), rows, cols)) {
      DrawRun(screen.Cells(), run);
    }
  }
  shown_ = screen.Cells();
  valid_ = true;
  if (screen.Bells() != bells_) beep();
  bells_ = screen.Bells();
  version_ = screen.Version();
  lastScreen_ = &screen;

  const int cy = screen.CursorRow() - 1;
  const int cx = screen.CursorCol() - 1;
  if (screen.CursorVisible() && cy < termRows_ && cx < termCols_) {
    wmove(stdscr, cy, cx);
    curs_set(1);
  } else {
    curs_set(0);
  }
  wrefresh(stdscr);  // after Restore this also takes the terminal over again
  suspended_ = false;
}

void TerminalView::Restore() {
  if (!curses_ || suspended_) return;
  set_term(curses_->screen);
  endwin();
  suspended_ = true;
}

}  // namespace tamarack::platform
