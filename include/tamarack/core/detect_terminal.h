// Terminal detection: one question to the caller's terminal, bounded in time, telling an ANSI
// terminal from a plain one and a UTF-8 one from one that shows a cell per byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tamarack/base/door.h"
#include "tamarack/platform/serial/caller_charset.h"

namespace tamarack {

// DetectTerminal's settings.
struct DetectOptions {
  // The longest the caller waits for the terminal's answer, in ms (at most 10,000).
  int timeoutMs = 1000;
  // The answer decides ansiCapable and ansiOn (-1 for a terminal that answered, 0 otherwise).
  bool setRecord = true;
  // The answer decides the line's character set, when the line has one (CallerCharset) and the
  // answer told it.
  bool setCharset = true;
};

// What the terminal's answer showed.
struct DetectedTerminal {
  // The terminal answered the cursor-position question: it takes ANSI.
  bool answered = false;
  // UTF-8 or one cell per byte (cp437), when the column of the answer told it.
  std::optional<platform::Charset> charset;
  // From the question to the answer, or to the bound when none came.
  std::int64_t ms = 0;
  // Bytes the caller typed meanwhile: given back to the line for the door to read, on a line
  // that can take them back (CallerCharset), else dropped.
  std::size_t typed = 0;
};

// Asks the caller's terminal where its cursor is (ESC [6n) after a carriage return and two
// two-byte UTF-8 characters, and waits for the answer at most `timeoutMs`: an answer says the
// terminal takes ANSI, and its column says whether the characters took one cell each (UTF-8)
// or one per byte. The question is erased from the caller's row (a carriage return, blanks, a
// carriage return), the answer is never shown nor typed, and what the caller typed meanwhile is
// given back to the line. One line in the door log tells the finding. Nothing is sent in local
// mode; the carrier watch runs as in every wait. Opt-in: without it (and without
// TAMARACK_CHARSET=auto) nothing is asked and the first screen waits for nothing.
DetectedTerminal DetectTerminal(Door& door, const DetectOptions& options = {});

// What DetectTerminal sends: the question, then the erasing.
inline constexpr std::string_view kDetectQuestion = "\r\xC3\xA9\xC3\xA9\x1B[6n";
inline constexpr std::string_view kDetectErase = "\r        \r";

// The terminal's answer read so far, byte by byte (pure; DetectTerminal uses it): a cursor
// report "ESC [ row ; col R" is the answer; every other byte, an escape sequence of a key
// included, is the caller's typing.
class TerminalAnswer {
 public:
  // Takes one byte; true once the answer is complete.
  bool Push(char byte);
  // The column of the answer (0 before it is complete).
  int Column() const { return col_; }
  // The caller's typing seen so far (at the end, a sequence left unfinished too).
  std::string Typed() const { return typed_ + pending_; }

 private:
  std::string typed_;
  std::string pending_;  // an escape sequence being read
  int col_ = 0;
};

// The character set a column after the question shows: UTF-8 when each character took one
// cell, cp437 when each byte did, none otherwise.
std::optional<platform::Charset> CharsetFromColumn(int column);

}  // namespace tamarack
