// Terminal detection: the question, the bounded wait for its answer, what the answer tells.
#include "tamarack/core/detect_terminal.h"

#include <algorithm>
#include <array>
#include <string>

#include "tamarack/base/door_log.h"
#include "tamarack/base/locations.h"
#include "tamarack/core/carrier_watch.h"
#include "tamarack/display/error_report.h"

namespace tamarack {
namespace {

constexpr char kEsc = '\x1B';
// "ESC [" and at most this many parameter characters make a cursor report; a longer sequence
// is the caller's typing.
constexpr std::size_t kLongestReport = 2 + 12;
constexpr int kLongestTimeoutMs = 10000;

bool IsReportParameter(char c) {
  return (c >= '0' && c <= '9') || c == ';';
}

// "row;col" with both numbers present: the column, else 0.
int ReportedColumn(std::string_view parameters) {
  const std::size_t semi = parameters.find(';');
  if (semi == 0 || semi == std::string_view::npos || semi + 1 >= parameters.size()) return 0;
  const std::string_view col = parameters.substr(semi + 1);
  if (col.find(';') != std::string_view::npos || col.size() > 5) return 0;
  int value = 0;
  for (const char c : col) value = value * 10 + (c - '0');
  return value;
}

std::string Finding(const DetectedTerminal& found, int bound, bool keptTyping) {
  std::string text = "terminal: ";
  if (!found.answered) {
    text += "no answer within " + std::to_string(bound) + " ms: no ANSI";
  } else {
    text += "answered in " + std::to_string(found.ms) + " ms: ANSI, ";
    text += !found.charset                               ? "character set not told"
            : *found.charset == platform::Charset::kUtf8 ? "UTF-8"
                                                         : "one cell per byte (cp437)";
  }
  if (found.typed > 0) {
    text += "; " + std::to_string(found.typed) + " bytes typed meanwhile " +
            (keptTyping ? "kept for the door" : "dropped");
  }
  return text;
}

}  // namespace

bool TerminalAnswer::Push(char byte) {
  if (pending_.empty()) {
    if (byte == kEsc) {
      pending_ = byte;
    } else {
      typed_ += byte;
    }
    return false;
  }
  if (pending_.size() == 1 && byte != '[') {
    // ESC and something other than "[": a key (Escape, Alt-x); the byte starts afresh.
    typed_ += pending_;
    pending_.clear();
    return Push(byte);
  }
  if (pending_.size() == 1 || (IsReportParameter(byte) && pending_.size() < kLongestReport)) {
    pending_ += byte;
    return false;
  }
  if (byte == 'R') {
    if (const int col = ReportedColumn(std::string_view(pending_).substr(2)); col > 0) {
      col_ = col;
      pending_.clear();
      return true;
    }
  }
  // Another sequence: a cursor key, a function key.
  typed_ += pending_;
  typed_ += byte;
  pending_.clear();
  return false;
}

std::optional<platform::Charset> CharsetFromColumn(int column) {
  // The question's characters: two, in four bytes, after a carriage return (column 1).
  if (column == 1 + 2) return platform::Charset::kUtf8;
  if (column == 1 + 4) return platform::Charset::kCp437;
  return std::nullopt;
}

DetectedTerminal DetectTerminal(Door& door, const DetectOptions& options) {
  return KitRoutine(door, Module::kCore, loc::kDetectTerminal, [&](LocationScope&) {
    DetectedTerminal found;
    CallRecord& r = door.record;
    platform::SerialLine& line = door.io.line;
    if (r.localMode != 0 || !line.IsOpen()) return found;
    platform::CallerCharset* const charset = platform::CharsetOf(line);
    // While the question is asked the line translates nothing: its bytes go as they are.
    const platform::Charset before =
        charset != nullptr ? charset->CharsetInUse() : platform::Charset::kCp437;
    if (charset != nullptr) charset->UseCharset(platform::Charset::kCp437);
    const int bound = std::clamp(options.timeoutMs, 0, kLongestTimeoutMs);
    const std::int64_t start = door.io.clock.NowMs();
    line.Transmit(kDetectQuestion);
    TerminalAnswer answer;
    for (;;) {
      for (int c; !found.answered && (c = line.ReadChar()) != 0;) {
        found.answered = answer.Push(static_cast<char>(c));
      }
      if (found.answered) break;
      // The carrier watch, as every wait for the caller has it: a hang-up ends the door here
      // (or, with exitOnCarrierLoss 0, the wait).
      door.CheckEvents();
      if (r.localMode == 0 && line.CarrierLost()) CarrierCheck(door);
      if (r.localMode != 0 || !line.IsOpen()) break;
      const std::int64_t left = start + bound - door.io.clock.NowMs();
      if (left <= 0) break;
      const std::array<platform::Waitable*, 1> wake{&line};
      door.Wait(left, wake);
    }
    found.ms = door.io.clock.NowMs() - start;
    line.Transmit(kDetectErase);
    if (found.answered) found.charset = CharsetFromColumn(answer.Column());
    const std::string typed = answer.Typed();
    found.typed = typed.size();
    if (charset != nullptr) {
      charset->Unread(typed);
      charset->UseCharset(options.setCharset && found.charset ? *found.charset : before);
    }
    if (options.setRecord) {
      r.ansiCapable = found.answered ? -1 : 0;
      r.ansiOn = found.answered ? -1 : 0;
    }
    Log(door, Finding(found, bound, charset != nullptr));
    return found;
  });
}

}  // namespace tamarack
