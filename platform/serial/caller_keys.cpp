// The caller's keys: the character set and line ends, then the escape sequences.
#include "platform/serial/caller_keys.h"

#include <string>

#include "tamarack/platform/screen/pc_keys.h"

namespace tamarack::platform {
namespace {

constexpr std::uint8_t kEsc = keys::kEsc;
constexpr std::uint8_t kDelete = 0x7F;  // the Backspace key of most terminals

CallerKey Complete(int code) {
  return {KeyMatch::kComplete, code};
}
constexpr CallerKey kPartial{KeyMatch::kPartial, 0};
constexpr CallerKey kNone{KeyMatch::kNone, 0};

// A byte as a key of its own.
CallerKey Itself(std::uint8_t byte) {
  return Complete(byte == kDelete ? keys::kBackspace : byte);
}

// The PC key of ESC `introducer` `final`, as the sysop's terminal decodes it (one table of the
// terminals' sequences); nothing when it names none.
CallerKey PlainSequence(char introducer, char final) {
  const KeyDecode d = DecodeKey(std::string{'\x1B', introducer, final}, 0, false);
  if (d.match != KeyMatch::kComplete || d.used != 3 || d.key.size() != 2) return kNone;
  return Complete(static_cast<unsigned char>(d.key[1]) << 8);
}

}  // namespace

std::optional<std::uint8_t> CallerKeys::Push(std::uint8_t byte) {
  const bool afterCr = afterCr_;
  afterCr_ = false;
  const std::optional<std::uint8_t> key = utf8_ ? FoldUtf8(byte) : byte;
  if (!key) return key;
  // CR, LF and CR LF are one Enter each; a CR NUL never gets here (the lines drop NULs).
  if (*key == '\n') return afterCr ? std::nullopt : std::optional<std::uint8_t>('\r');
  afterCr_ = *key == '\r';
  return key;
}

std::optional<std::uint8_t> CallerKeys::FoldUtf8(std::uint8_t b) {
  // A malformed sequence is dropped, and the byte that showed it starts afresh.
  const std::optional<char32_t> u = utf8In_.Push(b);
  if (!u) return std::nullopt;
  if (*u < 0x80) return static_cast<std::uint8_t>(*u);
  return UnicodeToCp437(*u);  // printable ASCII or 128-255; nothing else is typed
}

CallerKey CallerKeyDecoder::Push(std::uint8_t c, std::int64_t nowMs) {
  if (state_ == State::kGround && c != kEsc) return Itself(c);
  if (state_ != State::kGround && nowMs - lastMs_ >= kSequenceGapMs) state_ = State::kGround;
  lastMs_ = nowMs;
  if (c == kEsc) {
    // ESC ESC too: the second one may start a sequence.
    state_ = State::kEscape;
    return kPartial;
  }
  switch (state_) {
    case State::kGround:
      return Itself(c);
    case State::kEscape:
      state_ = State::kGround;
      if (c == '[' || c == 'O') {
        state_ = c == '[' ? State::kCsi : State::kSs3;
        introducer_ = static_cast<char>(c);
        parameters_ = false;
        return kPartial;
      }
      return Itself(c);
    case State::kCsi:
      if (c >= 0x20 && c <= 0x3F) {  // parameters and intermediates
        parameters_ = true;
        return kPartial;
      }
      if (c == '[' && !parameters_) {  // the Linux console's function keys: ESC [ [ letter
        state_ = State::kLinuxKey;
        parameters_ = true;
        return kPartial;
      }
      break;
    case State::kSs3:
      if (c >= 0x30 && c <= 0x3F) {  // parameters
        parameters_ = true;
        return kPartial;
      }
      break;
    case State::kLinuxKey:
      break;
  }
  state_ = State::kGround;
  if (c < 0x40 || c > 0x7E) return Itself(c);
  return parameters_ ? kNone : PlainSequence(introducer_, static_cast<char>(c));
}

}  // namespace tamarack::platform
