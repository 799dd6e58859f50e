// The echo pen: the fewest bytes for an echoed key.
#include "tamarack/display/echo_pen.h"

#include <algorithm>
#include <string>
#include <utility>

#include "tamarack/base/values.h"
#include "tamarack/display/colour.h"

namespace tamarack {
namespace {

constexpr std::string_view kReset = "\x1B[0m";
constexpr int kLastColumn = 80;

std::string Position(int row, int col) {
  return std::string(kEscape) + "[" + Decimal(row) + ";" + Decimal(col) + "f";
}

std::string ColourSequence(const PenColour& c, int ansiOn) {
  const ColourParts parts = AnsiColourParts(c.fg, c.bg, ansiOn);
  return parts.fore + parts.back;
}

}  // namespace

void EchoPen::Forget() {
  cursor_.reset();
  colour_.reset();
  tracked_.reset();
}

void EchoPen::Check(const CallRecord& r) {
  if (tracked_ && !(*tracked_ == Place{r.cursorRow, r.cursorCol})) Forget();
}

void EchoPen::Leave(CallRecord& r, Place at) {
  r.cursorRow = static_cast<Int>(at.row);
  r.cursorCol = static_cast<Int>(at.col);
  tracked_ = at;
}

std::string EchoPen::Move(const CallRecord& r, Place to) const {
  const bool ansi = r.ansiCapable == -1;
  if (cursor_ && *cursor_ == to) return {};
  // The candidates, the shortest wins: on the same row backspaces, a carriage return to column
  // 1, and "ESC [ n D" or "ESC [ n C"; anywhere the position. A plain caller has the first two.
  std::string best;
  bool found = false;
  const auto offer = [&](std::string bytes) {
    if (!found || bytes.size() < best.size()) best = std::move(bytes);
    found = true;
  };
  if (cursor_ && cursor_->row == to.row) {
    const int by = to.col - cursor_->col;
    const std::string count = (by > 1 || by < -1) ? Decimal(by < 0 ? -by : by) : "";
    if (by < 0) offer(std::string(static_cast<std::size_t>(-by), '\b'));
    if (to.col == 1) offer("\r");
    if (ansi) offer(std::string(kEscape) + "[" + count + (by < 0 ? "D" : "C"));
  }
  if (ansi) offer(Position(to.row, to.col));
  return best;
}

void EchoPen::Put(Door& door, int row, int col, std::string_view text, const PenColour& colour) {
  CallRecord& r = door.record;
  Check(r);
  row = std::clamp(row, 1, 23);
  col = std::clamp(col, 1, kLastColumn);
  const bool ansi = r.ansiCapable == -1;
  std::string out = Move(r, {row, col});
  if (ansi && r.ansiOn == -1 && colour_ != colour) {
    out += ColourSequence(colour, r.ansiOn);
    colour_ = colour;
  }
  out += text;
  {
    // The local screen as PrintAt draws it: the place, the colour, the text.
    const LocalOutput local = door.Local();
    local.screen.SetCursor(row, col);
    local.console.Write(Position(row, col) + ColourSequence(colour, r.ansiOn) + std::string(text) +
                        std::string(kReset));
    local.screen.SetColour(15, 0);
  }
  if (r.localMode == 0 && !out.empty()) door.io.line.Transmit(out);
  const int end = col + static_cast<int>(text.size());
  // At the last column a terminal's cursor waits to wrap, or has wrapped: no longer known.
  if (end <= kLastColumn) {
    cursor_ = Place{row, end};
  } else {
    cursor_.reset();
  }
  Leave(r, {row, std::min(end, kLastColumn)});
}

void EchoPen::MoveTo(Door& door, int row, int col) {
  CallRecord& r = door.record;
  Check(r);
  row = std::clamp(row, 1, 23);
  col = std::clamp(col, 1, kLastColumn);
  const std::string out = Move(r, {row, col});
  door.Local().screen.SetCursor(row, col);
  if (r.localMode == 0 && !out.empty()) door.io.line.Transmit(out);
  // A plain caller's cursor goes only where the bytes took it.
  if (r.ansiCapable == -1 || !out.empty() || (cursor_ && *cursor_ == Place{row, col})) {
    cursor_ = Place{row, col};
  } else {
    cursor_.reset();
  }
  Leave(r, {row, col});
}

void EchoPen::Finish(Door& door) {
  if (colour_ && door.record.localMode == 0) door.io.line.Transmit(kReset);
  Forget();
}

}  // namespace tamarack
