// The ANSI console driver of the console device: parse, then act on the screen model.
#include "tamarack/platform/screen/ansi_console.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tamarack::platform {
namespace {

constexpr std::uint8_t kEsc = 27;

// ANSI colour 0-7 (black, red, green, yellow, blue, magenta, cyan, white) -> PC colour.
constexpr std::array<int, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

bool IsFinal(std::uint8_t ch) {
  return ch >= 0x40 && ch <= 0x7E;
}
bool IsIntermediate(std::uint8_t ch) {
  return ch >= 0x20 && ch <= 0x2F;
}

// The bytes that are characters in the ground state: all but ESC and the controls the driver
// acts on (BEL, BS, TAB, LF, CR), which Ground handles.
constexpr std::array<bool, 256> kWrittenAsIs = [] {
  std::array<bool, 256> table{};
  table.fill(true);
  for (const std::uint8_t control : {kEsc, std::uint8_t{7}, std::uint8_t{8}, std::uint8_t{9},
                                     std::uint8_t{10}, std::uint8_t{13}}) {
    table[control] = false;
  }
  return table;
}();

// The end of the characters from `at`: the first ESC or acted-on control, or the end. Eight
// bytes at a time while none of them is below 20h (as text mostly is).
std::size_t PlainRunEnd(std::string_view bytes, std::size_t at) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + at, 8);
    // Nonzero when some byte is below 20h (a test, not where).
    if (((word - 0x20 * kOnes) & ~word & 0x80 * kOnes) != 0) break;
  }
  while (at < bytes.size() && kWrittenAsIs[static_cast<std::uint8_t>(bytes[at])]) ++at;
  return at;
}

}  // namespace

void AnsiConsole::Write(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (state_ == State::kGround) {
      // The characters up to the next control byte or ESC are written as one run.
      const std::size_t end = PlainRunEnd(bytes, at);
      if (end > at) {
        screen_.WriteRun(bytes.substr(at, end - at), attr_, wrap_);
        at = end;
        continue;
      }
    } else if (state_ == State::kCsi) {
      // A sequence's numbers and separators, the bulk of its bytes, without a call each.
      for (; at < bytes.size(); ++at) {
        const auto ch = static_cast<std::uint8_t>(bytes[at]);
        if (ch >= '0' && ch <= '9') {
          Digit(ch);
        } else if (ch == ';') {
          Separator();
        } else {
          break;
        }
      }
      if (at == bytes.size()) break;
    }
    const auto ch = static_cast<std::uint8_t>(bytes[at++]);
    switch (state_) {
      case State::kGround:
        Ground(ch);
        break;
      case State::kEscape:
        if (ch == '[') {
          ClearParams();
          state_ = State::kCsi;
        } else if (ch == kEsc) {
          // ESC ESC: the first one is dropped, the second starts a sequence
        } else if (IsIntermediate(ch)) {
          state_ = State::kEscapeIntermediate;
        } else if (ch >= 0x30 && ch <= 0x7E) {
          state_ = State::kGround;  // a two-byte escape sequence: none is known, swallowed
        } else {
          state_ = State::kGround;  // not a sequence at all: the byte acts as usual
          Ground(ch);
        }
        break;
      case State::kEscapeIntermediate:
        if (IsIntermediate(ch)) break;
        state_ = State::kGround;
        if (ch >= 0x30 && ch <= 0x7E) break;  // swallowed
        Ground(ch);
        break;
      case State::kCsi:
        Csi(ch);
        break;
    }
  }
}

void AnsiConsole::Ground(std::uint8_t ch) {
  switch (ch) {
    case kEsc:
      state_ = State::kEscape;
      return;
    case 7:
      screen_.Bell();
      return;
    case 8:  // BS: one column left, never past column 1; nothing is erased
      screen_.SetCursor(screen_.CursorRow(), screen_.CursorCol() - 1);
      return;
    case 9: {  // TAB: to the next multiple of 8 (0-based), at most column 80
      const int next = (screen_.CursorCol() - 1) / 8 * 8 + 8;
      screen_.SetCursor(screen_.CursorRow(), std::min(next + 1, kScreenCols));
      return;
    }
    case 10:
      LineFeed();
      return;
    case 13:
      screen_.SetCursor(screen_.CursorRow(), 1);
      return;
    default:
      PutChar(ch);
  }
}

void AnsiConsole::PutChar(std::uint8_t ch) {
  const char c = static_cast<char>(ch);
  screen_.WriteRun(std::string_view(&c, 1), attr_, wrap_);
}

void AnsiConsole::LineFeed() {
  const int row = screen_.CursorRow();
  if (row >= kScreenRows) {
    // The driver knows nothing of the kit's scrolling area: the whole screen moves.
    screen_.ScrollUp(1, kScreenRows, attr_);
  } else {
    screen_.SetCursor(row + 1, screen_.CursorCol());
  }
}

void AnsiConsole::ClearParams() {
  params_.fill(-1);
  paramIndex_ = 0;
  anyParam_ = false;
  paramOverflow_ = false;
  ignore_ = false;
  private_ = 0;
}

int AnsiConsole::Param(int i, int missing) const {
  if (!anyParam_ || i > paramIndex_ || i >= kMaxParams || params_[i] < 0) return missing;
  return params_[i];
}

void AnsiConsole::Digit(std::uint8_t ch) {
  anyParam_ = true;
  if (paramOverflow_) return;
  int& p = params_[paramIndex_];
  p = std::min((p < 0 ? 0 : p) * 10 + (ch - '0'), kMaxParamValue);
}

void AnsiConsole::Separator() {
  anyParam_ = true;
  if (paramIndex_ + 1 < kMaxParams) {
    ++paramIndex_;
  } else {
    paramOverflow_ = true;
  }
}

void AnsiConsole::Csi(std::uint8_t ch) {
  if (ch >= '0' && ch <= '9') {
    Digit(ch);
  } else if (ch == ';') {
    Separator();
  } else if (ch >= '<' && ch <= '?') {
    // A private marker counts only as the first byte after the '['.
    if (!anyParam_ && private_ == 0) {
      private_ = ch;
    } else {
      ignore_ = true;
    }
  } else if (ch == ':' || IsIntermediate(ch)) {
    ignore_ = true;  // sub-parameters and intermediates: no sequence of ours uses them
  } else if (IsFinal(ch)) {
    state_ = State::kGround;
    if (!ignore_) DispatchCsi(ch);
  } else if (ch == kEsc) {
    state_ = State::kEscape;
  } else {
    // A control character or a PC character inside a sequence ends it unfinished; the byte
    // then acts as it would outside.
    state_ = State::kGround;
    Ground(ch);
  }
}

void AnsiConsole::DispatchCsi(std::uint8_t final) {
  if (private_ != 0) {
    // ESC [ = n h / l and ESC [ ? n h / l: only line wrap (mode 7) has an effect.
    if (private_ == '=' || private_ == '?') {
      if (final == 'h') SetMode(true);
      if (final == 'l') SetMode(false);
    }
    return;
  }
  const int row = screen_.CursorRow();
  const int col = screen_.CursorCol();
  const int n = std::max(Param(0, 1), 1);  // counts: missing or 0 = 1
  switch (final) {
    case 'H':  // CSI row ; col H: missing numbers are 1
    case 'f':
      screen_.SetCursor(std::max(Param(0, 1), 1), std::max(Param(1, 1), 1));
      break;
    case 'A':  // CSI n A/B/C/D: moves, clamped at the edges
      screen_.SetCursor(std::max(row - n, 1), col);
      break;
    case 'B':
      screen_.SetCursor(std::min(row + n, kScreenRows), col);
      break;
    case 'C':
      screen_.SetCursor(row, std::min(col + n, kScreenCols));
      break;
    case 'D':
      screen_.SetCursor(row, std::max(col - n, 1));
      break;
    case 's':
      savedRow_ = row;
      savedCol_ = col;
      break;
    case 'u':
      screen_.SetCursor(savedRow_, savedCol_);
      break;
    case 'J': {  // CSI n J: 2 clears the screen and homes; 0 (missing) below, 1 above
      const Cell blank{' ', attr_};
      const int mode = Param(0, 0);
      if (mode == 2) {
        for (int r = 1; r <= kScreenRows; ++r) screen_.Fill(r, 1, kScreenCols, blank);
        screen_.SetCursor(1, 1);
      } else if (mode == 0) {
        screen_.Fill(row, col, kScreenCols, blank);
        for (int r = row + 1; r <= kScreenRows; ++r) screen_.Fill(r, 1, kScreenCols, blank);
      } else if (mode == 1) {
        for (int r = 1; r < row; ++r) screen_.Fill(r, 1, kScreenCols, blank);
        screen_.Fill(row, 1, col, blank);
      }
      break;
    }
    case 'K': {  // CSI n K: 0 (missing) to the end of the line, 1 from its start, 2 all of it
      const Cell blank{' ', attr_};
      const int mode = Param(0, 0);
      if (mode == 0) screen_.Fill(row, col, kScreenCols, blank);
      if (mode == 1) screen_.Fill(row, 1, col, blank);
      if (mode == 2) screen_.Fill(row, 1, kScreenCols, blank);
      break;
    }
    case 'm':
      SelectGraphicRendition();
      break;
    case 'h':
    case 'l':
      // Screen modes (ESC [ n h): the screen stays 80 x 25 text.
      break;
    default:
      break;  // unknown: swallowed
  }
}

void AnsiConsole::SelectGraphicRendition() {
  // CSI n ; n ... m: missing = 0; several numbers are applied in order.
  const int count = anyParam_ ? std::min(paramIndex_ + 1, kMaxParams) : 1;
  for (int i = 0; i < count; ++i) {
    const int p = Param(i, 0);
    if (p == 0) {
      pen_ = Pen{};
    } else if (p == 1) {
      pen_.bold = true;
    } else if (p == 5) {
      pen_.blink = true;
    } else if (p == 7) {
      pen_.reverse = true;
    } else if (p == 8) {
      pen_.conceal = true;
    } else if (p >= 30 && p <= 37) {
      pen_.fg = kAnsiToPc[p - 30];
    } else if (p >= 40 && p <= 47) {
      pen_.bg = kAnsiToPc[p - 40];
    }
    // anything else is ignored, as the PC's driver does
  }
  UpdateAttribute();
}

void AnsiConsole::UpdateAttribute() {
  int fg = pen_.fg;
  int bg = pen_.bg;
  if (pen_.reverse) std::swap(fg, bg);
  if (pen_.conceal) {
    fg = bg;  // concealed: foreground drawn in the background colour
  } else if (pen_.bold) {
    fg += 8;
  }
  attr_ = static_cast<std::uint8_t>((pen_.blink ? 128 : 0) | (bg << 4) | fg);
}

void AnsiConsole::SetMode(bool on) {
  const int count = anyParam_ ? std::min(paramIndex_ + 1, kMaxParams) : 0;
  for (int i = 0; i < count; ++i) {
    if (Param(i, -1) == 7) wrap_ = on;
  }
}

}  // namespace tamarack::platform
