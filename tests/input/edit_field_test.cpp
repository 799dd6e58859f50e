// The edit field on fakes: editing keys, masks and kinds, how it is left, and the bytes each
// key costs the caller.
#include "tamarack/input/edit_field.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/serial/charset_line.h"
#include "tests/input/caller.h"

namespace {

using tamarack::EditField;
using tamarack::EditFieldOptions;
using tamarack::FieldKind;
using tamarack::FieldResult;
using tamarack::testing::Caller;
using End = FieldResult::End;

// One row gives the field's options, the bytes typed and the outcome expected: the value, how the
// field was left and the exact number of bells.
struct FieldCase {
  const char* name;
  EditFieldOptions options;
  std::string typed;  // the caller's bytes, 100 ms apart
  std::string value;
  End end;
  int bells;
};

// The cursor starts behind a prefilled value: with "hello", two Lefts put it between the two l's,
// so X gives "helXlo". An Enter that is refused leaves the text open for editing: 11 is above the
// maximum of 10 and rings, Backspace leaves 1, and the next Enter is accepted. The date literal is
// split after \x18 because a hex escape would otherwise take in the digits that follow.
const std::vector<FieldCase> kCases = {
    {"Typed", {}, "abc\r", "abc", End::kEnter, 0},
    {"InsertsInsideAPrefilledValue",
     {.initial = "hello"},
     "\x1b[D\x1b[DX\r",
     "helXlo",
     End::kEnter,
     0},
    {"InsOverwrites", {.initial = "hello"}, "\x1b[H\x1b[2~J\r", "Jello", End::kEnter, 0},
    {"OverwriteFromTheStart",
     {.initial = "hello", .insert = false},
     "\x1b[HJ\r",
     "Jello",
     End::kEnter,
     0},
    {"HomeAndEnd", {.initial = "bc"}, "\x1b[Ha\x1b[Fd\x1bOHz\r", "zabcd", End::kEnter, 0},
    {"DeleteUnderTheCursor", {.initial = "abc"}, "\x1b[H\x1b[3~\r", "bc", End::kEnter, 0},
    {"BackspaceInside", {.initial = "abc"}, "\x1b[D\b\x7f\r", "c", End::kEnter, 0},
    {"CtrlXClears", {.initial = "abc"}, "\x18z\r", "z", End::kEnter, 0},
    {"MovesStopAtTheEnds", {.initial = "ab"}, "\x1b[C\x1b[C\x1b[H\x1b[Dx\r", "xab", End::kEnter, 0},
    {"FullRefuses", {.maxLength = 3}, "abcd\r", "abc", End::kEnter, 1},
    {"InitialCutToMaxLength", {.initial = "abcdef", .maxLength = 4}, "\r", "abcd", End::kEnter, 0},
    {"Upper", {.kind = FieldKind::kUpper}, "ab1\r", "AB1", End::kEnter, 0},
    {"Digits", {.kind = FieldKind::kDigits}, "1a2\r", "12", End::kEnter, 1},
    {"IntegerOutOfRangeRefused",
     {.kind = FieldKind::kInteger, .minValue = 1, .maxValue = 10},
     "11\r\b\r",
     "1",
     End::kEnter,
     1},
    {"IntegerNegative",
     {.kind = FieldKind::kInteger, .minValue = -5, .maxValue = 5},
     "3-\x1b[H-\r",
     "-3",
     End::kEnter,
     1},
    {"IntegerMinusAloneRefused",
     {.kind = FieldKind::kInteger, .minValue = -5, .maxValue = 5},
     "-\r2\r",
     "-2",
     End::kEnter,
     1},
    {"YesNo", {.kind = FieldKind::kYesNo}, "xyn\r", "N", End::kEnter, 1},
    {"Date", {.kind = FieldKind::kDate}, "12252024\r", "12/25/2024", End::kEnter, 0},
    {"DateNotARealOne",
     {.kind = FieldKind::kDate},
     "02302023\r\x18"
     "02282023\r",
     "02/28/2023",
     End::kEnter,
     1},
    {"DateLeapDay", {.kind = FieldKind::kDate}, "02292024\r", "02/29/2024", End::kEnter, 0},
    {"DatePartialRefused", {.kind = FieldKind::kDate}, "1225\r\x1b", "12/25", End::kEsc, 1},
    {"DateRefusesLetters", {.kind = FieldKind::kDate}, "1x2252024\r", "12/25/2024", End::kEnter, 1},
    {"DateBackspaceTakesTheSlash",
     {.kind = FieldKind::kDate},
     "123\b\b4\r\x1b",
     "14",
     End::kEsc,
     1},
    {"CustomMask", {.mask = "(###) ###-####"}, "5551234567\r", "(555) 123-4567", End::kEnter, 0},
    {"CustomMaskLettersUpperCased", {.mask = "UU-##"}, "ab12\r", "AB-12", End::kEnter, 0},
    {"CustomMaskFull", {.mask = "##"}, "123\r", "12", End::kEnter, 1},
    {"PcCharacters", {}, "caf\x82\r", "caf\x82", End::kEnter, 0},
    {"RequiredRefusesEmpty", {.required = true}, "\ra\r", "a", End::kEnter, 1},
    {"EscLeaves", {.initial = "ab"}, "c\x1b", "abc", End::kEsc, 0},
    {"TabLeaves", {}, "a\t", "a", End::kTab, 0},
    {"ShiftTabLeaves", {}, "a\x1b[Z", "a", End::kBackTab, 0},
    {"UpLeaves", {}, "a\x1b[A", "a", End::kUp, 0},
    {"DownLeaves", {}, "a\x1bOB", "a", End::kDown, 0},
    {"FunctionKeysTypeNothing", {}, "a\x1bOP\x1b[15~b\r", "ab", End::kEnter, 0},
};

// Empty, because the test body builds a new Caller for each run and nothing typed in one case can
// reach the next.
class Editing : public ::testing::TestWithParam<FieldCase> {};

TEST_P(Editing, GivesTheValueAndTheEnd) {
  const FieldCase& c = GetParam();
  for (const bool ansi : {true, false}) {
    // A plain caller has no cursor keys: only the cases that use none are theirs too.
    if (!ansi && c.typed.find("\x1b[") != std::string::npos) continue;
    // The same keys in their other form, such as "\x1bOB" for Down. A lone Esc matches neither
    // search, so cases like EscLeaves still run for the plain caller.
    if (!ansi && c.typed.find("\x1bO") != std::string::npos) continue;
    SCOPED_TRACE(ansi ? "ansi" : "plain");
    Caller f;
    if (!ansi) f.door.record.ansiCapable = f.door.record.ansiOn = 0;
    // One call per byte spreads an escape sequence over several arrivals, so these cases also
    // check that the field joins the pieces: the three bytes of "\x1b[H" must act as one Home.
    for (char ch : c.typed) f.line.Receive(std::string(1, ch), 100);
    const FieldResult got = EditField(f.door, c.options);
    EXPECT_EQ(got.value, c.value);
    EXPECT_EQ(got.end, c.end);
    // Counted over the whole output and compared exactly, so a bell too many fails as well as a
    // missing one.
    EXPECT_EQ(Caller::Count(f.line.sent, "\a"), c.bells);
  }
}

// The row's name becomes part of the test's name, so it must be unique in the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(EditField, Editing, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// What each key costs: the field drawn once in its colour, then one byte per character typed
// at the end, the changed cells and a short move back for an insertion, nothing for a key that
// changes nothing, and the reset where the value ends.
TEST(EditField, EachKeySendsOnlyWhatChanged) {
  Caller f;
  const std::string field = "\x1b[1;37;44m";
  struct Step {
    std::string key;
    std::string sent;
  };
  // The first step has no key: it is the drawing, "ab" and four blanks for a width of 6, then four
  // columns back to stand behind the b. Later, X typed between a and b sends "Xbc" and two steps
  // back. Enter comes with the cursor at the start, so the field sends "Xb" again to reach the end
  // of the value before the reset.
  const std::vector<Step> steps = {
      {"", "\x1b[1;1f\x1b[1;37;40mName: \x1b[0m" + field + "ab    \x1b[4D"},
      {"c", "c"},
      {"\x1b[D", "\b"},
      {"\x1b[D", "\b"},
      {"X", "Xbc\b\b"},
      {"\x1b[H", "\b\b"},
      {"\x1b[D", ""},  // already at the start
      {"\x1b[F", "\x1b[4C"},
      {"\x1b[C", ""},  // already at the end
      {"\x7f", "\b \b"},
      {"\x1b[H", "\b\b\b"},
      {"\x1b[3~", "Xb \b\b\b"},
      {"\r", "Xb\x1b[0m\r\n"},
  };
  // Each key arrives whole and a second after the one before, so its bytes cannot run into the
  // next sequence.
  for (const Step& s : steps) f.line.Receive(s.key, 1000);
  EditFieldOptions options{
      .prompt = "Name: ", .initial = "ab", .width = 6, .bg = 1, .row = 1, .col = 1};
  const FieldResult got = EditField(f.door, options);
  EXPECT_EQ(got.value, "Xb");
  std::string all;
  for (const Step& s : steps) all += s.sent;
  // The steps are compared as one stream, so stray bytes between two keys fail too.
  EXPECT_EQ(f.line.sent, all);
  EXPECT_EQ(f.Row(1).substr(0, 14), "Name: Xb      ");
}

TEST(EditField, PlainCallersGetTheLineWithoutCursorMoves) {
  Caller f;
  f.door.record.ansiCapable = f.door.record.ansiOn = 0;
  // Left does nothing here, so the two Backspaces take c and b from "abc" and Z makes "aZ". Had
  // Left moved the cursor, the result would be "Zc".
  f.line.Receive("c\x1b[D\b\bZ\r", 100);
  const FieldResult got = EditField(f.door, {.prompt = "Name: ", .initial = "ab", .bg = 1});
  EXPECT_EQ(got.value, "aZ");
  // The background is set in the options, yet no colour code goes out.
  EXPECT_EQ(f.line.sent, "Name: abc\b \b\b \bZ\r\n");
  EXPECT_EQ(f.Row(1).substr(0, 10), "Name: aZ  ");
}

TEST(EditField, PlainCallersSeeTheMasksFixedCharacters) {
  Caller f;
  f.door.record.ansiCapable = f.door.record.ansiOn = 0;
  // 1225 shows as 12/25, Backspace leaves 12/2, and 2024 makes 12/22/024. That is one digit short,
  // so the first Enter rings; the 4 completes 12/22/0244 and the second Enter is accepted.
  f.line.Receive("1225\b2024\r4\r", 100);
  const FieldResult got = EditField(f.door, {.prompt = "Date: ", .kind = FieldKind::kDate});
  EXPECT_EQ(got.value, "12/22/0244");
  // The slashes come with the digit after them; a short date is refused with a bell.
  EXPECT_EQ(f.line.sent, "Date: 12/25\b \b2/024\a4\r\n");
}

TEST(EditField, APasswordShowsItsCharacter) {
  for (const bool ansi : {true, false}) {
    Caller f;
    if (!ansi) f.door.record.ansiCapable = f.door.record.ansiOn = 0;
    f.line.Receive("pw\r", 100);
    const FieldResult got = EditField(f.door, {.prompt = "Password: ", .password = '*'});
    EXPECT_EQ(got.value, "pw");
    // The prompt does not contain "pw", so a match could only come from the echo.
    EXPECT_EQ(f.line.sent.find("pw"), std::string::npos);
    EXPECT_EQ(f.Row(1).substr(0, 13), "Password: ** ");
  }
}

// A value longer than the field scrolls inside it; the screen shows the part around the cursor.
TEST(EditField, ALongValueScrollsInsideTheField) {
  Caller f;
  // Seven characters in five cells push the start out of view; Home must bring it back, so the row
  // shows "abcde" while the value keeps all seven. The blank checked after it shows that nothing
  // spills past the field.
  f.line.Receive("abcdefg", 100);
  f.line.Receive("\x1b[H", 100);
  f.line.Receive("\r", 100);
  const FieldResult got = EditField(f.door, {.prompt = "> ", .width = 5, .maxLength = 10});
  EXPECT_EQ(got.value, "abcdefg");
  EXPECT_EQ(f.Row(1).substr(0, 8), "> abcde ");
}

// A UTF-8 caller's "é" reaches the field as the PC's 130 (the line folds it).
TEST(EditField, Utf8InputArrivesInThePcCharacterSet) {
  Caller f;
  auto inner = std::make_unique<tamarack::platform::RecordingLine>(f.clock);
  // Taken before the move empties inner; the line itself then belongs to charset, and the test
  // goes on feeding and reading it through this reference.
  tamarack::platform::RecordingLine& wire = *inner;
  tamarack::platform::CharsetLine charset(f.system, std::move(inner),
                                          tamarack::platform::Charset::kUtf8);
  // A second door on the same fakes, because f.door is tied to f.line and would bypass the
  // conversion. It needs the call record copied and its own line opened, as Caller did both for f
  // alone.
  tamarack::Door door(
      tamarack::Services{f.clock, f.screen, f.console, f.view, f.keyboard, charset, f.system});
  door.record = f.door.record;
  charset.Open({});
  wire.Receive("caf\xC3\xA9\r", 500);
  const FieldResult got = EditField(door, {.prompt = "Word: "});
  EXPECT_EQ(got.value, "caf\x82");
  EXPECT_NE(wire.sent.find("caf\xC3\xA9"), std::string::npos);  // the echo, back in UTF-8
}

TEST(EditField, OwnTimeoutKeepsTheValue) {
  Caller f;
  f.line.Receive("ab", 100);
  // Thirty seconds is well under the door's four-minute keyboard timeout, so this limit ends the
  // wait first. GetKey's own timeout replaces the text with "-1"; here it survives.
  const FieldResult got = EditField(f.door, {.timeoutSeconds = 30});
  EXPECT_EQ(got.end, End::kTimeout);
  EXPECT_EQ(got.value, "ab");
}

TEST(EditField, HangUpInTheMiddle) {
  {
    Caller f;
    f.line.Receive("ab", 100);
    f.line.LoseCarrierAfter(5'000);
    bool returned = false;
    // With the record as set up, losing the carrier ends the door from inside EditField: Run gives
    // the exit code and the line after the call is not reached.
    const int code = f.Run([&](tamarack::Door& d) {
      EditField(d, {});
      returned = true;
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(returned);
  }
  {
    Caller f;
    // With this off, the same loss comes back to the code that called the field, with the text
    // typed so far.
    f.door.record.exitOnCarrierLoss = 0;
    f.line.Receive("ab", 100);
    f.line.LoseCarrierAfter(5'000);
    const FieldResult got = EditField(f.door, {});
    EXPECT_EQ(got.end, End::kHangUp);
    EXPECT_EQ(got.value, "ab");
  }
}

TEST(EditField, KeyboardTimeoutEndsTheDoor) {
  Caller f;
  f.line.Receive("ab", 100);
  // No Enter follows and no timeout is given in the options, so the door's inactivity limit ends
  // the wait, and the door with it.
  const int code = f.Run([&](tamarack::Door& d) { EditField(d, {}); });
  EXPECT_EQ(code, 0);
  EXPECT_NE(f.line.sent.find("Keyboard timeout after 4.0 minutes . . ."), std::string::npos);
}

TEST(EditField, TheSysopTypesToo) {
  Caller f;
  // The delays put the local o first, the caller's k next and the local Enter last, so one value
  // collects both sides' keys in order of arrival.
  f.keyboard.Press("o", 100);
  f.line.Receive("k", 200);
  f.keyboard.Press("\r", 300);
  EXPECT_EQ(EditField(f.door, {}).value, "ok");
}

}  // namespace
