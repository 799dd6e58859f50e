// Key decoding tables for xterm and the Linux console, the lone ESC, and every sequence fed
// a byte at a time.
#include "platform/screen/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tamarack::platform {
namespace {

std::string Ext(int scan) {
  return std::string(1, '\0') + static_cast<char>(scan);
}

struct KeyCase {
  const char* terminal;
  std::string bytes;
  std::string key;
};

const KeyCase kKeys[] = {
    // xterm, normal and application cursor keys
    {"xterm", "\x1B[A", Ext(0x48)},
    {"xterm", "\x1B[B", Ext(0x50)},
    {"xterm", "\x1B[C", Ext(0x4D)},
    {"xterm", "\x1B[D", Ext(0x4B)},
    {"xterm", "\x1BOA", Ext(0x48)},
    {"xterm", "\x1BOD", Ext(0x4B)},
    {"xterm", "\x1B[H", Ext(0x47)},
    {"xterm", "\x1B[F", Ext(0x4F)},
    {"xterm", "\x1BOH", Ext(0x47)},
    {"xterm", "\x1BOF", Ext(0x4F)},
    {"xterm", "\x1B[5~", Ext(0x49)},
    {"xterm", "\x1B[6~", Ext(0x51)},
    {"xterm", "\x1B[2~", Ext(0x52)},
    {"xterm", "\x1B[3~", Ext(0x53)},
    {"xterm", "\x1BOP", Ext(0x3B)},
    {"xterm", "\x1BOQ", Ext(0x3C)},
    {"xterm", "\x1BOR", Ext(0x3D)},
    {"xterm", "\x1BOS", Ext(0x3E)},
    {"xterm", "\x1B[15~", Ext(0x3F)},
    {"xterm", "\x1B[17~", Ext(0x40)},
    {"xterm", "\x1B[18~", Ext(0x41)},
    {"xterm", "\x1B[19~", Ext(0x42)},
    {"xterm", "\x1B[20~", Ext(0x43)},
    {"xterm", "\x1B[21~", Ext(0x44)},
    {"xterm", "\x1B[1;5C", Ext(0x74)},  // Ctrl-Right
    {"xterm", "\x1B[1;5D", Ext(0x73)},
    {"xterm", "\x1B[1;2A", Ext(0x48)},  // Shift-Up counts as Up
    {"xterm", "\x1B[5;5~", Ext(0x84)},  // Ctrl-PgUp
    {"xterm", "\x1B[1;2P", Ext(0x3B)},  // Shift-F1 counts as F1
    {"xterm", "\x1B[19;2~", Ext(0x42)},
    {"xterm", "\x1Bx", Ext(0x2D)},  // Alt-X, meta sent as ESC
    {"xterm", "\x1Bn", Ext(0x31)},  // Alt-N
    {"xterm", "\x1BX", Ext(0x2D)},
    {"xterm",
     "\x1B"
     "1",
     Ext(0x78)},
    {"xterm", "\x7F", "\x08"},  // Backspace
    {"xterm", "\r", "\r"},
    {"xterm", "\t", "\t"},
    {"xterm", "a", "a"},
    {"xterm", std::string(1, '\0'), Ext(0x03)},  // Ctrl-@
    // rxvt
    {"rxvt", "\x1BOc", Ext(0x74)},
    {"rxvt", "\x1B[7~", Ext(0x47)},
    {"rxvt", "\x1B[8~", Ext(0x4F)},
    {"rxvt", "\x1B[11~", Ext(0x3B)},
    {"rxvt", "\x1B[14~", Ext(0x3E)},
    // Linux console
    {"linux", "\x1B[[A", Ext(0x3B)},
    {"linux", "\x1B[[B", Ext(0x3C)},
    {"linux", "\x1B[[C", Ext(0x3D)},
    {"linux", "\x1B[[D", Ext(0x3E)},
    {"linux", "\x1B[[E", Ext(0x3F)},
    {"linux", "\x1B[1~", Ext(0x47)},
    {"linux", "\x1B[4~", Ext(0x4F)},
    {"linux", "\x1B[A", Ext(0x48)},
    {"linux", "\x1B[21~", Ext(0x44)},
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
    {"\x1B[", KeyMatch::kComplete, 1, "\x1B"},     // ESC, then "[" as a key
    {"\x1BO", KeyMatch::kComplete, 2, Ext(0x18)},  // Alt-O
    {"\x1B[1;", KeyMatch::kNone, 4, ""},           // a stub of a sequence is dropped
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
