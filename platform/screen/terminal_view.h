// The emulated screen drawn on a real terminal with curses: only cells that changed since the
// last drawing are sent, PC characters become their Unicode glyphs (or ASCII stand-ins), the
// 16 PC colours and blink are kept, and the terminal's cursor follows the model's.
#pragma once

#include <termios.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/screen/terminal_fd.h"
#include "tamarack/platform/screen/screen_view.h"
#include "tamarack/platform/screen/text_screen.h"

namespace tamarack::platform {

using ScreenCells = std::array<Cell, kScreenRows * kScreenCols>;

// How a PC attribute is shown: curses colour numbers, and bold for the bright colours of a
// terminal with only 8.
struct TerminalStyle {
  short fg = 7, bg = 0;
  bool bold = false, blink = false;
  friend bool operator==(const TerminalStyle&, const TerminalStyle&) = default;
};
TerminalStyle StyleFor(std::uint8_t attr, bool sixteenColours);

// A row's stretch of cells that changed: row and column 1-based.
struct CellRun {
  int row, col, length;
  friend bool operator==(const CellRun&, const CellRun&) = default;
};
// The cells of `now` that differ from `shown`, within the top-left `rows` x `cols`.
std::vector<CellRun> ChangedRuns(const ScreenCells& shown, const ScreenCells& now, int rows,
                                 int cols);

struct TerminalSettings {
  std::string type;   // terminal type (TERM)
  bool utf8 = false;  // the terminal takes UTF-8: glyphs are sent as Unicode
};

class TerminalView final : public ScreenView {
 public:
  // Takes over the terminal; nullptr (with `error` set) when curses cannot use it.
  static std::unique_ptr<TerminalView> Open(std::shared_ptr<TerminalFd> fd,
                                            const TerminalSettings& settings, std::string& error);
  ~TerminalView() override;
  TerminalView(const TerminalView&) = delete;
  TerminalView& operator=(const TerminalView&) = delete;

  void Refresh(const TextScreen& screen) override;
  // Puts the terminal back as it was found. A later Refresh takes it over again and redraws
  // everything (so a shell can run on the terminal between the two).
  void Restore() override;

  // The terminal's size as last seen (rows, columns).
  int Rows() const { return termRows_; }
  int Cols() const { return termCols_; }

 private:
  struct Curses;
  TerminalView(std::shared_ptr<TerminalFd> fd, std::unique_ptr<Curses> curses, bool utf8);
  void CheckSize();
  void DrawRun(const ScreenCells& cells, const CellRun& run);
  short PairFor(const TerminalStyle& style) const;

  std::shared_ptr<TerminalFd> fd_;
  std::unique_ptr<Curses> curses_;
  bool utf8_;
  bool colour_ = false, sixteen_ = false;
  ScreenCells shown_{};
  bool valid_ = false;  // shown_ is what the terminal shows
  bool suspended_ = false;
  int termRows_ = 0, termCols_ = 0;
  const TextScreen* lastScreen_ = nullptr;
  std::uint64_t version_ = 0;
  int bells_ = 0;
  int signalSlot_ = -1;
};

}  // namespace tamarack::platform
