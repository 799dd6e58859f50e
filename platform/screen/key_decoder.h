// The sysop's keys from the bytes a terminal sends: a pure decoder, told how long the first
// pending byte has waited so that a lone ESC is told from the start of a sequence the same
// way in every run. Keys come out as the kit wants them: one character for a plain key, NUL
// and the PC scan code for function, cursor and Alt keys (named in pc_keys.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tamarack::platform {

// How long an ESC waits for the rest of a sequence before it is a key of its own.
inline constexpr std::int64_t kEscapeWaitMs = 100;

enum class KeyMatch {
  kComplete,  // `used` bytes make the key `key`
  kPartial,   // the bytes so far may start a key: wait for more (or for the time to pass)
  kNone,      // `used` bytes make no key (an unknown sequence, a character the PC lacks)
};

struct KeyDecode {
  KeyMatch match = KeyMatch::kNone;
  std::size_t used = 0;
  std::string key;
};

// Decodes the first key of `pending`. `waitedMs` is the time since its first byte arrived;
// `utf8` says the terminal sends UTF-8 (characters are then mapped to the PC character set).
KeyDecode DecodeKey(std::string_view pending, std::int64_t waitedMs, bool utf8);

}  // namespace tamarack::platform
