// Hot keys on fakes: which key is taken, what both screens show, and how the wait ends.
#include "tamarack/input/hot_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/input/caller.h"

namespace {

using tamarack::GetHotKey;
using tamarack::HotKey;
using tamarack::HotKeyOptions;
using tamarack::testing::Caller;
namespace keys = tamarack::platform::keys;

// One row of the table: what the caller types, what GetHotKey is given, and the three fields of
// its result.
struct HotKeyCase {
  const char* name;
  std::string list;
  // An escape sequence arrives in pieces this way, so the wait has to join its bytes across the
  // gaps and not take the first one for Esc.
  std::string typed;  // the caller's bytes, 100 ms apart
  HotKeyOptions options;
  HotKey::End end;
  // Zero when a named key is expected, just as namedKey is zero for a plain key.
  char key;
  int namedKey;
};

// In the first row x is not listed and is passed over, y is raised to Y and ends the wait, and z
// is not needed. When adding rows, mind that a hex escape swallows hex digits after it: "\x1b"
// followed by A to F must be split into two literals.
const std::vector<HotKeyCase> kCases = {
    {"LowerCaseTakenAsUpper", "YNQ", "xyz", {}, HotKey::End::kKey, 'Y', 0},
    {"ExactCaseWhenAsked", "yN", "Nyn", {.upperCase = false}, HotKey::End::kKey, 'N', 0},
    {"ExactCaseRefusesTheOther", "y", "Yy", {.upperCase = false}, HotKey::End::kKey, 'y', 0},
    {"EnterWhenListed", "YN\r", "a\r", {}, HotKey::End::kKey, '\r', 0},
    {"EnterIgnoredWhenNot", "YN", "\rn", {}, HotKey::End::kKey, 'N', 0},
    {"AnyKeyForAnEmptyList", "", "\x01q", {}, HotKey::End::kKey, 'Q', 0},
    {"CursorKeysIgnoredUnlessAsked", "Q", "\x1b[Aq", {}, HotKey::End::kKey, 'Q', 0},
    {"CursorKeyAsNamedKey",
     "Q",
     "\x1b[A",
     {.namedKeys = true},
     HotKey::End::kNamedKey,
     0,
     keys::kUp},
    {"FunctionKeyAsNamedKey",
     "Q",
     "\x1bOQ",
     {.namedKeys = true},
     HotKey::End::kNamedKey,
     0,
     keys::kF2},
    {"DeleteKeyAsNamedKey",
     "Q",
     "\x1b[3~",
     {.namedKeys = true},
     HotKey::End::kNamedKey,
     0,
     keys::kDel},
    {"LoneEscapeIsEsc", "\x1b", "a\x1b", {}, HotKey::End::kKey, '\x1b', 0},
    {"EscapeSequenceIsNoEsc", "\x1bX", "\x1b[Dx", {}, HotKey::End::kKey, 'X', 0},
    {"PcCharacterListed", "\x82", "e\x82", {}, HotKey::End::kKey, '\x82', 0},
};

class HotKeys : public ::testing::TestWithParam<HotKeyCase> {};

TEST_P(HotKeys, TakeOnlyTheListedKeys) {
  const HotKeyCase& c = GetParam();
  Caller f;
  // All input is queued first, because GetHotKey holds the test's only thread until the wait ends.
  for (char ch : c.typed) f.line.Receive(std::string(1, ch), 100);
  const HotKey got = GetHotKey(f.door, c.list, c.options);
  EXPECT_EQ(got.end, c.end);
  EXPECT_EQ(got.key, c.key);
  EXPECT_EQ(got.namedKey, c.namedKey);
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(GetHotKey, HotKeys, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// The prompt, then the key taken and the line end, on the caller's screen and the local one.
TEST(GetHotKey, EchoesOnBothScreensForAnsiAndPlainCallers) {
  struct Case {
    bool ansi;
    bool echo;
    std::string sent;
  };
  // "Play? " fills columns 1 to 6, so the ANSI echo is placed at column 7. Without echo neither
  // the key nor the line end is sent; a plain caller gets no escape sequences.
  for (const Case& c : {
           Case{true, true,
                "\x1b[1;1f\x1b[1;37;40mPlay? \x1b[0m\x1b[1;7f\x1b[1;37;40mY\x1b[0m\r\n"},
           Case{true, false, "\x1b[1;1f\x1b[1;37;40mPlay? \x1b[0m"},
           Case{false, true, "Play? Y\r\n"},
       }) {
    SCOPED_TRACE(c.sent);
    Caller f;
    if (!c.ansi) f.door.record.ansiCapable = f.door.record.ansiOn = 0;
    // The refused x must leave no trace in the echo.
    f.line.Receive("xy", 100);
    const HotKey got = GetHotKey(f.door, "YN", {.prompt = "Play? ", .echo = c.echo});
    EXPECT_EQ(got.key, 'Y');
    EXPECT_EQ(f.line.sent, c.sent);
    EXPECT_EQ(f.Row(1).substr(0, 8), c.echo ? "Play? Y " : "Play?   ");
  }
}

TEST(GetHotKey, TheSysopsKeyboardTypesToo) {
  Caller f;
  f.line.Receive("x", 100);
  f.keyboard.Press("n", 200);
  EXPECT_EQ(GetHotKey(f.door, "YN").key, 'N');
}

// On a local run the local cursor keys are the input's; on a call they stay the sysop's.
TEST(GetHotKey, LocalCursorKeysOnALocalRunOnly) {
  for (const bool local : {true, false}) {
    Caller f;
    f.door.record.localMode = local ? 1 : 0;
    f.keyboard.Press(Caller::Extended(keys::kDown), 100);
    // On a call Down does not end the wait, so this q has to.
    f.keyboard.Press("q", 100);
    const HotKey got = GetHotKey(f.door, "Q", {.namedKeys = true});
    EXPECT_EQ(got.end, local ? HotKey::End::kNamedKey : HotKey::End::kKey) << local;
    if (!local) {
      EXPECT_EQ(f.door.record.timeAdjust, 5);  // Down: the sysop gave 5 minutes
    }
  }
}

TEST(GetHotKey, OwnTimeoutEndsTheWait) {
  Caller f;
  // An unlisted key must not restart the ten seconds: if it did, the wait would end near 15
  // seconds and break the upper bound below.
  f.line.Receive("x", 5'000);
  const auto start = f.clock.NowMs();
  const HotKey got = GetHotKey(f.door, "Y", {.timeoutSeconds = 10});
  EXPECT_EQ(got.end, HotKey::End::kTimeout);
  EXPECT_GE(f.clock.NowMs() - start, 10'000);
  EXPECT_LE(f.clock.NowMs() - start, 12'000);
}

// The door's own watches run in the wait: the keyboard timeout, a hang-up.
TEST(GetHotKey, KeyboardTimeoutEndsTheDoor) {
  Caller f;
  // Stays false because the door ends from inside GetHotKey, which never returns to the body; Run
  // turns that into the exit code.
  bool returned = false;
  const int code = f.Run([&](tamarack::Door& d) {
    GetHotKey(d, "Y");
    returned = true;
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(returned);
  EXPECT_NE(f.line.sent.find("Keyboard timeout after 4.0 minutes . . ."), std::string::npos);
}

// The same hang-up ends the door by default, but is handed back as a result when exitOnCarrierLoss
// is off.
TEST(GetHotKey, HangUpDuringTheWait) {
  {
    Caller f;
    f.line.LoseCarrierAfter(3'000);
    bool returned = false;
    const int code = f.Run([&](tamarack::Door& d) {
      GetHotKey(d, "Y");
      returned = true;
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(returned);
    EXPECT_NE(f.Row(10).find("Carrier lost ..."), std::string::npos);
  }
  {
    Caller f;
    f.door.record.exitOnCarrierLoss = 0;
    f.line.LoseCarrierAfter(3'000);
    // Called without Run, since here GetHotKey returns normally.
    EXPECT_EQ(GetHotKey(f.door, "Y").end, HotKey::End::kHangUp);
  }
}

}  // namespace
