// Key decoding tables for xterm and the Linux console, the lone ESC, and every sequence fed
// a byte at a time.
#include "platform/screen/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tamarack/platform/screen/pc_keys.h"

namespace tamarack::platform {
namespace {

std::string Key(int code) {
  return keys::KeyText(code);
}

struct KeyCase {
  const char* terminal;
  std::string bytes;
  std::string key;
};

const KeyCase kKeys[] = {
    // xterm, normal and application cursor keys
    {"xterm", "\x1B[A", Key(keys::kUp)},
    {"xterm", "\x1B[B", Key(keys::kDown)},
    {"xterm", "\x1B[C", Key(keys::kRight)},
    {"xterm", "\x1B[D", Key(keys::kLeft)},
    {"xterm", "\x1BOA", Key(keys::kUp)},
    {"xterm", "\x1BOD", Key(keys::kLeft)},
    {"xterm", "\x1B[H", Key(keys::kHome)},
    {"xterm", "\x1B[F", Key(keys::kEnd)},
    {"xterm", "\x1BOH", Key(keys::kHome)},
    {"xterm", "\x1BOF", Key(keys::kEnd)},
    {"xterm", "\x1B[5~", Key(keys::kPgUp)},
    {"xterm", "\x1B[6~", Key(keys::kPgDn)},
    {"xterm", "\x1B[2~", Key(keys::kIns)},
    {"xterm", "\x1B[3~", Key(keys::kDel)},
    {"xterm", "\x1BOP", Key(keys::kF1)},
    {"xterm", "\x1BOQ", Key(keys::kF2)},
    {"xterm", "\x1BOR", Key(keys::kF3)},
    {"xterm", "\x1BOS", Key(keys::kF4)},
    {"xterm", "\x1B[15~", Key(keys::kF5)},
    {"xterm", "\x1B[17~", Key(keys::kF6)},
    {"xterm", "\x1B[18~", Key(keys::kF7)},
    {"xterm", "\x1B[19~", Key(keys::kF8)},
    {"xterm", "\x1B[20~", Key(keys::kF9)},
    {"xterm", "\x1B[21~", Key(keys::kF10)},
    {"xterm", "\x1B[1;5C", Key(keys::kCtrlRight)},  // Ctrl-Right
    {"xterm", "\x1B[1;5D", Key(keys::kCtrlLeft)},
    {"xterm", "\x1B[1;2A", Key(keys::kUp)},        // Shift-Up counts as Up
    {"xterm", "\x1B[5;5~", Key(keys::kCtrlPgUp)},  // Ctrl-PgUp
    {"xterm", "\x1B[1;2P", Key(keys::kF1)},        // Shift-F1 counts as F1
    {"xterm", "\x1B[19;2~", Key(keys::kF8)},
    {"xterm", "\x1Bx", Key(keys::kAltX)},  // Alt-X, meta sent as ESC
    {"xterm", "\x1Bn", Key(keys::kAltN)},  // Alt-N
    {"xterm", "\x1BX", Key(keys::kAltX)},
    {"xterm",
     "\x1B"
     "1",
     Key(keys::kAlt1)},
    {"xterm", "\x7F", Key(keys::kBackspace)},
    {"xterm", "\r", "\r"},
    {"xterm", "\t", "\t"},
    {"xterm", "a", "a"},
    {"xterm", std::string(1, '\0'), Key(keys::kCtrlAt)},
    // rxvt
    {"rxvt", "\x1BOc", Key(keys::kCtrlRight)},
    {"rxvt", "\x1B[7~", Key(keys::kHome)},
    {"rxvt", "\x1B[8~", Key(keys::kEnd)},
    {"rxvt", "\x1B[11~", Key(keys::kF1)},
    {"rxvt", "\x1B[14~", Key(keys::kF4)},
    // Linux console
    {"linux", "\x1B[[A", Key(keys::kF1)},
    {"linux", "\x1B[[B", Key(keys::kF2)},
    {"linux", "\x1B[[C", Key(keys::kF3)},
    {"linux", "\x1B[[D", Key(keys::kF4)},
    {"linux", "\x1B[[E", Key(keys::kF5)},
    {"linux", "\x1B[1~", Key(keys::kHome)},
    {"linux", "\x1B[4~", Key(keys::kEnd)},
    {"linux", "\x1B[A", Key(keys::kUp)},
    {"linux", "\x1B[21~", Key(keys::kF10)},
};

TEST(KeyDecoder, TablesForXtermAndTheLinuxConsole) {
  for (const KeyCase& c : kKeys) {
    SCOPED_TRACE(::testing::Message() << c.terminal << " " << ::testing::PrintToString(c.bytes));
    // Whole, with a following key behind it.
    const KeyDecode d = DecodeKey(c.bytes + "z", 0, true);
    EXPECT_EQ(d.match, KeyMatch::kComplete);
    EXPECT_EQ(d.used, c.bytes.size());
    EXPECT_EQ(d.key, c.key);
    // Every proper prefix of a sequence waits for more.
    for (std::size_t n = 1; n < c.bytes.size(); ++n) {
      const KeyDecode p = DecodeKey(c.bytes.substr(0, n), 0, true);
      EXPECT_EQ(p.match, KeyMatch::kPartial) << "prefix of " << n;
    }
  }
}

// The names stand for the PC's own codes, which doors compare what they read with: an
// extended key is NUL and its scan code, a plain key its character.
TEST(PcKeys, NamesGiveThePcCodes) {
  EXPECT_EQ(keys::KeyText(keys::kEsc), "\x1B");
  EXPECT_EQ(keys::KeyText(keys::kBackspace), "\x08");
  EXPECT_EQ(keys::KeyText(keys::kUp), std::string("\0\x48", 2));
  EXPECT_EQ(keys::KeyText(keys::kCtrlPgUp), std::string("\0\x84", 2));
  const int functionKeys[] = {keys::kF1, keys::kF2, keys::kF3, keys::kF4, keys::kF5,
                              keys::kF6, keys::kF7, keys::kF8, keys::kF9, keys::kF10};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(functionKeys[i], 0x3B00 + i * 0x100) << "F" << i + 1;
}

TEST(KeyDecoder, AltLettersFollowThePcKeyboardRows) {
  struct Row {
    std::string_view letters;
    int firstScan;
  };
  for (const Row& row : {Row{"qwertyuiop", 0x10}, Row{"asdfghjkl", 0x1E}, Row{"zxcvbnm", 0x2C}}) {
    for (std::size_t i = 0; i < row.letters.size(); ++i) {
      SCOPED_TRACE(row.letters[i]);
      const std::string scan(1, static_cast<char>(row.firstScan + static_cast<int>(i)));
      EXPECT_EQ(DecodeKey(std::string("\x1B") + row.letters[i], 0, true).key, '\0' + scan);
    }
  }
}

TEST(KeyDecoder, LoneEscapeIsDecidedByTheTimePassed) {
  EXPECT_EQ(DecodeKey("\x1B", 0, true).match, KeyMatch::kPartial);
  EXPECT_EQ(DecodeKey("\x1B", kEscapeWaitMs - 1, true).match, KeyMatch::kPartial);
  const KeyDecode d = DecodeKey("\x1B", kEscapeWaitMs, true);
  EXPECT_EQ(d.match, KeyMatch::kComplete);
  EXPECT_EQ(d.key, "\x1B");
  EXPECT_EQ(d.used, 1u);
  // ESC ESC: the first is a key at once.
  const KeyDecode twice = DecodeKey("\x1B\x1B", 0, true);
  EXPECT_EQ(twice.match, KeyMatch::kComplete);
  EXPECT_EQ(twice.used, 1u);
  EXPECT_EQ(twice.key, "\x1B");
}

struct ExpiredCase {
  std::string bytes;
  KeyMatch match;
  std::size_t used;
  std::string key;
};
const ExpiredCase kExpired[] = {
    {"\x1B[", KeyMatch::kComplete, 1, "\x1B"},            // ESC, then "[" as a key
    {"\x1BO", KeyMatch::kComplete, 2, Key(keys::kAltO)},  // Alt-O
    {"\x1B[1;", KeyMatch::kNone, 4, ""},                  // a stub of a sequence is dropped
    {"\x1B[[", KeyMatch::kNone, 3, ""},
};

TEST(KeyDecoder, UnfinishedSequencesAfterTheWait) {
  for (const ExpiredCase& c : kExpired) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(DecodeKey(c.bytes, 0, true).match, KeyMatch::kPartial);
    const KeyDecode d = DecodeKey(c.bytes, kEscapeWaitMs, true);
    EXPECT_EQ(d.match, c.match);
    EXPECT_EQ(d.used, c.used);
    EXPECT_EQ(d.key, c.key);
  }
}

TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
  for (std::string bytes :
       {"\x1B[25~", "\x1B[?1;2c", "\x1B[200~", "\x1BOx", "\x1B[[Z", "\x1B[1;5Z", "\x1B[>1;2;3m"}) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    const KeyDecode d = DecodeKey(bytes + "a", 0, true);
    EXPECT_EQ(d.match, KeyMatch::kNone);
    EXPECT_EQ(d.used, bytes.size());
  }
}

// The keys a terminal's bytes give, decoded as the sysop's keyboard decodes them: `parts`
// arrive one after another, each `gapMs` after the one before; what waits is decided before
// new bytes join it, and the wait for the rest of a sequence runs out at the end.
struct Part {
  std::string bytes;
  std::int64_t gapMs;
};
std::vector<std::string> Keys(const std::vector<Part>& parts) {
  std::vector<std::string> keys;
  std::string pending;
  std::int64_t now = 0;
  std::int64_t since = 0;  // when the first pending byte came
  const auto decode = [&](bool end) {
    while (!pending.empty()) {
      const KeyDecode d = DecodeKey(pending, end ? kEscapeWaitMs : now - since, true);
      if (d.match == KeyMatch::kPartial) return;
      pending.erase(0, d.used > 0 ? d.used : 1);
      if (d.match == KeyMatch::kComplete) keys.push_back(d.key);
      since = now;
    }
  };
  for (const Part& p : parts) {
    now += p.gapMs;
    decode(false);
    if (pending.empty()) since = now;
    pending += p.bytes;
    decode(false);
  }
  decode(true);
  return keys;
}

// Sequences cut by another sequence, by another byte or by the wait, and long ones: the bytes
// of a cut sequence type nothing, an ESC inside it starts the next sequence, and a byte that
// cannot go on with one counts as itself. Each case is also fed split at every byte boundary.
TEST(KeyDecoder, CutNestedOverlongAndTimedOutSequences) {
  struct Case {
    std::string before;
    std::string after;  // arrives after the wait has run out; empty: no wait
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"\x1B[\x1BOP", "", {Key(keys::kF1)}},
      {"\x1B[1;\x1B[A", "", {Key(keys::kUp)}},
      {"\x1BO\x1B[3~", "", {Key(keys::kDel)}},
      {"\x1BO\x1BOQ", "", {Key(keys::kF2)}},
      {"\x1B[[\x1B[B", "", {Key(keys::kDown)}},
      {"\x1B[2\x1BO\x1B[1;5C", "", {Key(keys::kCtrlRight)}},
      {"\x1BO\r", "", {"\r"}},
      {"\x1B[1\x01", "", {"\x01"}},
      {"\x1BO5P\x1BO1;2Q", "", {}},
      {"\x1B[?64;1;2;6;9;15;18;21;22c", "", {}},
      {"\x1B[" + std::string(40, '1') + "~", "", {}},
      {"\xC3\x1B[D", "", {Key(keys::kLeft)}},  // a UTF-8 character cut by a sequence
      {"\x1B[1;", "A", {"A"}},
      {"\x1B[", "A", {Key(keys::kEsc), "[", "A"}},
      {"\x1BO", "\x1B[C", {Key(keys::kAltO), Key(keys::kRight)}},
  };
  for (const Case& c : cases) {
    const std::string bytes = c.before + c.after;
    for (std::size_t split = 0; split < bytes.size(); ++split) {
      SCOPED_TRACE(::testing::Message()
                   << ::testing::PrintToString(bytes) << " split at " << split);
      std::vector<Part> parts;
      std::size_t from = 0;
      for (const std::size_t at :
           {std::min(split, c.before.size()), std::max(split, c.before.size())}) {
        if (at <= from || at >= bytes.size()) continue;
        parts.push_back({bytes.substr(from, at - from), 0});
        from = at;
      }
      parts.push_back({bytes.substr(from), 0});
      // The part after the wait waits; the others come at once.
      for (std::size_t i = 1; i < parts.size(); ++i) {
        std::size_t start = 0;
        for (std::size_t j = 0; j < i; ++j) start += parts[j].bytes.size();
        if (!c.after.empty() && start == c.before.size()) parts[i].gapMs = kEscapeWaitMs;
      }
      EXPECT_EQ(Keys(parts), c.keys);
    }
  }
}

TEST(KeyDecoder, Utf8CharactersBecomePcCharacters) {
  const KeyDecode e = DecodeKey("\xC3\xA9rest", 0, true);  // é
  EXPECT_EQ(e.match, KeyMatch::kComplete);
  EXPECT_EQ(e.used, 2u);
  EXPECT_EQ(e.key, "\x82");
  EXPECT_EQ(DecodeKey("\xE2\x94", 0, true).match, KeyMatch::kPartial);
  const KeyDecode box = DecodeKey("\xE2\x94\x80", 0, true);  // U+2500
  EXPECT_EQ(box.key, "\xC4");
  const KeyDecode none = DecodeKey("\xE2\x82\xAC", 0, true);  // the euro sign: no PC code
  EXPECT_EQ(none.match, KeyMatch::kNone);
  EXPECT_EQ(none.used, 3u);
  EXPECT_EQ(DecodeKey("\x80x", 0, true).match, KeyMatch::kNone);  // a stray continuation
  EXPECT_EQ(DecodeKey("\xC3x", 0, true).used, 1u);                // a broken one
  // Without UTF-8 a high byte is the key itself.
  EXPECT_EQ(DecodeKey("\x82", 0, false).key, "\x82");
}

}  // namespace
}  // namespace tamarack::platform
