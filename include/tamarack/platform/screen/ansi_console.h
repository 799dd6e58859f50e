// The console device "CONS:": bytes written to it go through an ANSI console driver that acts
// on the text screen the way DOS's ANSI driver does, with an attribute of its own. The driver
// is a byte parser (ground, escape, control sequence) whose finished sequences are dispatched
// to actions on the screen model; nothing here draws on a real terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "tamarack/platform/screen/text_screen.h"

namespace tamarack::platform {

class AnsiConsole {
 public:
  // Numbers in a control sequence and their count are capped, so no stream can make a
  // sequence loop long or grow memory.
  static constexpr int kMaxParams = 16;
  static constexpr int kMaxParamValue = 9999;

  explicit AnsiConsole(TextScreen& screen) : screen_(screen) { ClearParams(); }
  // Writes bytes at the screen's cursor; a sequence may be split across calls.
  void Write(std::string_view bytes);
  // The driver's own attribute: what the next character is written in.
  std::uint8_t Attribute() const { return attr_; }

 private:
  enum class State : std::uint8_t { kGround, kEscape, kEscapeIntermediate, kCsi };

  // The SGR state the attribute is built from.
  struct Pen {
    int fg = 7, bg = 0;  // PC colours 0-7
    bool bold = false, blink = false, reverse = false, conceal = false;
  };

  void Ground(std::uint8_t ch);
  void Csi(std::uint8_t ch);
  // A digit of a sequence's number, and the ";" between numbers.
  void Digit(std::uint8_t ch);
  void Separator();
  void DispatchCsi(std::uint8_t final);
  void SelectGraphicRendition();
  void SetMode(bool on);
  void PutChar(std::uint8_t ch);
  void LineFeed();
  void ClearParams();
  // Parameter i, or `missing` when it was left out (0 is a number given, not a missing one).
  int Param(int i, int missing) const;
  void UpdateAttribute();

  TextScreen& screen_;
  State state_ = State::kGround;
  std::array<int, kMaxParams> params_{};  // -1 = missing
  int paramIndex_ = 0;
  bool anyParam_ = false;       // a digit or ';' was seen: there is at least one parameter
  bool paramOverflow_ = false;  // more than kMaxParams: the rest are dropped
  bool ignore_ = false;         // malformed or with intermediates: swallowed at its final byte
  std::uint8_t private_ = 0;    // '<', '=', '>' or '?' right after the '['
  Pen pen_;
  std::uint8_t attr_ = 7;
  bool wrap_ = true;
  int savedRow_ = 1, savedCol_ = 1;
};

}  // namespace tamarack::platform
