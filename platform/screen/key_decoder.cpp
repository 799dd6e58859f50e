// Key decoding: tables of what xterm-like terminals and the Linux console send, walked by a
// small matcher; unknown but well-formed sequences are swallowed whole.
#include "platform/screen/key_decoder.h"

#include <optional>
#include <string>
#include <utility>

#include "platform/screen/cp437.h"
#include "tamarack/platform/screen/pc_keys.h"

namespace tamarack::platform {
namespace {

struct Sequence {
  std::string_view bytes;
  int key;
};

// Sequences of xterm (normal and application cursor mode), rxvt and the Linux console.
constexpr Sequence kSequences[] = {
    {"\x1B[A", keys::kUp},        {"\x1BOA", keys::kUp},       {"\x1B[B", keys::kDown},
    {"\x1BOB", keys::kDown},      {"\x1B[C", keys::kRight},    {"\x1BOC", keys::kRight},
    {"\x1B[D", keys::kLeft},      {"\x1BOD", keys::kLeft},     {"\x1B[H", keys::kHome},
    {"\x1BOH", keys::kHome},      {"\x1B[1~", keys::kHome},    {"\x1B[7~", keys::kHome},
    {"\x1B[F", keys::kEnd},       {"\x1BOF", keys::kEnd},      {"\x1B[4~", keys::kEnd},
    {"\x1B[8~", keys::kEnd},      {"\x1B[2~", keys::kIns},     {"\x1B[3~", keys::kDel},
    {"\x1B[5~", keys::kPgUp},     {"\x1B[6~", keys::kPgDn},    {"\x1BOP", keys::kF1},
    {"\x1BOQ", keys::kF2},        {"\x1BOR", keys::kF3},       {"\x1BOS", keys::kF4},
    {"\x1B[11~", keys::kF1},      {"\x1B[12~", keys::kF2},     {"\x1B[13~", keys::kF3},
    {"\x1B[14~", keys::kF4},      {"\x1B[[A", keys::kF1},      {"\x1B[[B", keys::kF2},
    {"\x1B[[C", keys::kF3},       {"\x1B[[D", keys::kF4},      {"\x1B[[E", keys::kF5},
    {"\x1B[15~", keys::kF5},      {"\x1B[17~", keys::kF6},     {"\x1B[18~", keys::kF7},
    {"\x1B[19~", keys::kF8},      {"\x1B[20~", keys::kF9},     {"\x1B[21~", keys::kF10},
    {"\x1BOc", keys::kCtrlRight}, {"\x1BOd", keys::kCtrlLeft},
};

// With Ctrl held (xterm's modifier parameter), these keys have PC codes of their own; other
// modified keys count as the key itself.
constexpr std::pair<int, int> kCtrlVariants[] = {
    {keys::kRight, keys::kCtrlRight}, {keys::kLeft, keys::kCtrlLeft},
    {keys::kHome, keys::kCtrlHome},   {keys::kEnd, keys::kCtrlEnd},
    {keys::kPgUp, keys::kCtrlPgUp},   {keys::kPgDn, keys::kCtrlPgDn},
};

// Alt with a letter or a digit: ESC then the character (the terminal's meta key).
constexpr std::pair<char, int> kAltKeys[] = {
    {'q', keys::kAltQ}, {'w', keys::kAltW}, {'e', keys::kAltE}, {'r', keys::kAltR},
    {'t', keys::kAltT}, {'y', keys::kAltY}, {'u', keys::kAltU}, {'i', keys::kAltI},
    {'o', keys::kAltO}, {'p', keys::kAltP}, {'a', keys::kAltA}, {'s', keys::kAltS},
    {'d', keys::kAltD}, {'f', keys::kAltF}, {'g', keys::kAltG}, {'h', keys::kAltH},
    {'j', keys::kAltJ}, {'k', keys::kAltK}, {'l', keys::kAltL}, {'z', keys::kAltZ},
    {'x', keys::kAltX}, {'c', keys::kAltC}, {'v', keys::kAltV}, {'b', keys::kAltB},
    {'n', keys::kAltN}, {'m', keys::kAltM}, {'1', keys::kAlt1}, {'2', keys::kAlt2},
    {'3', keys::kAlt3}, {'4', keys::kAlt4}, {'5', keys::kAlt5}, {'6', keys::kAlt6},
    {'7', keys::kAlt7}, {'8', keys::kAlt8}, {'9', keys::kAlt9}, {'0', keys::kAlt0},
};

KeyDecode Complete(std::size_t used, std::string key) {
  return {KeyMatch::kComplete, used, std::move(key)};
}
KeyDecode Partial() {
  return {KeyMatch::kPartial, 0, {}};
}
KeyDecode None(std::size_t used) {
  return {KeyMatch::kNone, used, {}};
}

// The last byte of a control sequence.
bool IsFinal(char c) {
  return c >= 0x40 && c <= 0x7E;
}

std::optional<int> AltKey(char c) {
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const auto& [ch, key] : kAltKeys) {
    if (ch == c) return key;
  }
  return std::nullopt;
}

std::optional<int> Lookup(std::string_view bytes) {
  for (const Sequence& s : kSequences) {
    if (s.bytes == bytes) return s.key;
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
std::optional<int> ModifiedKey(std::string_view seq) {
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
  std::optional<int> base;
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
  if (pending.size() == 1) return expired ? Complete(1, keys::KeyText(keys::kEsc)) : Partial();
  // Longest table entry first: the table holds no entry that is a prefix of another.
  for (const Sequence& s : kSequences) {
    if (pending.substr(0, s.bytes.size()) == s.bytes)
      return Complete(s.bytes.size(), keys::KeyText(s.key));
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
      return pending.size() == 2 ? Complete(1, keys::KeyText(keys::kEsc)) : None(pending.size());
    }
    const auto final = static_cast<unsigned char>(pending[i]);
    if (final == '[' && i == 2) {  // Linux console function keys: ESC [ [ letter
      if (pending.size() == 3) return expired ? None(3) : Partial();
      return None(IsFinal(pending[3]) ? 4 : 3);  // any other byte (an ESC) starts afresh
    }
    // Broken: dropped up to the odd byte, which starts afresh (an ESC the next sequence).
    if (!IsFinal(pending[i])) return None(i);
    if (auto key = ModifiedKey(pending.substr(0, i + 1)))
      return Complete(i + 1, keys::KeyText(*key));
    return None(i + 1);
  }
  if (second == 'O') {
    if (pending.size() == 2) {
      if (known && !expired) return Partial();
      return Complete(2, keys::KeyText(keys::kAltO));
    }
    // An application-mode key we do not use, with the modifier older xterms put before the
    // final; broken at the first byte that is neither, which starts afresh (an ESC the next
    // sequence).
    std::size_t i = 2;
    while (i < pending.size() && pending[i] >= 0x30 && pending[i] <= 0x3F) ++i;
    if (i == pending.size()) return expired ? None(i) : Partial();
    return None(IsFinal(pending[i]) ? i + 1 : i);
  }
  if (auto key = AltKey(second)) return Complete(2, keys::KeyText(*key));
  // ESC, then whatever follows as a key of its own.
  return Complete(1, keys::KeyText(keys::kEsc));
}

KeyDecode DecodeUtf8(std::string_view pending, bool expired) {
  Utf8Decoder utf8;
  for (std::size_t i = 0; i < pending.size(); ++i) {
    const std::optional<char32_t> u = utf8.Push(static_cast<unsigned char>(pending[i]));
    // A malformed start is dropped; a character cut short too, and the byte that cut it
    // starts afresh.
    if (utf8.Malformed() > 0) return None(i > 0 ? i : 1);
    if (!u) continue;
    if (auto code = UnicodeToCp437(*u))
      return Complete(i + 1, std::string(1, static_cast<char>(*code)));
    return None(i + 1);
  }
  return expired ? None(pending.size()) : Partial();
}

}  // namespace

KeyDecode DecodeKey(std::string_view pending, std::int64_t waitedMs, bool utf8) {
  if (pending.empty()) return None(0);
  const bool expired = waitedMs >= kEscapeWaitMs;
  const auto first = static_cast<unsigned char>(pending[0]);
  if (first == keys::kEsc) return DecodeEscape(pending, expired);
  // The Backspace key of most terminals sends DEL; Ctrl-@ sends NUL, an extended key on the PC.
  if (first == 127) return Complete(1, keys::KeyText(keys::kBackspace));
  if (first == 0) return Complete(1, keys::KeyText(keys::kCtrlAt));
  if (first >= 0x80 && utf8) return DecodeUtf8(pending, expired);
  return Complete(1, std::string(1, pending[0]));
}

}  // namespace tamarack::platform
