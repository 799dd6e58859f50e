// Print: a format string's colour codes worked as PrintAt works them, its arguments always
// shown and counted as text; PrintOptions::literal; the formatted door-log line.
#include "tamarack/display/format.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tamarack/display/output.h"
#include "tests/display/remote_caller.h"

namespace tamarack {
namespace {

const std::string C7 = "\x1B[0;37;40m", C11 = "\x1B[1;36;40m", C12 = "\x1B[1;31;40m",
                  C14 = "\x1B[1;33;40m";
const std::string R = "\x1B[0m";

// A caller's name made of every colour code there is.
const std::string kHostile = "%*^Ev}il@ *{x{ `~|";

TEST(Print, ArgumentsAreTextHoweverTheyLook) {
  struct Case {
    const char* name;
    std::string (*print)(testing::RemoteCaller&);
    std::string sent;
    int colAfter;
  };
  const Case cases[] = {
      {"the name alone, in the call's colour and counted whole",
       [](testing::RemoteCaller& f) {
         Print(f.door, {.fg = 7, .row = 2, .col = 3}, "{}", kHostile);
         return f.line.TakeSent();
       },
       "\x1B[2;3f" + C7 + kHostile + R, 3 + 18},
      // The format string's region holds the name; the name's markers close nothing.
      {"inside a region of the format string",
       [](testing::RemoteCaller& f) {
         Print(f.door, {.fg = 7, .row = 1, .col = 1}, "Hi @{}@, you have ^{}^ minutes", kHostile,
               42);
         return f.line.TakeSent();
       },
       "\x1B[1;1f" + C7 + "Hi " + R + C11 + kHostile + R + C7 + ", you have " + R + C12 + "42" + R +
           C7 + " minutes" + R,
       1 + 3 + 18 + 11 + 2 + 8},
      // A "*" of the name before the format string's marker is no prefix, and a marker of the
      // name is no partner of the format string's lone one.
      {"no prefix and no partner from an argument",
       [](testing::RemoteCaller& f) {
         Print(f.door, {.fg = 7, .row = 1, .col = 1}, "{}@x{}", "a*", "@");
         return f.line.TakeSent();
       },
       "\x1B[1;1f" + C7 + "a*@x@" + R, 6},
      // Braces are doubled in a format string: "{{" opens a yellow region.
      {"doubled braces are the yellow marker",
       [](testing::RemoteCaller& f) {
         Print(f.door, {.fg = 7, .row = 1, .col = 1}, "{{{}{{!", "{Joe}");
         return f.line.TakeSent();
       },
       "\x1B[1;1f" + C7 + R + C14 + "{Joe}" + R + C7 + "!" + R, 7},
      {"format specs pad an argument, and the padding is text",
       [](testing::RemoteCaller& f) {
         Print(f.door, {.fg = 7, .row = 1, .col = 1}, "[{:>6}|{:*<{}}]", "@a", "^", 3);
         return f.line.TakeSent();
       },
       "\x1B[1;1f" + C7 + "[    @a|^**]" + R, 13},
      {"a format string known at run time",
       [](testing::RemoteCaller& f) {
         const std::string format = "`{}` of {}";
         Print(f.door, {.fg = 7, .row = 1, .col = 1}, fmt::runtime(format), 1, "`two`");
         return f.line.TakeSent();
       },
       "\x1B[1;1f" + C7 + R + "\x1B[1;32;40m1" + R + C7 + " of `two`" + R, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::RemoteCaller f;
    EXPECT_EQ(c.print(f), c.sent);
    EXPECT_EQ(f.door.record.cursorCol, c.colAfter);
  }
}

TEST(Print, CentresAndSendsPlainCallersTheNameAsItIs) {
  testing::RemoteCaller f;
  CallRecord& r = f.door.record;
  Print(f.door, {.fg = 12, .row = 5, .centre = true}, "Hello, @{}@!", kHostile);
  // "Hello, " + 18 + "!" = 26 characters: column (80 - 26) / 2.
  EXPECT_EQ(f.line.TakeSent(),
            "\x1B[5;27f" + C12 + "Hello, " + R + C11 + kHostile + R + C12 + "!" + R);
  r.ansiOn = 0;
  Print(f.door, {.row = 6, .col = 1}, "*{}*", "*@a@");
  EXPECT_EQ(f.line.TakeSent(), "\x1B[6;1f**@a@*" + R);
  r.ansiCapable = 0;
  Print(f.door, "<{}>", "%^x^");
  EXPECT_EQ(f.line.TakeSent(), "<%^x^>");
  EXPECT_EQ(r.cursorCol, 7 + 6);
}

// With no fields, Print is PrintAt: the same bytes and the same count for any text whose
// braces are doubled.
TEST(Print, WithoutArgumentsSendsWhatPrintAtSends) {
  std::mt19937 random(20270104);
  const std::string alphabet = "ab *%@^|{}~`";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 20);
  for (int n = 0; n < 3000; ++n) {
    std::string text;
    for (int i = length(random); i > 0; --i) text += alphabet[pick(random)];
    std::string format;
    for (const char c : text)
      format += (c == '{' || c == '}') ? std::string(2, c) : std::string(1, c);
    testing::RemoteCaller a, b;
    PrintAt(a.door, text, {.fg = 7, .row = 3, .col = 4});
    Print(b.door, {.fg = 7, .row = 3, .col = 4}, fmt::runtime(format));
    ASSERT_EQ(b.line.sent, a.line.sent) << text;
    ASSERT_EQ(b.door.record.cursorCol, a.door.record.cursorCol) << text;
  }
}

// The rule for literal spans, checked against its definition: each literal character behaves
// as a letter that is no code at all ('x' here, which the alphabet lacks), and is then shown
// in its place, in the coloured text and the plain one alike.
TEST(BuildFormattedText, LiteralCharactersActAsLettersOnRandomTexts) {
  std::mt19937 random(7);
  const std::string alphabet = "ab *%@^|{}~`";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 24), coin(0, 3), colour(0, 15);
  const auto restore = [](std::string s, const std::string& literal) {
    std::size_t k = 0;
    for (char& c : s) {
      if (c == 'x') c = literal[k++];
    }
    return s;
  };
  for (int n = 0; n < 20000; ++n) {
    std::string text, neutral, literalChars;
    std::vector<TextSpan> spans;
    for (int i = length(random); i > 0; --i) {
      const char c = alphabet[pick(random)];
      const bool literal = coin(random) == 0;
      const std::size_t at = text.size();
      text += c;
      neutral += literal ? 'x' : c;
      if (!literal) continue;
      literalChars += c;
      if (!spans.empty() && spans.back().end == at) {
        spans.back().end = at + 1;
      } else {
        spans.push_back({at, at + 1});
      }
    }
    const int fg = colour(random);
    const bool blink = coin(random) == 0;
    const ColouredText expected = BuildColouredText(neutral, {.fg = fg, .blink = blink});
    const ColouredText actual = BuildFormattedText(text, spans, fg, 0, blink, -1);
    ASSERT_EQ(actual.coloured, restore(expected.coloured, literalChars)) << text;
    ASSERT_EQ(actual.plain, restore(expected.plain, literalChars)) << text;
  }
}

TEST(PrintAt, TheLiteralOptionShowsAndCountsEveryCharacter) {
  testing::RemoteCaller f;
  CallRecord& r = f.door.record;
  PrintAt(f.door, "x*^y^z", {.fg = 7, .row = 1, .col = 1, .literal = true});
  EXPECT_EQ(f.line.TakeSent(), "\x1B[1;1f" + C7 + "x*^y^z" + R);
  EXPECT_EQ(r.cursorCol, 7) << "unlike the record's literalOutput, the group is counted";
  r.ansiOn = 0;
  PrintAt(f.door, "x*^y^z", {.row = 1, .col = 1, .literal = true});
  EXPECT_EQ(f.line.TakeSent(), "\x1B[1;1fx*^y^z" + R) << "a plain caller gets every character";
  Print(f.door, {.row = 1, .col = 1, .literal = true}, "@{}@", "^");
  EXPECT_EQ(f.line.TakeSent(), "\x1B[1;1f@^@" + R) << "the format string's codes are text too";
  r.ansiOn = -1;
  PrintAt(f.door, "x*^y^z", {.fg = 7, .row = 1, .col = 1});
  EXPECT_EQ(f.line.TakeSent(), "\x1B[1;1f" + C7 + "x" + R + "\x1B[0;31;40my" + R + C7 + "z" + R)
      << "the option holds for its own call only";
}

TEST(Print, LogsAFormattedLine) {
  testing::FakeDoor f;
  f.door.record.doorName = "Hello";
  f.door.record.nodeNumber = 4;
  Log(f.door, "{} won {} points", "Ann\nforged", 12);
  EXPECT_EQ(f.dir.Read("TAMRAK.LOG"),
            "1994-03-15 12:00:00 Hello node 4: Ann forged won 12 points\n");
  EXPECT_EQ(f.line.sent, "");
}

}  // namespace
}  // namespace tamarack
