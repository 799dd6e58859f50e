// Key decoding: tables of what xterm-like terminals and the Linux console send, walked by a
// small matcher; unknown but well-formed sequences are swallowed whole.
#include "platform/screen/key_decoder.h"

#include <array>
#include <optional>

#include "platform/screen/cp437.h"

namespace tamarack::platform {
namespace {

constexpr char kEsc = '\x1B';

// PC scan codes of the keys the kit knows.
enum Scan : std::uint8_t {
  kF1 = 0x3B,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kHome = 0x47,
  kUp = 0x48,
  kPgUp = 0x49,
  kLeft = 0x4B,
  kRight = 0x4D,
  kEnd = 0x4F,
  kDown = 0x50,
  kPgDn = 0x51,
  kIns = 0x52,
  kDel = 0x53,
  kCtrlLeft = 0x73,
  kCtrlRight = 0x74,
  kCtrlEnd = 0x75,
  kCtrlPgDn = 0x76,
  kCtrlHome = 0x77,
  kCtrlPgUp = 0x84,
};

struct Sequence {
  std::string_view bytes;
  std::uint8_t scan;
};

// Sequences of xterm (normal and application cursor mode), rxvt and the Linux console.
constexpr Sequence kSequences[] = {
    {"\x1B[A", kUp},       {"\x1BOA", kUp},    {"\x1B[B", kDown},  {"\x1BOB", kDown},
    {"\x1B[C", kRight},    {"\x1BOC", kRight}, {"\x1B[D", kLeft},  {"\x1BOD", kLeft},
    {"\x1B[H", kHome},     {"\x1BOH", kHome},  {"\x1B[1~", kHome}, {"\x1B[7~", kHome},
    {"\x1B[F", kEnd},      {"\x1BOF", kEnd},   {"\x1B[4~", kEnd},  {"\x1B[8~", kEnd},
    {"\x1B[2~", kIns},     {"\x1B[3~", kDel},  {"\x1B[5~", kPgUp}, {"\x1B[6~", kPgDn},
    {"\x1BOP", kF1},       {"\x1BOQ", kF2},    {"\x1BOR", kF3},    {"\x1BOS", kF4},
    {"\x1B[11~", kF1},     {"\x1B[12~", kF2},  {"\x1B[13~", kF3},  {"\x1B[14~", kF4},
    {"\x1B[[A", kF1},      {"\x1B[[B", kF2},   {"\x1B[[C", kF3},   {"\x1B[[D", kF4},
    {"\x1B[[E", kF5},      {"\x1B[15~", kF5},  {"\x1B[17~", kF6},  {"\x1B[18~", kF7},
    {"\x1B[19~", kF8},     {"\x1B[20~", kF9},  {"\x1B[21~", kF10}, {"\x1BOc", kCtrlRight},
    {"\x1BOd", kCtrlLeft},
};

// With Ctrl held (xterm's modifier parameter), these keys have PC codes of their own; other
// modified keys count as the key itself.
constexpr std::pair<std::uint8_t, std::uint8_t> kCtrlVariants[] = {
    {kRight, kCtrlRight}, {kLeft, kCtrlLeft}, {kHome, kCtrlHome},
    {kEnd, kCtrlEnd},     {kPgUp, kCtrlPgUp}, {kPgDn, kCtrlPgDn},
};

// Alt with a letter or a digit: ESC then the character (the terminal's meta key).
constexpr std::string_view kAltLetters = "qwertyuiopasdfghjklzxcvbnm";
constexpr std::array<std::uint8_t, 26> kAltLetterScans = {
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F, 0x20,
    0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};

std::string Extended(std::uint8_t scan) {
  return std::string(1, '\0') + static_cast<char>(scan);
}

KeyDecode Complete(std::size_t used, std::string key) {
  return {KeyMatch::kComplete, used, std::move(key)};
}
KeyDecode Partial() {
  return {KeyMatch::kPartial, 0, {}};
}
KeyDecode None(std::size_t used) {
  return {KeyMatch::kNone, used, {}};
}

std::optional<std::uint8_t> AltScan(char c) {
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (const auto at = kAltLetters.find(c); at != std::string_view::npos) {
    return kAltLetterScans[at];
  }
  if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(0x78 + (c - '1'));
  if (c == '0') return 0x81;
  return std::nullopt;
}

std::optional<std::uint8_t> Lookup(std::string_view bytes) {
  for (const Sequence& s : kSequences) {
    if (s.bytes == bytes) return s.scan;
  }
  return std::nullopt;
}

bool IsPrefixOfSequence(std::string_view pending) {
  for (const Sequence& s : kSequences) {
    if (s.bytes.size() > pending.size() && s.bytes.substr(0, pending.size()) == pending) {
      return true;
    }
  }
  return false;
}

// A whole control sequence ESC [ params final that is not in the table: xterm's modified
// keys (ESC [ 1 ; m X and ESC [ n ; m ~) are the key without the modifier, or its Ctrl code.
std::optional<std::uint8_t> ModifiedKey(std::string_view seq) {
  const std::string_view params = seq.substr(2, seq.size() - 3);
  const char final = seq.back();
  const auto semi = params.find(';');
  if (semi == std::string_view::npos || semi == 0 || semi + 1 >= params.size()) {
    return std::nullopt;
  }
  const std::string_view first = params.substr(0, semi);
  const std::string_view mod = params.substr(semi + 1);
  if (mod.size() > 2 || mod.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  const int modifier = mod.size() == 1 ? mod[0] - '0' : (mod[0] - '0') * 10 + (mod[1] - '0');
  std::optional<std::uint8_t> base;
  if (final == '~') {
    base = Lookup(std::string("\x1B[") + std::string(first) + "~");
  } else if (first == "1" && std::string_view("ABCDHF").find(final) != std::string_view::npos) {
    base = Lookup(std::string("\x1B[") + final);
  } else if (first == "1" && std::string_view("PQRS").find(final) != std::string_view::npos) {
    base = Lookup(std::string("\x1BO") + final);
  }
  if (!base) return std::nullopt;
  if (modifier >= 2 && ((modifier - 1) & 4) != 0) {
    for (const auto& [key, ctrl] : kCtrlVariants) {
      if (key == *base) return ctrl;
    }
  }
  return base;
}

KeyDecode DecodeEscape(std::string_view pending, bool expired) {
  if (pending.size() == 1) return expired ? Complete(1, "\x1B") : Partial();
  // Longest table entry first: the table holds no entry that is a prefix of another.
  for (const Sequence& s : kSequences) {
    if (pending.substr(0, s.bytes.size()) == s.bytes)
      return Complete(s.bytes.size(), Extended(s.scan));
  }
  const bool known = IsPrefixOfSequence(pending);
  const char second = pending[1];
  if (second == '[') {
    // ESC [ parameters (0x30-0x3F) intermediates (0x20-0x2F) final (0x40-0x7E).
    std::size_t i = 2;
    while (i < pending.size() && pending[i] >= 0x30 && pending[i] <= 0x3F) ++i;
    while (i < pending.size() && pending[i] >= 0x20 && pending[i] <= 0x2F) ++i;
    if (i == pending.size()) {
      if (!expired) return Partial();
      // The rest never came: ESC and "[" alone are two keys, a longer stub is dropped.
      return pending.size() == 2 ? Complete(1, "\x1B") : None(pending.size());
    }
    const auto final = static_cast<unsigned char>(pending[i]);
    if (final == '[' && i == 2) {  // Linux console function keys: ESC [ [ letter
      if (pending.size() == 3) return expired ? None(3) : Partial();
      return None(4);
    }
    if (final < 0x40 || final > 0x7E) return None(i);  // broken: dropped up to the odd byte
    if (auto key = ModifiedKey(pending.substr(0, i + 1))) return Complete(i + 1, Extended(*key));
    return None(i + 1);
  }
  if (second == 'O') {
    if (pending.size() == 2) {
      if (known && !expired) return Partial();
      return Complete(2, Extended(*AltScan('o')));
    }
    return None(3);  // an application-mode key we do not use
  }
  if (auto scan = AltScan(second)) return Complete(2, Extended(*scan));
  return Complete(1, "\x1B");  // ESC, then whatever follows as a key of its own
}

KeyDecode DecodeUtf8(std::string_view pending, bool expired) {
  const auto lead = static_cast<unsigned char>(pending[0]);
  std::size_t length = 0;
  char32_t u = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    u = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    u = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    u = lead & 0x07;
  } else {
    return None(1);
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= pending.size()) return expired ? None(i) : Partial();
    const auto b = static_cast<unsigned char>(pending[i]);
    if ((b & 0xC0) != 0x80) return None(i);
    u = (u << 6) | (b & 0x3F);
  }
  if (auto code = UnicodeToCp437(u))
    return Complete(length, std::string(1, static_cast<char>(*code)));
  return None(length);
}

}  // namespace

KeyDecode DecodeKey(std::string_view pending, std::int64_t waitedMs, bool utf8) {
  if (pending.empty()) return None(0);
  const bool expired = waitedMs >= kEscapeWaitMs;
  const auto first = static_cast<unsigned char>(pending[0]);
  if (first == static_cast<unsigned char>(kEsc)) return DecodeEscape(pending, expired);
  if (first == 127) return Complete(1, "\x08");        // the Backspace key of most terminals
  if (first == 0) return Complete(1, Extended(0x03));  // Ctrl-@: the PC gives NUL, scan 3
  if (first >= 0x80 && utf8) return DecodeUtf8(pending, expired);
  return Complete(1, std::string(1, pending[0]));
}

}  // namespace tamarack::platform
