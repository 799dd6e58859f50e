// The input routines' keys one at a time: the caller's line and the sysop's keyboard read in
// one wait that keeps the door's watches running, the caller's escape sequences decoded into
// the PC's named keys. Internal to the kit's input layer.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

#include "tamarack/base/door.h"

namespace tamarack::input {

// The watches of one pass of an input wait: pending line events, the time limits and the
// keyboard timeout (against record.lastKeySeconds), the status bar's redraw in each second
// that is a multiple of 30 (`statusRefreshed` remembers the redraw), and the carrier.
void RunWatches(Door& door, bool& statusRefreshed);

// Sleeps until input from either side or the next whole second, the earliest time at which a
// watch can have something new; no longer than `capMs`.
void WaitForKeys(Door& door, std::int64_t capMs = 1000);

// Bytes shown as they are on the local screen (the text area, or its hidden copy) and sent to
// the caller: what an input routine echoes.
void Emit(Door& door, std::string_view bytes);

// One key as the input routines see it.
struct InputKey {
  enum class Kind { kChar, kNamed, kTimeout, kHangUp };
  Kind kind = Kind::kChar;
  // kChar: the character, 1-255 in the PC character set (Enter 13, Backspace 8, Tab 9,
  // Esc 27); kNamed: the PC key code (keys::kUp, keys::kF1, ...).
  int code = 0;
};

// The caller's bytes into keys. ESC [ and ESC O sequences become named keys (cursor keys,
// Home, End, Ins, Del, PgUp, PgDn, F1-F10, Shift-Tab) or nothing; the Linux console's
// ESC [ [ A-E are F1-F5. A lone ESC is the Esc key once kLoneEscMs pass with nothing after
// it, or at once when a byte that starts no sequence follows. A sequence broken off by a
// control character is dropped and the control counts; DEL is a Backspace. Unlike GetKey's
// platform::CallerKeyDecoder, which keeps the Part's rules (only a parameterless sequence is a
// key, a lone ESC never is), the new routines name every editing and function key.
class NamedKeyDecoder {
 public:
  static constexpr std::int64_t kLoneEscMs = 300;
  static constexpr std::int64_t kSequenceGapMs = 1000;

  // Feeds one byte at `nowMs`; keys it completes go to `out`.
  void Push(int byte, std::int64_t nowMs, std::deque<InputKey>& out);
  // Ends what is pending when its time has passed (a lone Esc, a stalled sequence).
  void Expire(std::int64_t nowMs, std::deque<InputKey>& out);
  // Milliseconds until Expire can change something; -1 when nothing is pending.
  std::int64_t MsToExpiry(std::int64_t nowMs) const;

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kLinuxKey };
  void Ground(int byte, std::deque<InputKey>& out);
  void Final(int byte, std::deque<InputKey>& out);

  State state_ = State::kGround;
  int param_ = -1;     // the first parameter (capped), -1 when none
  bool more_ = false;  // a second parameter or an intermediate byte came
  std::int64_t sinceMs_ = 0;
};

// Reads keys for one input routine. Every wait runs the watches: a lost carrier, an idle
// keyboard or used-up time end the door from inside it (a lost carrier with exitOnCarrierLoss
// 0 gives kHangUp); `timeoutSeconds` (0 = none) gives kTimeout. The sysop's printable keys,
// Enter, Backspace and Esc type as the caller's; other local keys are the sysop's controls,
// except on a local run, where the cursor keys, Home, End, Ins, Del, PgUp and PgDn are the
// input's own, and in cursor-key mode, where the arrows are.
class KeySource {
 public:
  KeySource(Door& door, Long timeoutSeconds);
  InputKey Next();

 private:
  bool TimedOut() const;
  void ReadLocal();

  Door& door_;
  Long timeoutSeconds_;
  long start_;
  bool refreshed_ = false;
  NamedKeyDecoder decoder_;
  std::deque<InputKey> pending_;
};

}  // namespace tamarack::input
