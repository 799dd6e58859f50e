// The input routines' key source: one wait over both keyboards with the watches running, and
// the caller's escape sequences as named keys.
#include "kit/input/key_source.h"

#include <array>

#include "tamarack/base/timekeeping.h"
#include "tamarack/core/carrier_watch.h"
#include "tamarack/display/status_bar.h"
#include "tamarack/input/get_key.h"
#include "tamarack/input/sysop_controls.h"

namespace tamarack::input {
namespace {

constexpr int kEsc = 27;
constexpr int kDel = 127;
constexpr int kCtrlX = 24;  // clears a field

// CSI and SS3 finals that name a key whatever their parameters (a modifier is not told apart).
struct FinalKey {
  int final;
  int code;
};
constexpr std::array<FinalKey, 11> kFinals{{
    {'A', keys::kUp},
    {'B', keys::kDown},
    {'C', keys::kRight},
    {'D', keys::kLeft},
    {'H', keys::kHome},
    {'F', keys::kEnd},
    {'Z', keys::kShiftTab},
    {'P', keys::kF1},  // SS3 P to S, and CSI 1 ; m P to S
    {'Q', keys::kF2},
    {'R', keys::kF3},
    {'S', keys::kF4},
}};

// CSI n ~: the key numbered n.
struct TildeKey {
  int number;
  int code;
};
constexpr std::array<TildeKey, 18> kTildes{{
    {1, keys::kHome},
    {2, keys::kIns},
    {3, keys::kDel},
    {4, keys::kEnd},
    {5, keys::kPgUp},
    {6, keys::kPgDn},
    {7, keys::kHome},
    {8, keys::kEnd},
    {11, keys::kF1},
    {12, keys::kF2},
    {13, keys::kF3},
    {14, keys::kF4},
    {15, keys::kF5},
    {17, keys::kF6},
    {18, keys::kF7},
    {19, keys::kF8},
    {20, keys::kF9},
    {21, keys::kF10},
}};

// The local keys a local run's input takes as its own.
constexpr std::array<int, 10> kEditingKeys{keys::kUp,   keys::kDown, keys::kLeft, keys::kRight,
                                           keys::kHome, keys::kEnd,  keys::kIns,  keys::kDel,
                                           keys::kPgUp, keys::kPgDn};

InputKey Char(int c) {
  return {InputKey::Kind::kChar, c == kDel ? keys::kBackspace : c};
}
InputKey Named(int code) {
  return {InputKey::Kind::kNamed, code};
}

// A character that is input: printable, or one of the keys the routines act on.
bool Active(const InputKey& k) {
  if (k.kind != InputKey::Kind::kChar) return true;
  return k.code >= 32 || k.code == keys::kBackspace || k.code == keys::kEnter || k.code == 9 ||
         k.code == kEsc || k.code == kCtrlX;
}

}  // namespace

void RunWatches(Door& door, bool& statusRefreshed) {
  CallRecord& r = door.record;
  door.CheckEvents();
  CheckTimeLimits(door, r.lastKeySeconds);
  door.CheckEvents();
  if (SecondsSinceMidnight(door) % 30 == 0) {
    if (!statusRefreshed) {
      StatusBar(door);
      statusRefreshed = true;
    }
  } else {
    statusRefreshed = false;
  }
  if (r.localMode == 0 && door.io.line.CarrierLost()) CarrierCheck(door);
}

void WaitForKeys(Door& door, std::int64_t capMs) {
  door.Present();
  std::int64_t ms = 1000 - door.io.clock.Now().millisecond;
  if (capMs < ms) ms = capMs;
  std::array<platform::Waitable*, 2> wake{&door.io.keyboard, nullptr};
  if (door.record.localMode == 0) wake[1] = &door.io.line;
  door.Wait(ms > 0 ? ms : 1, wake);
}

void Emit(Door& door, std::string_view bytes) {
  if (bytes.empty()) return;
  door.Local().console.Write(bytes);
  if (door.record.localMode == 0) door.io.line.Transmit(bytes);
}

void NamedKeyDecoder::Ground(int byte, std::deque<InputKey>& out) {
  if (byte == kEsc) {
    state_ = State::kEscape;
    return;
  }
  out.push_back(Char(byte));
}

void NamedKeyDecoder::Final(int byte, std::deque<InputKey>& out) {
  const State was = state_;
  state_ = State::kGround;
  if (was == State::kLinuxKey) {
    if (byte >= 'A' && byte <= 'E') out.push_back(Named(keys::kF1 + (byte - 'A') * 0x100));
    return;
  }
  if (byte == '~' && was == State::kCsi) {
    for (const TildeKey& t : kTildes) {
      if (t.number == param_) out.push_back(Named(t.code));
    }
    return;
  }
  for (const FinalKey& f : kFinals) {
    if (f.final == byte) out.push_back(Named(f.code));
  }
}

void NamedKeyDecoder::Push(int byte, std::int64_t nowMs, std::deque<InputKey>& out) {
  if (byte <= 0) return;
  Expire(nowMs, out);
  sinceMs_ = nowMs;  // a terminal sends a sequence in one piece: the gap is from byte to byte
  switch (state_) {
    case State::kGround:
      Ground(byte, out);
      return;
    case State::kEscape:
      if (byte == '[' || byte == 'O') {
        state_ = byte == '[' ? State::kCsi : State::kSs3;
        param_ = -1;
        more_ = false;
        return;
      }
      // ESC then a byte that starts no sequence: the Esc key, then that byte.
      state_ = State::kGround;
      out.push_back(Char(kEsc));
      Ground(byte, out);
      return;
    case State::kCsi:
    case State::kSs3:
      if (byte == '[' && state_ == State::kCsi && param_ < 0 && !more_) {
        state_ = State::kLinuxKey;
        return;
      }
      if (byte >= '0' && byte <= '9') {
        if (!more_)
          param_ = param_ < 0 ? byte - '0' : (param_ > 999 ? param_ : param_ * 10 + byte - '0');
        return;
      }
      if (byte >= 0x20 && byte <= 0x3F) {  // ';', other parameter and intermediate bytes
        more_ = true;
        return;
      }
      [[fallthrough]];
    case State::kLinuxKey:
      if (byte >= 0x40 && byte <= 0x7E) {
        Final(byte, out);
        return;
      }
      // A control or a PC character ends the sequence unfinished and counts as itself.
      state_ = State::kGround;
      Ground(byte, out);
      return;
  }
}

void NamedKeyDecoder::Expire(std::int64_t nowMs, std::deque<InputKey>& out) {
  if (state_ == State::kEscape && nowMs - sinceMs_ >= kLoneEscMs) {
    state_ = State::kGround;
    out.push_back(Char(kEsc));
  } else if (state_ != State::kGround && nowMs - sinceMs_ >= kSequenceGapMs) {
    state_ = State::kGround;
  }
}

std::int64_t NamedKeyDecoder::MsToExpiry(std::int64_t nowMs) const {
  if (state_ == State::kGround) return -1;
  const std::int64_t at = sinceMs_ + (state_ == State::kEscape ? kLoneEscMs : kSequenceGapMs);
  return at > nowMs ? at - nowMs : 0;
}

KeySource::KeySource(Door& door, Long timeoutSeconds)
    : door_(door), timeoutSeconds_(timeoutSeconds), start_(SecondsSinceMidnight(door)) {
  door.record.lastKeySeconds = static_cast<Long>(start_);
}

bool KeySource::TimedOut() const {
  if (timeoutSeconds_ == 0) return false;
  const std::int64_t limit =
      timeoutSeconds_ < 0 ? -std::int64_t{timeoutSeconds_} : std::int64_t{timeoutSeconds_};
  // Across midnight the elapsed time is negative, so the limit does not end the wait.
  return SecondsSinceMidnight(door_) - start_ > limit;
}

void KeySource::ReadLocal() {
  CallRecord& r = door_.record;
  const std::string key = door_.io.keyboard.ReadKey();
  if (key.empty()) return;
  r.lastKeySeconds = static_cast<Long>(SecondsSinceMidnight(door_));
  const int code = KeyCode(key);
  if (key.size() == 1) {
    pending_.push_back(Char(code));
    return;
  }
  if (r.localMode != 0) {
    for (int k : kEditingKeys) {
      if (k == code) {
        pending_.push_back(Named(code));
        return;
      }
    }
  }
  const SysopKeyOutcome outcome = SysopKey(door_, code);
  if (outcome.effect == SysopKeyOutcome::Effect::kEndInput) pending_.push_back(Named(code));
  door_.CheckEvents();
}

InputKey KeySource::Next() {
  CallRecord& r = door_.record;
  // Caller's bytes read in one pass at most: a flood still lets the watches run.
  constexpr int kRun = 4096;
  for (;;) {
    RunWatches(door_, refreshed_);
    if (r.exitOnCarrierLoss == 0 && r.carrierLost == 1) return {InputKey::Kind::kHangUp, 0};
    if (pending_.empty() && r.localMode == 0) {
      for (int n = 0; n < kRun && pending_.empty(); ++n) {
        const int c = door_.io.line.ReadChar();
        if (c == 0) break;
        decoder_.Push(c, door_.io.clock.NowMs(), pending_);
        while (!pending_.empty() && !Active(pending_.front())) pending_.pop_front();
      }
      decoder_.Expire(door_.io.clock.NowMs(), pending_);
      if (!pending_.empty()) r.lastKeySeconds = static_cast<Long>(SecondsSinceMidnight(door_));
    }
    if (pending_.empty()) ReadLocal();
    if (!pending_.empty()) {
      const InputKey k = pending_.front();
      pending_.pop_front();
      return k;
    }
    if (TimedOut()) return {InputKey::Kind::kTimeout, 0};
    const std::int64_t expiry = decoder_.MsToExpiry(door_.io.clock.NowMs());
    WaitForKeys(door_, expiry < 0 ? 1000 : (expiry == 0 ? 1 : expiry));
  }
}

}  // namespace tamarack::input
