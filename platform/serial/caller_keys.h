// What the caller's bytes are as keys, decided here and nowhere else, without I/O: the
// character set and the line ends (CallerKeys, on every line kind, below the kit's reads) and
// the escape sequences of the caller's terminal (CallerKeyDecoder, in the input engine).
#pragma once

#include <cstdint>
#include <optional>

#include "platform/screen/cp437.h"
#include "platform/screen/key_decoder.h"

namespace tamarack::platform {

// What the caller types, one byte at a time, into what the kit reads: UTF-8 folded to the PC
// character set (when `utf8`), and the line ends folded to one CR: CR, LF, CR LF and CR NUL are
// one Enter each (a NUL never gets here: the lines drop it), a LF in a later read included.
class CallerKeys {
 public:
  explicit CallerKeys(bool utf8) : utf8_(utf8) {}
  // The byte for the kit, or nothing: a character held until its last byte, one the PC
  // character set lacks, a malformed sequence, or the LF of a CR LF.
  std::optional<std::uint8_t> Push(std::uint8_t byte);
  // A character being gathered is dropped: its later bytes type nothing. A LF still goes with
  // the CR before it.
  void DropHalfCharacter() { utf8In_.Drop(); }
  // From the next byte on UTF-8 is folded (or not); a CR just given still pairs with a LF.
  void SetUtf8(bool utf8) {
    utf8_ = utf8;
    utf8In_.Drop();
  }

 private:
  std::optional<std::uint8_t> FoldUtf8(std::uint8_t byte);

  bool utf8_;
  bool afterCr_ = false;  // the last byte given was a CR: a LF now is its partner
  Utf8Decoder utf8In_;
};

// What a byte of the caller's makes. kComplete: the key `code`, a character (1-255; the
// Backspace key is BS, whether the terminal sends BS or DEL) or an extended PC key (pc_keys.h)
// such as a cursor key. kPartial: the byte is inside a sequence. kNone: it ends a sequence
// that is no key.
struct CallerKey {
  KeyMatch match = KeyMatch::kNone;
  int code = 0;
};

// The escape sequences of the caller's terminal, one byte at a time: ESC [ parameters final
// (Delete's ESC [ 3 ~, Home, function keys, a terminal's reports...), ESC O parameters final
// (the parameters of older xterms' modified keys), however long, and the Linux console's
// ESC [ [ letter. Their bytes make no key, but a sequence without parameters is the PC key the
// sysop's terminal gives for it (ESC [ A and ESC O A are Up). An ESC inside a sequence ends it
// and starts the next one. Any other byte that cannot go on with a sequence ends it and counts
// as itself (ESC x types x, ESC CR is an Enter); so does a byte that comes kSequenceGapMs or
// more after the one before it. A lone ESC is never a key of its own.
class CallerKeyDecoder {
 public:
  // A terminal sends a sequence in one piece: a pause this long ends it.
  static constexpr std::int64_t kSequenceGapMs = 1000;

  // The key `byte` (1-255, as the line gives it) makes, arriving at `nowMs` (a steady count of
  // milliseconds; only looked at when NeedsTime says so).
  CallerKey Push(std::uint8_t byte, std::int64_t nowMs);
  // Whether the time `byte` arrives at decides what it is: inside a sequence, or an ESC that
  // starts one. Otherwise Push may be given any time, and a flood of bytes needs no clock.
  bool NeedsTime(std::uint8_t byte) const { return state_ != State::kGround || byte == 0x1B; }

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kLinuxKey };

  State state_ = State::kGround;
  char introducer_ = 0;      // '[' or 'O'
  bool parameters_ = false;  // the sequence has parameter or intermediate bytes
  std::int64_t lastMs_ = 0;
};

}  // namespace tamarack::platform
