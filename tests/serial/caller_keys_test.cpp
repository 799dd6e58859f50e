// The caller's escape sequences as keys: what each byte makes (a key, part of a sequence, or
// the end of one that is no key), with the pauses between bytes given.
#include "platform/serial/caller_keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tamarack/platform/screen/pc_keys.h"

namespace tamarack::platform {
namespace {

// A byte's result, spelt for comparison: the key code, '+' for part of a sequence, '-' for
// the end of one that is no key.
std::string Spell(const CallerKey& k) {
  if (k.match == KeyMatch::kPartial) return "+";
  if (k.match == KeyMatch::kNone) return "-";
  return std::to_string(k.code);
}

struct DecoderCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> results;  // one for each byte
  std::size_t pauseBefore = 0;       // a byte that comes a second after the one before (0: none)
};

const std::string kUp = std::to_string(keys::kUp);
const std::string kHome = std::to_string(keys::kHome);
const std::string kF1 = std::to_string(keys::kF1);

const DecoderCase kDecoderCases[] = {
    {"Characters", "a\x01\xC8", {"97", "1", "200"}},
    {"DeleteIsBackspace", "\x7F\b", {"8", "8"}},
    {"CursorKey", "\x1B[A", {"+", "+", kUp}},
    {"ApplicationCursorKey", "\x1BOA", {"+", "+", kUp}},
    {"PlainSequencesAreTheirPcKeys", "\x1B[H\x1BOP", {"+", "+", kHome, "+", "+", kF1}},
    {"UnknownPlainSequence", "\x1B[Z", {"+", "+", "-"}},
    {"WithParametersNoKey", "\x1B[1;5A", {"+", "+", "+", "+", "+", "-"}},
    {"DeleteKey", "\x1B[3~", {"+", "+", "+", "-"}},
    {"LinuxFunctionKey", "\x1B[[A", {"+", "+", "+", "-"}},
    {"EscapeThenALetter", "\x1Bx", {"+", "120"}},
    {"EscapeThenEnter", "\x1B\r", {"+", "13"}},
    {"EscapeThenDelete", "\x1B[\x7F", {"+", "+", "8"}},
    {"CutByAControl", "\x1B[1\x01", {"+", "+", "+", "1"}},
    {"Ss3CutByABlank", "\x1BO ", {"+", "+", "32"}},
    {"CutByAnotherSequence", "\x1B[1\x1B[A", {"+", "+", "+", "+", "+", kUp}},
    {"EscapeEscape", "\x1B\x1BOA", {"+", "+", "+", kUp}},
    {"TimedOut", "\x1B[A", {"+", "+", "65"}, 2},
    {"EscapeTimedOut", "\x1B[", {"+", "91"}, 1},
    {"PauseBeforeAnEscape", "\x1B\x1B[A", {"+", "+", "+", kUp}, 1},
};

TEST(CallerKeyDecoder, EachByteAsItComes) {
  for (const DecoderCase& c : kDecoderCases) {
    SCOPED_TRACE(c.name);
    CallerKeyDecoder decoder;
    std::int64_t now = 5000;
    std::vector<std::string> results;
    for (std::size_t i = 0; i < c.bytes.size(); ++i) {
      now += i == c.pauseBefore && i > 0 ? CallerKeyDecoder::kSequenceGapMs : 999;
      results.push_back(Spell(decoder.Push(static_cast<std::uint8_t>(c.bytes[i]), now)));
    }
    EXPECT_EQ(results, c.results);
  }
}

// A sequence of any length is dropped whole; the byte after it is a key again.
TEST(CallerKeyDecoder, ALongSequenceIsNoKeyAndTheNextByteIsOne) {
  CallerKeyDecoder decoder;
  EXPECT_EQ(decoder.Push('\x1B', 0).match, KeyMatch::kPartial);
  EXPECT_EQ(decoder.Push('[', 0).match, KeyMatch::kPartial);
  for (int i = 0; i < 100000; ++i) ASSERT_EQ(decoder.Push('1', 0).match, KeyMatch::kPartial);
  EXPECT_EQ(decoder.Push('x', 0).match, KeyMatch::kNone);
  EXPECT_EQ(Spell(decoder.Push('y', 0)), "121");
}

// Outside a sequence only an ESC needs the time: a flood of other bytes reads no clock.
TEST(CallerKeyDecoder, NeedsTheTimeOnlyForSequences) {
  CallerKeyDecoder decoder;
  EXPECT_FALSE(decoder.NeedsTime('a'));
  EXPECT_FALSE(decoder.NeedsTime(0xC8));
  EXPECT_TRUE(decoder.NeedsTime('\x1B'));
  decoder.Push('\x1B', 0);
  EXPECT_TRUE(decoder.NeedsTime('['));
  decoder.Push('[', 0);
  EXPECT_TRUE(decoder.NeedsTime('A'));
  decoder.Push('A', 0);
  EXPECT_FALSE(decoder.NeedsTime('b'));
}

}  // namespace
}  // namespace tamarack::platform
