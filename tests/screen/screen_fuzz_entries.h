// Entry points shared by the libFuzzer targets (fuzz/console_fuzz.cpp, fuzz/keys_fuzz.cpp) and
// the bounded random-input test: each takes any bytes and aborts when an invariant breaks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/screen/key_decoder.h"
#include "tamarack/platform/screen/ansi_console.h"
#include "tamarack/platform/screen/text_screen.h"

namespace tamarack::fuzzing {

inline void Check(bool ok) {
  if (!ok) std::abort();
}

// The console driver: the bytes fed whole and in pieces (sizes taken from the first byte)
// must leave the same screen, with the cursor on it.
inline void ConsoleEntry(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const std::size_t step = data[0] % 17 + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  platform::TextScreen whole, pieces;
  whole.SetScrollArea(1, 23);
  pieces.SetScrollArea(1, 23);
  platform::AnsiConsole a(whole), b(pieces);
  a.Write(bytes);
  for (std::size_t at = 0; at < bytes.size(); at += step) b.Write(bytes.substr(at, step));
  Check(whole.Cells() == pieces.Cells());
  Check(whole.CursorRow() == pieces.CursorRow() && whole.CursorCol() == pieces.CursorCol());
  Check(a.Attribute() == b.Attribute());
  Check(whole.CursorRow() >= 1 && whole.CursorRow() <= platform::kScreenRows);
  Check(whole.CursorCol() >= 1 && whole.CursorCol() <= platform::kScreenCols);
  // The kit's own output after the driver's still stays inside the scrolling area rules.
  whole.Print(bytes.substr(0, 200));
  Check(whole.CursorRow() >= 1 && whole.CursorRow() <= platform::kScreenRows);
}

// The key decoder: every answer consumes what it says, makes progress, and gives keys of the
// kit's shape (one character, or NUL and a scan code).
inline void KeysEntry(const std::uint8_t* data, std::size_t size) {
  std::string_view pending(reinterpret_cast<const char*>(data), size);
  std::int64_t waited = 0;
  for (int rounds = 0; !pending.empty(); ++rounds) {
    Check(rounds <= static_cast<int>(size) * 2 + 2);
    const platform::KeyDecode d = platform::DecodeKey(pending, waited, (size & 1) != 0);
    if (d.match == platform::KeyMatch::kPartial) {
      Check(waited < platform::kEscapeWaitMs);
      waited = platform::kEscapeWaitMs;  // the time passes; the next answer must decide
      continue;
    }
    Check(d.used >= 1 && d.used <= pending.size());
    if (d.match == platform::KeyMatch::kComplete) {
      Check(d.key.size() == 1 || (d.key.size() == 2 && d.key[0] == '\0'));
    } else {
      Check(d.key.empty());
    }
    pending.remove_prefix(d.used);
    waited = 0;
  }
}

}  // namespace tamarack::fuzzing
