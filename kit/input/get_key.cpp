// The input engine.
#include "tamarack/input/get_key.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/input/key_source.h"
#include "kit/input/cursor_words.h"
#include "platform/serial/caller_keys.h"
#include "tamarack/base/failure.h"
#include "tamarack/base/locations.h"
#include "tamarack/base/timekeeping.h"
#include "tamarack/core/carrier_watch.h"
#include "tamarack/core/door_start.h"
#include "tamarack/display/error_report.h"
#include "tamarack/display/output.h"
#include "tamarack/display/screen_primitives.h"
#include "tamarack/display/status_bar.h"
#include "tamarack/input/sysop_controls.h"

namespace tamarack {
namespace {

constexpr int kBackspace = 8;
constexpr int kEnter = 13;
// What ReadCaller gives for a caller's byte that types nothing (a byte of an escape sequence,
// a key without a character): a byte that changes nothing.
constexpr int kDropped = 27;

// Caller's bytes a pass reads through in one go, at most: a flood costs the reading of it,
// while the watches still run between two runs of it.
constexpr int kInertRun = 64 * 1024;

// A caller's byte that changes nothing in an input and counts as no activity: a control
// character other than backspace and Enter, or one above 127 (a NUL is never received).
bool Inert(int c) {
  return (c > 0 && c < 32 && c != kBackspace && c != kEnter) || c > 127;
}

// One GetKey call: its own line table, so the chat's nested call keeps the outer one intact.
class LineInput {
 public:
  LineInput(Door& door, const LineInputOptions& options)
      : door_(door), r_(door.record), o_(options) {}

  void Run() {
    r_.lastInput.clear();
    start_ = SecondsSinceMidnight(door_);
    r_.lastKeySeconds = static_cast<Long>(start_);
    PrintAt(door_, o_.prompt, {.fg = o_.fg, .bg = o_.bg, .row = o_.row, .col = o_.col});
    // Typing starts after the prompt: a line taken back by a backspace ends there.
    entryCol_ = r_.cursorCol;
    for (;;) {
      switch (Pass()) {
        case Step::kBusy:
          break;
        case Step::kIdle:
          WaitForInput();
          break;
        case Step::kReturn:
          return;
        case Step::kClose:
          Close();
          return;
      }
    }
  }

 private:
  enum class Step { kBusy, kIdle, kReturn, kClose };

  struct Slot {
    std::string text;
    std::size_t lastLineLength;  // of its last screen line (a joined slot holds two)
    bool first;                  // its last screen line is the input's first
  };

  Step Pass() {
    input::RunWatches(door_, refreshed_);
    int remote = r_.localMode == 0 ? ReadCaller() : 0;
    if (Inert(remote)) remote = SkipInert(remote);
    if (r_.exitOnCarrierLoss == 0 && r_.carrierLost == 1) return Step::kReturn;
    const std::string key = door_.io.keyboard.ReadKey();
    const int code = KeyCode(key);
    bool closing = false;    // the input ends with this pass
    bool localUsed = false;  // the local key was the input's character (or its Enter)
    if (r_.cursorKeyMode == 1 && remote > 0 && remote < 256) {
      // A caller's PC sends a cursor key as its scan code's letter.
      if (const std::string_view word = CursorWordOf(remote << 8); !word.empty()) {
        r_.lastInput = word;
        closing = true;
      }
    }
    if (closing) {
    } else if (remote == kBackspace || code == kBackspace) {
      Backspace();
    } else if (remote == kEnter || code == kEnter) {
      closing = true;
      localUsed = code == kEnter;
    } else if (remote > 31 || (key.size() == 1 && code > 31)) {
      // A printable local key wins over the caller's character of the same pass; a control or
      // extended local key does not, so the caller's letter is not lost to the sysop's hot key.
      localUsed = key.size() == 1 && code > 31;
      closing = Printable(localUsed ? code : remote);
    }
    // A sysop key that came in the pass the caller's input ends in still acts.
    if (!key.empty() && !(closing && localUsed)) {
      r_.lastKeySeconds = static_cast<Long>(SecondsSinceMidnight(door_));
      const SysopKeyOutcome outcome = SysopKey(door_, code);
      blankFreeLength_ = 0;  // a shell or chat puts the line back
      if (outcome.effect == SysopKeyOutcome::Effect::kEndChat) {
        r_.lastInput.assign(1, '\x1b');
        return Step::kReturn;
      }
      if (outcome.effect == SysopKeyOutcome::Effect::kEndInput) {
        r_.lastInput = outcome.word;
        return Step::kClose;
      }
      door_.CheckEvents();
    }
    if (closing) return Step::kClose;
    if (o_.timeoutSeconds != 0) {
      const std::int64_t limit = o_.timeoutSeconds < 0 ? -std::int64_t{o_.timeoutSeconds}
                                                       : std::int64_t{o_.timeoutSeconds};
      // Across midnight the elapsed time is negative, so the limit does not end the wait.
      if (SecondsSinceMidnight(door_) - start_ > limit) {
        r_.lastInput = "-1";
        return Step::kReturn;
      }
    }
    return remote == 0 && key.empty() ? Step::kIdle : Step::kBusy;
  }

  // The caller's bytes after an inert one, read through while they are inert too: the first
  // byte that is not (or 0 when none waits). Each of them alone would have made a pass that
  // does nothing, so a flood of noise costs one pass per run. A local key already waiting
  // keeps the pass to the one byte, so that it meets the same caller's byte it always did.
  int SkipInert(int remote) {
    if (door_.io.keyboard.InputReady()) return remote;
    for (int n = 1; n < kInertRun && Inert(remote); ++n) remote = ReadCaller();
    return remote;
  }

  // The caller's next key as the input takes it (platform::CallerKeyDecoder), 0 for none: a
  // character, or kDropped for a byte that types nothing. In cursor-key mode a cursor key
  // comes as its scan code's letter, as from a caller's PC.
  int ReadCaller() {
    const int c = door_.io.line.ReadChar();
    if (c == 0) return 0;
    const auto byte = static_cast<std::uint8_t>(c);
    const platform::CallerKey key =
        keys_.Push(byte, keys_.NeedsTime(byte) ? door_.io.clock.NowMs() : 0);
    if (key.match != platform::KeyMatch::kComplete) return kDropped;
    if (key.code < 256) return key.code;
    const bool cursor = r_.cursorKeyMode == 1 && !CursorWordOf(key.code).empty();
    return cursor ? key.code >> 8 : kDropped;
  }

  // Nothing to do in this pass: sleep until input or the next whole second, the earliest time
  // at which a watch (status refresh, time limits, own timeout) can have something new.
  void WaitForInput() { input::WaitForKeys(door_); }

  void Backspace() {
    if (!r_.lastInput.empty()) {
      if (r_.localDisplay == -1) {
        const auto [row, col] = LocalBackspace(door_);
        r_.cursorRow = static_cast<Int>(row < 1 ? 1 : (row > 23 ? 23 : row));
        r_.cursorCol = static_cast<Int>(col);
      } else {
        // The local screen is off: the tracked position steps back all the same, so the next
        // echo lands on the erased cell on the caller's screen (and on the hidden copy).
        if (r_.cursorCol > 1) {
          --r_.cursorCol;
        } else if (r_.cursorRow > 1) {
          --r_.cursorRow;
          r_.cursorCol = 80;
        }
        platform::TextScreen& hidden = door_.Local().screen;
        hidden.SetCursor(r_.cursorRow, r_.cursorCol);
        hidden.Teletype(' ');
      }
      if (r_.localMode == 0) door_.io.line.Transmit("\b \b");
      r_.lastInput.pop_back();
      if (blankFreeLength_ > r_.lastInput.size()) blankFreeLength_ = r_.lastInput.size();
      door_.io.screen.SetCursor(r_.cursorRow, r_.cursorCol);
      door_.io.screen.ShowCursor(true);
    }
    if (r_.lastInput.empty() && !slots_.empty()) {
      Slot slot = std::move(slots_.back());
      slots_.pop_back();
      earlierLength_ -= slot.text.size();
      const std::size_t col = slot.lastLineLength + (slot.first ? entryCol_ : 1);
      r_.lastInput = std::move(slot.text);
      blankFreeLength_ = 0;
      r_.cursorCol = static_cast<Int>(col > 80 ? 80 : col);
      if (r_.cursorRow > 1) --r_.cursorRow;
      PrintAt(door_, "", {.row = r_.cursorRow, .col = r_.cursorCol});
    }
  }

  // A printable character; true when it ends the input.
  bool Printable(int ch) {
    if (ch > 127) return false;
    r_.lastKeySeconds = static_cast<Long>(SecondsSinceMidnight(door_));
    const bool full = o_.maxLength > 0 && r_.lastInput.size() + earlierLength_ >=
                                              static_cast<std::size_t>(o_.maxLength);
    if (full && !o_.autoReturn) {
      PrintAt(door_, "", {.fg = o_.fg, .bg = o_.bg, .bell = true});
      return false;
    }
    const char c = static_cast<char>(ch);
    if (o_.echo) Echo(std::string(1, c));
    r_.lastInput.push_back(c);
    if (r_.cursorCol >= 80) Wrap();
    return o_.maxLength > 0 && o_.autoReturn &&
           r_.lastInput.size() + earlierLength_ >= static_cast<std::size_t>(o_.maxLength);
  }

  void Echo(const std::string& text, bool newline = false) {
    r_.literalOutput = 1;
    PrintAt(door_, text, {.fg = o_.fg, .bg = o_.bg, .newline = newline});
    r_.literalOutput = 0;
  }

  // The word being typed moves to the next screen line; a word with no blank before it stays.
  void Wrap() {
    // Only the characters since the last look can hold a new blank, so a long word typed past
    // column 80 costs one look per character, not one per character of the whole word.
    if (blankFreeLength_ > r_.lastInput.size()) blankFreeLength_ = 0;
    const std::size_t found =
        std::string_view(r_.lastInput).substr(blankFreeLength_).find_last_of(' ');
    if (found == std::string_view::npos) {
      blankFreeLength_ = r_.lastInput.size();
      return;
    }
    const std::size_t blank = blankFreeLength_ + found;
    const std::size_t p = blank + 1;
    const std::size_t length = r_.lastInput.size();
    std::string tail = r_.lastInput.substr(p);
    AddSlot(r_.lastInput.substr(0, p));
    const long col =
        static_cast<long>(r_.cursorCol) + static_cast<long>(p) - static_cast<long>(length);
    r_.cursorCol = static_cast<Int>(col < 1 ? 1 : col);
    Echo(std::string(length - p, ' '), true);
    Echo(tail);
    r_.lastInput = std::move(tail);
    blankFreeLength_ = r_.lastInput.size();  // the tail follows the last blank
  }

  void AddSlot(std::string text) {
    earlierLength_ += text.size();
    const bool first = slots_.empty();
    if (slots_.size() == static_cast<std::size_t>(kInputLineSlots)) {
      // No slot left: the two oldest lines share the first one.
      slots_[0].text += slots_[1].text;
      slots_[0].lastLineLength = slots_[1].lastLineLength;
      slots_[0].first = false;
      slots_.erase(slots_.begin() + 1);
    }
    const std::size_t size = text.size();
    slots_.push_back(Slot{std::move(text), size, first});
  }

  void Close() {
    if (r_.suppressNewline == 1) {
      r_.suppressNewline = 0;
    } else {
      NewLines(door_, 1);
    }
    if (slots_.empty()) return;
    std::string whole;
    for (const Slot& s : slots_) whole += s.text;
    r_.lastInput = whole + r_.lastInput;
  }

  Door& door_;
  CallRecord& r_;
  const LineInputOptions& o_;
  platform::CallerKeyDecoder keys_;
  std::vector<Slot> slots_;
  std::size_t earlierLength_ = 0;
  std::size_t blankFreeLength_ = 0;  // how much of lastInput is known to hold no blank
  std::size_t entryCol_ = 1;
  long start_ = 0;
  bool refreshed_ = false;
};

}  // namespace

int KeyCode(std::string_view key) {
  if (key.empty()) return 0;
  int code = static_cast<unsigned char>(key[0]);
  if (key.size() > 1) code += 256 * static_cast<unsigned char>(key[1]);
  return code;
}

std::string GetKey(Door& door, const LineInputOptions& options) {
  KitRoutine(door, Module::kCore, loc::kGetKey,
             [&](LocationScope&) { LineInput(door, options).Run(); });
  return door.record.lastInput;
}

// An autoReturn other than 0 and 1 neither ends a full input nor refuses a key past it, which
// is an input without a limit.
void GetKey(Door& door, int maxLength, Long timeoutSeconds, int fg, int bg, int autoReturn,
            std::string prompt, int row, int col, int echo) {
  const bool limited = autoReturn == 0 || autoReturn == 1;
  GetKey(door, {.prompt = std::move(prompt),
                .row = row,
                .col = col,
                .maxLength = limited ? maxLength : 0,
                .autoReturn = autoReturn == 1,
                .timeoutSeconds = timeoutSeconds,
                .echo = echo == 1,
                .fg = fg,
                .bg = bg});
}

}  // namespace tamarack
