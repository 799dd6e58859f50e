// The input engine on fakes: what either side types, edits and ends; the watches that run
// while it waits; the wait itself.
#include "tamarack/input/get_key.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/serial/charset_line.h"
#include "tamarack/input/sysop_controls.h"
#include "tests/input/caller.h"

namespace {

using tamarack::GetKey;
using tamarack::testing::Caller;

struct TypedCase {
  const char* name;
  int maxLength;
  int autoReturn;
  std::string remote;  // the caller's bytes, one every 100 ms
  std::string expected;
  int bells;  // refused characters
};

const std::vector<TypedCase> kTypedCases = {
    {"EnterAlone", 0, 0, "\r", "", 0},
    {"Word", 0, 0, "abc\r", "abc", 0},
    {"Backspace", 0, 0, "ab\bc\r", "ac", 0},
    {"BackspaceOnEmpty", 0, 0, "\b\bx\r", "x", 0},
    {"AboveCodeOneTwoSevenIgnored", 0, 0,
     "a\xC8\xFF"
     "b\r",
     "ab", 0},
    {"ControlCharactersIgnored", 0, 0,
     "a\t\x1b\x01"
     "b\r",
     "ab", 0},
    {"FullInputRefusesWithBell", 3, 0, "abcd\r", "abc", 1},
    {"AutoReturnAtMaxLength", 2, 1, "xyz", "xy", 0},
    {"OneKeyEndsTheContinuePrompt", 1, 1, "e", "e", 0},
    {"EnterEndsTheContinuePrompt", 1, 1, "\r", "", 0},
    // Backspace keys and the escape sequences of modern terminals.
    {"DeleteCodeErases", 0, 0,
     "ab\x7f"
     "c\r",
     "ac", 0},
    {"DeleteCodeOnEmpty", 0, 0, "\x7f\x7fx\r", "x", 0},
    {"BackspaceAndDeleteCodeMixed", 0, 0, "abcd\b\x7f\r", "ab", 0},
    {"DeleteKeyTypesNothing", 0, 0, "ab\x1b[3~c\r", "abc", 0},
    {"CursorKeysTypeNothing", 0, 0, "a\x1b[D\x1b[Cb\x1bOAc\r", "abc", 0},
    {"FunctionKeysTypeNothing", 0, 0, "a\x1bOPb\x1b[15~c\x1b[1;5Hd\r", "abcd", 0},
    {"PasteMarksTypeNothing", 0, 0, "\x1b[200~hi\x1b[201~\r", "hi", 0},
    {"EscapeThenALetterTypesIt", 0, 0, "a\x1bxb\r", "axb", 0},
    {"EscapeThenEnterEnds", 0, 0, "a\x1b\rb\r", "a", 0},
    {"EnterInsideASequenceEnds", 0, 0, "a\x1b[3\r", "a", 0},
    {"BackspaceInsideASequenceErases", 0, 0, "ab\x1b[\x7f\r", "a", 0},
    {"EscapeTwiceThenASequence", 0, 0, "a\x1b\x1b[Ab\r", "ab", 0},
    {"OverlongSequenceIsNone", 0, 0, "\x1b[11111111111111111x\r", "", 0},
    {"DeleteKeyDoesNotAnswerTheContinuePrompt", 1, 1, "\x1b[3~\r", "", 0},
};

class TypedInput : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedInput, GivesTheLine) {
  const TypedCase& c = GetParam();
  Caller f;
  for (char ch : c.remote) f.line.Receive(std::string(1, ch), 100);
  GetKey(f.door, c.maxLength, 0, 10, 0, c.autoReturn, "", 0, 0, 1);
  EXPECT_EQ(f.door.record.lastInput, c.expected);
  EXPECT_EQ(Caller::Count(f.line.sent, "\a"), c.bells);
}

INSTANTIATE_TEST_SUITE_P(GetKey, TypedInput, ::testing::ValuesIn(kTypedCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(GetKey, DeleteCodeErasesOnBothScreens) {
  Caller f;
  f.line.Receive("abc\x7f\r");
  GetKey(f.door, 0, 0, 10, 0, 1, "", 0, 0, 1);
  EXPECT_EQ(f.door.record.lastInput, "ab");
  EXPECT_NE(f.line.sent.find("\b \b"), std::string::npos);
  EXPECT_EQ(f.line.sent.find('\x7f'), std::string::npos);
  EXPECT_EQ(f.Row(1).substr(0, 4), "ab  ");
}

// A terminal sends a sequence in one piece: an ESC a second before the next byte is a key of
// its own, and what follows is typed.
TEST(GetKey, AnEscapeLongBeforeTheNextByteStartsNoSequence) {
  Caller f;
  f.line.Receive("a\x1b");
  f.line.Receive("[A", 1000);
  f.line.Receive("\x1b[", 100);
  f.line.Receive("Bc\r", 999);
  GetKey(f.door, 0, 0, 10, 0, 1, "", 0, 0, 1);
  EXPECT_EQ(f.door.record.lastInput, "a[Ac");
}

// Escape sequences cut by another sequence, by another byte or by a pause, and sequences of
// any length. `before` arrives first, `after` (when given) a second later; then "z\r". Each
// case is also fed split at every other byte boundary (the second part 100 ms later), and at
// the continue prompt, whose first typed key is its answer.
struct EscapeCase {
  const char* name;
  std::string before;
  std::string after;  // after the pause that ends a sequence; empty: no pause
  std::string typed;  // what the bytes type (then "z")
  std::string word;   // the result in cursor-key mode ("" = what they type)
};
const EscapeCase kEscapeCases[] = {
    // Nested: an ESC ends the sequence before it and starts the next, dropped whole.
    {"CsiCutBySs3", "\x1b[\x1bOP", "", "", ""},
    {"CsiWithParametersCutByCsi", "\x1b[1;\x1b[A", "", "", "UP"},
    {"Ss3CutByCsi", "\x1bO\x1b[3~", "", "", ""},
    {"ThreeDeep", "\x1b[\x1b[2\x1bO\x1b[1;5B", "", "", ""},
    {"IntermediatesCutByCsi", "\x1b[ \x1b[C", "", "", "RIGHT"},
    {"EscEscInsideASequence", "\x1b[5\x1b\x1b[D", "", "", "LEFT"},
    {"LinuxFunctionKeyCut", "\x1b[[\x1b[[A\x1b[[\x1b[A", "", "", "UP"},
    // Cut by a byte that cannot go on: that byte counts as itself, the rest is dropped.
    {"CsiCutByAControl", "\x1b[1\x01x", "", "x", ""},
    {"Ss3CutByATab", "\x1bO\t2", "", "2", ""},
    {"EscapeCutByEscapeThenALetter", "\x1b\x1bx", "", "x", ""},
    // Of any length: dropped whole up to the final byte.
    {"LongParameters", "\x1b[" + std::string(40, '1') + "x", "", "", ""},
    {"TerminalReport", "\x1b[?64;1;2;6;9;15;18;21;22c", "", "", ""},
    {"Ss3WithAModifier", "\x1bO5P\x1bO1;2Q", "", "", ""},
    {"LongCursorKey", "\x1b[1;" + std::string(30, '0') + "5A", "", "", ""},
    // Timed out: the bytes before the pause are dropped; the byte after it counts as itself.
    {"CsiTimedOut", "\x1b[1;", "Ay", "Ay", ""},
    {"Ss3TimedOut", "\x1bO", "P", "P", "DOWN"},  // P: the PC's Down in cursor-key mode
    {"EscapeTimedOut", "\x1b", "[D", "[D", ""},
    {"NewSequenceAfterThePause", "\x1b[2", "\x1b[B", "", "DOWN"},
};

TEST(GetKey, EscapeSequencesCutNestedOverlongAndTimedOut) {
  for (const EscapeCase& c : kEscapeCases) {
    const std::string bytes = c.before + c.after + "z\r";
    const std::size_t pause = c.after.empty() ? std::string::npos : c.before.size();
    // 0: in one piece; k: split before byte k.
    for (std::size_t split = 0; split < bytes.size(); ++split) {
      if (split == pause) continue;
      SCOPED_TRACE(::testing::Message() << c.name << " split at " << split);
      const auto feed = [&](Caller& f, std::string_view stream) {
        for (std::size_t i = 0; i < stream.size(); ++i) {
          const std::int64_t gap = i == pause ? 1000 : (i == split && i > 0 ? 100 : 0);
          f.line.Receive(stream.substr(i, 1), gap);
        }
      };
      {
        Caller f;
        feed(f, bytes);
        GetKey(f.door, 0, 0, 10, 0, 1, "", 0, 0, 1);
        EXPECT_EQ(f.door.record.lastInput, c.typed + "z");
      }
      {
        Caller f;
        feed(f, bytes);
        GetKey(f.door, 1, 0, 10, 0, 1, "", 0, 0, 0);  // the continue prompt's call
        EXPECT_EQ(f.door.record.lastInput, (c.typed + "z").substr(0, 1));
      }
      {
        Caller f;
        f.door.record.cursorKeyMode = 1;
        feed(f, bytes);
        GetKey(f.door, 0, 0, 10, 0, 1, "", 0, 0, 1);
        EXPECT_EQ(f.door.record.lastInput, c.word.empty() ? c.typed + "z" : c.word);
      }
    }
  }
}

// What the caller's line gives the input for each line end: one Enter, whether the LF comes
// in the same read or a later one; the next input is typed as ever. Through the line the door
// reads the caller on (the caller's conventions applied) every line end counts; the bare line
// below them gives CR LF and CR NUL as one Enter too, and a lone LF is nothing there.
TEST(GetKey, EveryLineEndIsOneEnter) {
  struct Case {
    const char* name;
    std::string end;
    bool bareToo;  // also on the line without the caller's conventions
  };
  const Case cases[] = {
      {"Cr", "\r", true},
      {"CrLf", "\r\n", true},
      {"CrNul", std::string("\r\0", 2), true},
      {"Lf", "\n", false},
  };
  for (const Case& c : cases) {
    for (const bool conventions : {true, false}) {
      if (!conventions && !c.bareToo) continue;
      Caller f;
      auto inner = std::make_unique<tamarack::platform::RecordingLine>(f.clock);
      tamarack::platform::RecordingLine& wire = conventions ? *inner : f.line;
      tamarack::platform::CharsetLine charset(f.system, std::move(inner),
                                              tamarack::platform::Charset::kCp437);
      tamarack::Door door(tamarack::Services{
          f.clock, f.screen, f.console, f.view, f.keyboard,
          conventions ? static_cast<tamarack::platform::SerialLine&>(charset) : f.line, f.system});
      door.record = f.door.record;
      if (conventions) charset.Open({});
      for (char ch : c.end) wire.Receive(std::string(1, ch), 500);  // each in a read of its own
      wire.Receive("abc\r", 500);
      std::vector<std::string> inputs;
      for (int i = 0; i < 2; ++i) {
        GetKey(door, 0, 0, 10, 0, 1, "", 0, 0, 1);
        inputs.push_back(door.record.lastInput);
      }
      EXPECT_EQ(inputs, (std::vector<std::string>{"", "abc"})) << c.name << " " << conventions;
    }
  }
}

TEST(GetKey, EchoesLiterallyOnBothScreensAndEndsTheLine) {
  Caller f;
  f.line.Receive("a@b@");
  f.keyboard.Press("c", 10);
  f.keyboard.Press("\r", 10);
  GetKey(f.door, 0, 0, 10, 0, 1, "", 0, 0, 1);
  EXPECT_EQ(f.door.record.lastInput, "a@b@c");
  EXPECT_EQ(f.Row(1).substr(0, 6), "a@b@c ");
  // One character per call at the tracked position, colour codes shown as typed.
  EXPECT_NE(f.line.sent.find("\x1B[1;2f\x1B[1;32;40m@\x1B[0m"), std::string::npos);
  EXPECT_EQ(f.door.record.literalOutput, 0);
  EXPECT_EQ(f.door.record.cursorRow, 2);  // the closing line end
  EXPECT_EQ(f.door.record.cursorCol, 1);
}

TEST(GetKey, NoEchoShowsNothingAndSuppressedNewlineIsUsedUp) {
  Caller f;
  f.door.record.suppressNewline = 1;
  f.line.Receive("k");
  GetKey(f.door, 1, 0, 10, 0, 1, "", 0, 0, 0);
  EXPECT_EQ(f.door.record.lastInput, "k");
  EXPECT_EQ(f.line.sent.find('k'), std::string::npos);
  EXPECT_EQ(f.Row(1), std::string(80, ' '));
  EXPECT_EQ(f.door.record.suppressNewline, 0);
  EXPECT_EQ(f.door.record.cursorRow, 1);
}

TEST(GetKey, PromptIsPrintedFirstAtItsPlace) {
  Caller f;
  f.line.Receive("\r");
  GetKey(f.door, 0, 0, 14, 0, 0, "Name: ", 5, 10, 1);
  EXPECT_EQ(f.line.sent.rfind("\x1B[5;10f\x1B[1;33;40mName: \x1B[0m", 0), 0u);
  EXPECT_EQ(f.Row(5).substr(9, 6), "Name: ");
}

TEST(GetKey, LocalKeyWinsOverRemoteCharacterInTheSamePass) {
  Caller f;
  f.line.Receive("ab");
  // A key and a caller's character arriving together: the key is taken.
  f.keyboard.PressAt(f.clock.NowMs() + 500, "L");
  f.line.Receive("R", 500);
  // A backspace on one side and a character on the other: only the backspace acts.
  f.keyboard.PressAt(f.clock.NowMs() + 1000, "\b");
  f.line.Receive("x", 500);
  f.line.Receive("\r", 500);
  GetKey(f.door, 0, 0, 10, 0, 1, "", 0, 0, 1);
  EXPECT_EQ(f.door.record.lastInput, "ab");
}

TEST(GetKey, BackspaceErasesOnBothScreens) {
  Caller f;
  f.line.Receive("abc\b\r");
  GetKey(f.door, 0, 0, 10, 0, 1, "", 0, 0, 1);
  EXPECT_EQ(f.door.record.lastInput, "ab");
  EXPECT_NE(f.line.sent.find("\b \b"), std::string::npos);
  EXPECT_EQ(f.Row(1).substr(0, 4), "ab  ");
}

TEST(GetKey, BackspaceWithLocalDisplayOffStepsTheTrackedPositionBack) {
  Caller f;
  f.door.record.localDisplay = 0;
  f.line.Receive("abc\bX\r");
  GetKey(f.door, 0, 0, 10, 0, 1, "", 0, 0, 1);
  EXPECT_EQ(f.door.record.lastInput, "abX");
  // The X goes where the c was on the caller's screen.
  EXPECT_NE(f.line.sent.find("\x1B[1;3f\x1B[1;32;40mX"), std::string::npos);
}

TEST(GetKey, WordWrapMovesTheWordToTheNextLine) {
  Caller f;
  const std::string first = std::string(70, 'a') + " ";
  f.line.Receive(first + "bbbbbbbb" + "c\r");
  GetKey(f.door, 0, 0, 10, 0, 1, "", 0, 0, 1);
  EXPECT_EQ(f.door.record.lastInput, first + "bbbbbbbbc");  // one text over two lines
  EXPECT_EQ(f.Row(1), first + std::string(9, ' '));
  EXPECT_EQ(f.Row(2).substr(0, 10), "bbbbbbbbc ");
  EXPECT_EQ(f.door.record.cursorRow, 3);
}

TEST(GetKey, BackspaceGoesBackAcrossTheWrap) {
  Caller f;
  // 77 letters, a blank and one more letter reach column 80: the last letter wraps alone.
  const std::string word(77, 'a');
  f.line.Receive(word + " b");
  f.line.Receive("\b", 100);  // the wrapped letter: both cursors go to the end of row 1
  f.line.Receive("\b", 100);  // the blank at which the line was wrapped
  f.line.Receive("Z\r", 100);
  GetKey(f.door, 0, 0, 10, 0, 1, "", 0, 0, 1);
  EXPECT_EQ(f.door.record.lastInput, word + "Z");
  EXPECT_EQ(f.Row(1), word + "Z  ");
  EXPECT_EQ(f.Row(2), std::string(80, ' '));
}

TEST(GetKey, WrapAfterAPromptReturnsToTheEndOfTheTypedText) {
  Caller f;
  const std::string word(67, 'w');  // typed from column 11, after the prompt
  f.line.Receive(word + " xy\b\b\bZ\r");
  GetKey(f.door, 0, 0, 10, 0, 1, "Say this: ", 1, 1, 1);
  EXPECT_EQ(f.door.record.lastInput, word + "Z");
  EXPECT_EQ(f.Row(1).substr(10, 70), word + "Z  ");
}

TEST(GetKey, WordLongerThanTheLineStaysInColumnEighty) {
  Caller f;
  f.line.Receive(std::string(85, 'x') + "y\r");
  GetKey(f.door, 0, 0, 10, 0, 1, "", 0, 0, 1);
  EXPECT_EQ(f.door.record.lastInput, std::string(85, 'x') + "y");
  EXPECT_EQ(f.Row(1), std::string(79, 'x') + "y");
  EXPECT_EQ(f.Row(2).substr(0, 1), " ");
}

TEST(GetKey, InputOfMoreThanTwentyLinesLosesNothing) {
  Caller f;
  std::string typed;
  for (int i = 0; i < 30 * 8; ++i) typed += "word" + std::to_string(i % 10) + "    ";  // 27 lines
  typed += "last";
  f.line.Receive(typed);
  f.line.Receive(std::string(100, '\b'), 100);  // back across a line taken from a joined slot
  f.line.Receive("end\r", 100);
  GetKey(f.door, 0, 0, 10, 0, 1, "", 0, 0, 1);
  EXPECT_EQ(f.door.record.lastInput, typed.substr(0, typed.size() - 100) + "end");
}

TEST(GetKey, MaxLengthCountsEarlierLines) {
  Caller f;
  f.line.Receive(std::string(75, 'a') + " bcdefghij\r");
  GetKey(f.door, 80, 0, 10, 0, 0, "", 0, 0, 1);
  EXPECT_EQ(f.door.record.lastInput, std::string(75, 'a') + " bcde");
  EXPECT_EQ(Caller::Count(f.line.sent, "\a"), 5);
}

// What keeps the inactivity clock from running out: an event at 200 s, Enter at 300 s; the
// limit is 240 s.
struct ActivityCase {
  const char* name;
  bool local;
  std::string key;
  bool resets;
};

const std::vector<ActivityCase> kActivityCases = {
    {"CallerPrintable", false, "a", true},
    {"CallerBackspace", false, "\b", false},
    {"CallerAboveOneTwoSeven", false, "\xE9", false},
    {"CallerControl", false, "\x01", false},
    {"LocalPrintable", true, "a", true},
    {"LocalBackspace", true, "\b", true},
    {"LocalExtendedKey", true, std::string("\0\x3B", 2), true},  // F1: no sysop key
};

class Activity : public ::testing::TestWithParam<ActivityCase> {};

TEST_P(Activity, ResetsTheInactivityClockOrNot) {
  const ActivityCase& c = GetParam();
  Caller f;
  if (c.local) {
    f.keyboard.Press(c.key, 200'000);
  } else {
    f.line.Receive(c.key, 200'000);
  }
  f.line.Receive("\r", 100'000);
  bool returned = false;
  const int code = f.Run([&](tamarack::Door& d) {
    GetKey(d, 0, 0, 10, 0, 1, "", 0, 0, 0);
    returned = true;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(returned, c.resets);
  EXPECT_EQ(f.line.sent.find("Keyboard timeout after 4.0 minutes . . .") != std::string::npos,
            !c.resets);
}

INSTANTIATE_TEST_SUITE_P(GetKey, Activity, ::testing::ValuesIn(kActivityCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(GetKey, RefusedCharacterOfAFullInputStillCountsAsActivity) {
  Caller f;
  f.line.Receive("a");
  f.line.Receive("b", 200'000);
  f.line.Receive("\r", 100'000);
  GetKey(f.door, 1, 0, 10, 0, 0, "", 0, 0, 0);
  EXPECT_EQ(f.door.record.lastInput, "a");
}

struct TimeoutCase {
  const char* name;
  int startHour, startMinute, startSecond;
  tamarack::Long timeoutSeconds;
  std::int64_t enterAfterMs;
  const char* expected;
};

const std::vector<TimeoutCase> kTimeoutCases = {
    {"RunsOut", 12, 0, 0, 10, 30'000, "-1"},
    {"NegativeCountsByMagnitude", 12, 0, 0, -10, 30'000, "-1"},
    {"EnterInTime", 12, 0, 0, 10, 9'000, ""},
    {"NotAcrossMidnight", 23, 59, 55, 10, 30'000, ""},
};

class OwnTimeout : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(OwnTimeout, EndsTheWaitWithMinusOne) {
  const TimeoutCase& c = GetParam();
  Caller f;
  f.clock.Set(1994, 3, 15, c.startHour, c.startMinute, c.startSecond);
  f.door.record.doorStartMinute = static_cast<tamarack::Int>(c.startHour * 60 + c.startMinute);
  f.line.Receive("x", 1000);
  f.line.Receive("\r", c.enterAfterMs - 1000);
  const auto start = f.clock.NowMs();
  GetKey(f.door, 0, c.timeoutSeconds, 10, 0, 1, "", 0, 0, 1);
  if (std::string(c.expected) == "-1") {
    EXPECT_EQ(f.door.record.lastInput, "-1");    // the typed text is lost
    EXPECT_EQ(f.clock.NowMs() - start, 11'000);  // more than 10 seconds
  } else {
    EXPECT_EQ(f.door.record.lastInput, "x");
  }
}

INSTANTIATE_TEST_SUITE_P(GetKey, OwnTimeout, ::testing::ValuesIn(kTimeoutCases),
                         [](const auto& p) { return std::string(p.param.name); });

// An idle caller from 23:58:30 is timed out at 00:02:30, not held until the time runs out.
TEST(GetKey, TheKeyboardTimeoutCountsAcrossMidnight) {
  Caller f;
  f.clock.Set(1994, 3, 15, 23, 58, 30);
  f.door.record.doorStartMinute = 23 * 60 + 58;
  f.door.record.callStartMinute = 23 * 60 + 58;
  const auto start = f.clock.NowMs();
  bool returned = false;
  EXPECT_EQ(f.Run([&](tamarack::Door& d) {
    GetKey(d, 0, 0, 10, 0, 1, "", 0, 0, 0);
    returned = true;
  }),
            0);
  EXPECT_FALSE(returned);
  EXPECT_NE(f.line.sent.find("Keyboard timeout after 4.0 minutes . . ."), std::string::npos);
  // 240 seconds, then the timeout's pause of 54 timer ticks.
  EXPECT_GE(f.clock.NowMs() - start, 240000 + 2900);
  EXPECT_LT(f.clock.NowMs() - start, 241000 + 3000);
}

// Bytes that change nothing, however many, answer nothing; what follows them is typed as
// ever, and a local key that came with them still meets the byte it met one at a time.
TEST(GetKey, RunsOfBytesThatChangeNothingKeepTheInputAsItWas) {
  std::string noise;
  for (int i = 0; i < 200000; ++i)
    noise += static_cast<char>(i % 2 == 0 ? 0x80 + i % 128 : 1 + i % 7);
  {
    Caller f;
    f.line.Receive(noise + "ok" + noise + "\r");
    GetKey(f.door, 0, 0, 10, 0, 1, "", 0, 0, 1);
    EXPECT_EQ(f.door.record.lastInput, "ok");
    EXPECT_EQ(f.line.sent.find('\x80'), std::string::npos);  // nothing of the noise echoed
  }
  {
    Caller f;
    f.line.Receive(
        "\xC8\x01"
        "a\r");
    f.keyboard.Press("b");
    GetKey(f.door, 0, 0, 10, 0, 1, "", 0, 0, 1);
    EXPECT_EQ(f.door.record.lastInput, "ba");
  }
}

TEST(GetKey, StatusIsRefreshedAtFullAndHalfMinutesOnly) {
  struct Case {
    int startSecond, waitSeconds;
    bool refreshed;
  };
  for (const Case c : {Case{5, 40, true}, Case{31, 28, false}, Case{59, 2, true}}) {
    Caller f;
    f.clock.Set(1994, 3, 15, 12, 0, c.startSecond);
    f.door.record.minutesLeftNow = 99;  // stale until the time accounting runs again
    f.line.Receive("\r", c.waitSeconds * 1000);
    GetKey(f.door, 0, 0, 10, 0, 1, "", 0, 0, 0);
    EXPECT_EQ(f.door.record.minutesLeftNow != 99, c.refreshed) << c.startSecond;
  }
}

TEST(GetKey, WaitingSleepsUntilTheNextSecondOrInput) {
  Caller f;
  f.line.Receive("a", 100'250);
  f.line.Receive("\r", 10);
  GetKey(f.door, 0, 0, 10, 0, 1, "", 0, 0, 1);
  EXPECT_EQ(f.door.record.lastInput, "a");
  // One wait per idle second (the line resets at 50 and 110 s of inactivity add their own),
  // never a busy loop.
  EXPECT_LE(f.clock.Waits(), 110);
  EXPECT_GE(f.clock.Waits(), 90);
}

TEST(GetKey, LostCarrierEndsTheDoor) {
  Caller f;
  f.line.carrierLost = true;
  const int code = f.Run([](tamarack::Door& d) { GetKey(d, 0, 0, 10, 0, 1, "", 0, 0, 1); });
  EXPECT_EQ(code, 0);
  EXPECT_NE(f.Row(10).find("Carrier lost ..."), std::string::npos);
}

TEST(GetKey, LostCarrierThatDoesNotEndTheDoorReturnsAtOnce) {
  Caller f;
  f.door.record.exitOnCarrierLoss = 0;
  f.line.carrierLost = true;
  f.line.Receive("ab\r");
  f.keyboard.Press("x");
  const auto start = f.clock.NowMs();
  for (int call = 0; call < 2; ++call) {  // and every later call as well
    GetKey(f.door, 0, 0, 10, 0, 1, "", 0, 0, 1);
    EXPECT_EQ(f.door.record.carrierLost, 1);
    EXPECT_EQ(f.door.record.localMode, 1);
    EXPECT_FALSE(f.line.IsOpen());
    EXPECT_EQ(f.door.record.lastInput, "");
    EXPECT_EQ(f.door.record.cursorRow, 1);  // no closing line end
    EXPECT_EQ(f.keyboard.Left(), 1u);
    EXPECT_EQ(f.clock.NowMs(), start);
  }
}

TEST(GetKey, LocalModeNeverTouchesTheLine) {
  Caller f;
  f.door.record.localMode = 1;
  f.line.Receive("remote\r");
  f.keyboard.Press("o", 100);
  f.keyboard.Press("k", 100);
  f.keyboard.Press("\r", 100);
  GetKey(f.door, 0, 0, 10, 0, 1, "", 0, 0, 1);
  EXPECT_EQ(f.door.record.lastInput, "ok");
  EXPECT_EQ(f.line.sent, "");
  EXPECT_TRUE(f.line.calls.empty());
  EXPECT_EQ(f.Row(1).substr(0, 3), "ok ");
}

TEST(GetKey, CursorKeyModeGivesWords) {
  struct Case {
    bool local;
    std::string key;
    const char* word;
  };
  for (const Case& c : {Case{false, "H", "UP"}, Case{false, "P", "DOWN"}, Case{false, "K", "LEFT"},
                        Case{false, "M", "RIGHT"}, Case{true, Caller::Extended(0x4800), "UP"},
                        Case{true, Caller::Extended(0x4D00), "RIGHT"}, Case{false, "\x1b[A", "UP"},
                        Case{false, "\x1b[B", "DOWN"}, Case{false, "\x1b[C", "RIGHT"},
                        Case{false, "\x1b[D", "LEFT"}, Case{false, "\x1bOA", "UP"},
                        Case{false, "\x1b[3~\x1b[1;5DH", "UP"}}) {
    Caller f;
    f.door.record.cursorKeyMode = 1;
    if (c.local) {
      f.keyboard.Press(c.key, 100);
    } else {
      f.line.Receive(c.key, 100);
    }
    GetKey(f.door, 0, 0, 10, 0, 1, "", 0, 0, 1);
    EXPECT_EQ(f.door.record.lastInput, c.word);
    EXPECT_EQ(f.door.record.cursorRow, 2);  // closing steps: the line is ended
    EXPECT_EQ(f.door.record.timeAdjust, 0);
  }
}

TEST(GetKey, KeyCodes) {
  EXPECT_EQ(tamarack::KeyCode(""), 0);
  EXPECT_EQ(tamarack::KeyCode("a"), 97);
  EXPECT_EQ(tamarack::KeyCode(Caller::Extended(0x4800)), 0x4800);
  EXPECT_EQ(tamarack::KeyCode("\xFF"), 255);
}

}  // namespace
