// PrintAt and NewLines: the caller's bytes to the byte, the tracked cursor, the local copy.
#include "tamarack/display/output.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tamarack/display/colour.h"
#include "tests/display/remote_caller.h"

namespace tamarack {
namespace {

// Colour sequences on black, as the caller receives them.
const std::string C4 = "\x1B[0;31;40m", C7 = "\x1B[0;37;40m", C11 = "\x1B[1;36;40m",
                  C12 = "\x1B[1;31;40m", C14 = "\x1B[1;33;40m", C15 = "\x1B[1;37;40m";
const std::string R = "\x1B[0m";  // reset, around every region

// One call of PrintAt and what must come of it. Background and newline are not fields, since the
// test passes 0 for both.
struct PrintCase {
  const char* name;
  std::string text;
  // Row or col 0 keeps the tracked position; other values are clamped to rows 1 to 23 and columns
  // 1 to 80. Only centre 1 centres, and caseMode 1 raises while -1 lowers the letters.
  int fg, blink, bell, row, col, centre, caseMode;
  std::string sent;
  // The column afterwards is the start column plus the plain length, capped at 80. For
  // ContinuePrompt the plain text has 27 characters, so it starts at (80 - 27) / 2 = 26 and ends
  // with the cursor at 53.
  int rowAfter, colAfter;
};
// GoogleTest finds this overload by argument-dependent lookup and shows a failing case by its name
// instead of dumping the struct's raw bytes.
void PrintTo(const PrintCase& c, std::ostream* os) {
  *os << c.name;
}

// Each call starts with the tracked cursor at row 5, column 10.
const std::vector<PrintCase> kPrintCases = {
    {"ContinuePrompt", " Press <%}ENTER}> to Continue ", 12, 0, 0, 23, 1, 1, 0,
     "\x1B[23;26f" + C12 + " Press <" + R + C15 + "\x1B[5;37;40mENTER" + R + C12 +
         "> to Continue " + R,
     23, 53},
    {"NoPrefix", "a^r^b", 7, 0, 0, 1, 1, 0, 0,
     "\x1B[1;1f" + C7 + "a" + R + C12 + "r" + R + C7 + "b" + R, 1, 4},
    {"StarPrefixLowers", "a*^r^b", 7, 0, 0, 1, 1, 0, 0,
     "\x1B[1;1f" + C7 + "a" + R + C4 + "r" + R + C7 + "b" + R, 1, 4},
    {"PercentPrefixBlinksBright", "a%^r^b", 7, 0, 0, 1, 1, 0, 0,
     "\x1B[1;1f" + C7 + "a" + R + C12 + "\x1B[5;31;40mr" + R + C7 + "b" + R, 1, 4},
    {"PercentStarBlinksNormal", "a%*^r^b", 7, 0, 0, 1, 1, 0, 0,
     "\x1B[1;1f" + C7 + "a" + R + "\x1B[5;31;40mr" + R + C7 + "b" + R, 1, 4},
    {"StarPercentBlinksNormal", "a*%^r^b", 7, 0, 0, 1, 1, 0, 0,
     "\x1B[1;1f" + C7 + "a" + R + "\x1B[5;31;40mr" + R + C7 + "b" + R, 1, 4},
    {"NestedRegionThenCallColour", "@out ^in^ rest@", 7, 0, 0, 1, 1, 0, 0,
     "\x1B[1;1f" + C7 + R + C11 + "out " + R + C12 + "in" + R + C7 + " rest" + R + C7 + R, 1, 12},
    // The pair takes the first two "^" of the plain text away: the lone one is shown, not counted.
    {"LoneMarkerLostFromPlain", "*^a^ b ^", 7, 0, 0, 1, 1, 0, 0,
     "\x1B[1;1f" + C7 + R + C4 + "a" + R + C7 + " b ^" + R, 1, 5},
    {"UnmatchedAndLonePrefixShown", "50% off {sale", 7, 0, 0, 1, 1, 0, 0,
     "\x1B[1;1f" + C7 + "50% off {sale" + R, 1, 14},
    // A prefix before an unmatched marker is shown but still left out of the count.
    {"PrefixBeforeUnmatchedNotCounted", "5%{", 7, 0, 0, 1, 1, 0, 0, "\x1B[1;1f" + C7 + "5%{" + R, 1,
     2},
    {"WholeTextBlinksNormal", "hi", 7, 1, 0, 1, 1, 0, 0, "\x1B[1;1f\x1B[5;37;40mhi" + R, 1, 3},
    {"WholeTextBlinksBright", "hi", 14, 1, 0, 1, 1, 0, 0, "\x1B[1;1f" + C14 + "\x1B[5;33;40mhi" + R,
     1, 3},
    {"TailBlinksWithText", "^a^b", 7, 1, 0, 1, 1, 0, 0,
     "\x1B[1;1f\x1B[5;37;40m" + R + C12 + "a" + R + "\x1B[5;37;40mb" + R, 1, 3},
    {"UpperCase", "Hi {x{", 7, 0, 0, 1, 1, 0, 1,
     "\x1B[1;1f" + C7 + "HI " + R + C14 + "X" + R + C7 + R, 1, 5},
    {"LowerCase", "Hi {X{", 7, 0, 0, 1, 1, 0, -1,
     "\x1B[1;1f" + C7 + "hi " + R + C14 + "x" + R + C7 + R, 1, 5},
    {"BellAfterText", "hi", 7, 0, 1, 1, 1, 0, 0, "\x1B[1;1f" + C7 + "hi" + R + "\a", 1, 3},
    {"ZeroKeepsTrackedPosition", "hi", 7, 0, 0, 0, 0, 0, 0, "\x1B[5;10f" + C7 + "hi" + R, 5, 12},
    {"RowClampedTo23", "x", 7, 0, 0, 30, 3, 0, 0, "\x1B[23;3f" + C7 + "x" + R, 23, 4},
    {"NegativeRowAndColumnClampedTo1", "x", 7, 0, 0, -4, -9, 0, 0, "\x1B[1;1f" + C7 + "x" + R, 1,
     2},
    {"ColumnClampedTo80", "xy", 7, 0, 0, 2, 200, 0, 0, "\x1B[2;80f" + C7 + "xy" + R, 2, 80},
    {"TrackedColumnCappedAt80", std::string(100, 'x'), 7, 0, 0, 1, 10, 0, 0,
     "\x1B[1;10f" + C7 + std::string(100, 'x') + R, 1, 80},
    {"CentreOnlyWhenExactly1", "abcd", 7, 0, 0, 1, 9, 2, 0, "\x1B[1;9f" + C7 + "abcd" + R, 1, 13},
};

class PrintAtGolden : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintAtGolden, SendsExactBytesAndTracksCursor) {
  const PrintCase& c = GetParam();
  testing::RemoteCaller f;
  CallRecord& r = f.door.record;
  // Neither number is a default such as 1, so a case that passes row and column 0 proves that the
  // position came from the record.
  r.cursorRow = 5;
  r.cursorCol = 10;
  PrintAt(f.door, c.text, c.fg, 0, c.blink, c.bell, c.row, c.col, 0, c.centre, c.caseMode);
  EXPECT_EQ(f.line.TakeSent(), c.sent);
  EXPECT_EQ(r.cursorRow, c.rowAfter);
  EXPECT_EQ(r.cursorCol, c.colAfter);
  EXPECT_EQ(f.door.kit.location, 0) << "the routine's codes are in force only while it runs";
}

// The names become part of the test names, so each must be unique and hold only letters, digits or
// underscores; a duplicate makes GoogleTest abort at start-up.
INSTANTIATE_TEST_SUITE_P(Cases, PrintAtGolden, ::testing::ValuesIn(kPrintCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Every marker's colour, bright without a prefix and normal with "*".
TEST(PrintAt, EachMarkerHasItsColour) {
  struct MarkerCase {
    char marker;
    const char* bright;
    const char* normal;
  };
  const MarkerCase markers[] = {
      {'@', "1;36", "0;36"}, {'^', "1;31", "0;31"}, {'|', "1;35", "0;35"}, {'{', "1;33", "0;33"},
      {'}', "1;37", "0;37"}, {'~', "1;34", "0;34"}, {'`', "1;32", "0;32"},
  };
  // A new caller for each marker keeps the tracked cursor and the sent bytes of one round out of
  // the next.
  for (const MarkerCase& m : markers) {
    SCOPED_TRACE(std::string(1, m.marker));
    testing::RemoteCaller f;
    const std::string k(1, m.marker);
    // Two regions of one marker, the second with "*", on background 2. The 42 in the expected
    // bytes shows that the background carries into regions and into the call's own colour, which
    // is sent again after each region even where no text follows it.
    PrintAt(f.door, k + "a" + k + "*" + k + "b" + k, 7, 2, 0, 0, 1, 1, 0, 0, 0);
    EXPECT_EQ(f.line.TakeSent(), "\x1B[1;1f\x1B[0;37;42m" + R + "\x1B[" + m.bright + ";42ma" + R +
                                     "\x1B[0;37;42m" + R + "\x1B[" + m.normal + ";42mb" + R +
                                     "\x1B[0;37;42m" + R);
  }
}

TEST(PrintAt, CentringByPlainLength) {
  struct CentreCase {
    std::size_t length;
    int col;
  };
  // (80 - length) / 2, at least 1; over 80 characters the given column stays.
  const CentreCase cases[] = {{76, 2}, {77, 1}, {78, 1}, {79, 1}, {80, 1}, {81, 5}};
  // The division drops the remainder: 77 gives 3 / 2 = 1, while 79 gives 0 and is raised to 1. At
  // 81 the text no longer fits, so the 5 passed to the call stands.
  for (const CentreCase& c : cases) {
    SCOPED_TRACE(c.length);
    testing::RemoteCaller f;
    // A region adds to the bytes but not to the length that is centred.
    const std::string text = "^" + std::string(c.length, 'x') + "^";
    PrintAt(f.door, text, 7, 0, 0, 0, 3, 5, 0, 1, 0);
    // The call's colour is followed at once by a reset because no text stands before the region.
    // Only this head of the output is compared, as the column is what the case is about.
    const std::string position = "\x1B[3;" + std::to_string(c.col) + "f\x1B[0;37;40m\x1B[0m";
    EXPECT_EQ(f.line.TakeSent().substr(0, position.size()), position);
    // The tracked column counts the plain characters alone: 76 from column 2 gives 78, while 80
    // from column 1 would give 81 and is capped.
    EXPECT_EQ(f.door.record.cursorCol, std::min<int>(80, c.col + static_cast<int>(c.length)));
  }
}

TEST(PrintAt, WithoutColourOrAnsiTheCallerGetsThePlainText) {
  const std::string prompt = " Press <%}ENTER}> to Continue ";
  testing::RemoteCaller f;
  CallRecord& r = f.door.record;
  // With ANSI available but colour off, the position and the closing reset are still sent and only
  // the colours drop out.
  r.ansiCapable = -1;
  r.ansiOn = 0;
  PrintAt(f.door, prompt, 12, 0, 0, 0, 23, 1, 0, 1, 0);
  EXPECT_EQ(f.line.TakeSent(), "\x1B[23;26f Press <ENTER> to Continue \x1B[0m");
  // Without ANSI not even the position goes out. The text is still centred for the record, so the
  // tracked column ends at 26 + 27 = 53 as if it had been placed.
  r.ansiCapable = 0;
  PrintAt(f.door, prompt, 12, 0, 0, 0, 23, 1, 0, 1, 0);
  EXPECT_EQ(f.line.TakeSent(), " Press <ENTER> to Continue ");
  EXPECT_EQ(r.cursorCol, 53);
}

TEST(PrintAt, LiteralOutputShowsEveryCharacterOnceAndCountsThePlainLength) {
  testing::RemoteCaller f;
  CallRecord& r = f.door.record;
  // A one-shot switch: PrintAt shows the markers as text and clears it again, which the second,
  // identical call proves by colouring the "y".
  r.literalOutput = 1;
  PrintAt(f.door, "x*^y^z", 7, 0, 0, 0, 1, 1, 0, 0, 0);
  EXPECT_EQ(f.line.TakeSent(), "\x1B[1;1f" + C7 + "x*^y^z" + R);
  EXPECT_EQ(r.cursorCol, 5) << "the group \"*^\" is still left out of the count: x y ^ z";
  EXPECT_EQ(r.literalOutput, 0);
  PrintAt(f.door, "x*^y^z", 7, 0, 0, 0, 1, 1, 0, 0, 0);
  EXPECT_EQ(f.line.TakeSent(), "\x1B[1;1f" + C7 + "x" + R + C4 + "y" + R + C7 + "z" + R)
      << "the switch holds for one call only";
}

TEST(PrintAt, LocalModeSendsNothingAndDisplayOffDrawsNothing) {
  testing::RemoteCaller f;
  CallRecord& r = f.door.record;
  r.localMode = 1;
  r.localDisplay = 0;
  // Asks for a bell and a newline as well, so the empty line below shows that local mode holds
  // those back too. The record still moves on, from row 3 to row 4, column 1.
  PrintAt(f.door, "hello", 7, 0, 0, 1, 3, 4, 1, 0, 0);
  EXPECT_EQ(f.line.sent, "");
  EXPECT_EQ(f.Row(3), std::string(80, ' ')) << "nothing written to the local screen";
  EXPECT_EQ(f.screen.CursorRow(), 1);
  EXPECT_EQ(f.screen.CursorCol(), 1);
  EXPECT_EQ(r.cursorRow, 4);
  EXPECT_EQ(r.cursorCol, 1);
}

TEST(PrintAt, NewlineFollowsTheText) {
  testing::RemoteCaller f;
  PrintAt(f.door, "ok", 7, 0, 0, 0, 4, 7, 1, 0, 0);
  // The line end comes after the closing reset, and the tracked cursor goes from row 4 to row 5,
  // column 1.
  EXPECT_EQ(f.line.TakeSent(), "\x1B[4;7f" + C7 + "ok" + R + "\r\n");
  EXPECT_EQ(f.door.record.cursorRow, 5);
  EXPECT_EQ(f.door.record.cursorCol, 1);
}

TEST(PrintAt, LocalCopyGoesThroughTheConsoleAtTheTrackedPosition) {
  testing::RemoteCaller f;
  CallRecord& r = f.door.record;
  r.localDisplay = -1;
  // Starts the screen on another colour, so that the 0x0F checked at the end can only have been
  // set by the call.
  f.screen.SetColour(7, 0);
  PrintAt(f.door, " Press <%}ENTER}> to Continue ", 12, 0, 0, 1, 23, 1, 0, 1, 0);
  // Row strings count from 0 and screen columns from 1, so offset 25 is column 26. The 8
  // characters before ENTER fill columns 26 to 33, ENTER fills 34 to 38, and ">" stands at 39.
  EXPECT_EQ(f.Row(23).substr(25, 27), " Press <ENTER> to Continue ");
  EXPECT_EQ(f.screen.At(23, 26).attr, 0x0C);  // light red on black
  EXPECT_EQ(f.screen.At(23, 33).attr, 0x0C);
  // 0x8F is the blink bit 0x80 plus colour 15 on background 0.
  EXPECT_EQ(f.screen.At(23, 34).attr, 0x8F);  // ENTER: bright white, blinking
  EXPECT_EQ(f.screen.At(23, 38).attr, 0x8F);
  EXPECT_EQ(f.screen.At(23, 39).attr, 0x0C);
  EXPECT_EQ(f.screen.At(23, 25).ch, ' ');
  EXPECT_EQ(f.screen.Bells(), 0) << "the bell goes to the caller only";
  EXPECT_EQ(f.screen.Attribute(), 0x0F) << "the local text colour is 15 on 0 afterwards";
  EXPECT_EQ(f.screen.CursorRow(), 23);
  EXPECT_EQ(f.screen.CursorCol(), 53);
}

// The colour-code rule exactly as it reads: the whole text rebuilt for every pair, the scan
// restarted after the opening marker, prefix groups and pair markers taken out of the plain text
// by position and by first occurrence.
ColouredText LiteralRule(const std::string& text, int fg, int bg, int blink) {
  // The position of a marker here is its index into the bright colours below, so both lists must
  // keep the same order. Taking 8 from an entry gives its normal form: "^" is 12, or 4 after "*".
  const std::string markers = "@^|{}~`";
  const int bright[] = {11, 12, 13, 14, 15, 9, 10};
  const auto parts = [&](int colour) {
    const ColourParts p = AnsiColourParts(colour, bg, -1);
    return p.fore + p.back;
  };
  // Expects text that already begins with its own colour sequence. A normal one has its intensity
  // digit, at index 2, turned into 5. A bright one is put in front a second time and the copy
  // behind it is changed: the sequence is 10 bytes long, so that digit is at 10 + 2 = 12. Colour
  // 12 on black thus becomes ESC[1;31;40m followed by ESC[5;31;40m, which keeps the brightness and
  // adds the blink.
  const auto blinkTreatment = [&](std::string s, int colour) {
    if (colour >= 8) {
      s = parts(colour) + s;
      s[12] = '5';
    } else {
      s[2] = '5';
    }
    return s;
  };
  const auto isMarker = [&](char c) { return markers.find(c) != std::string::npos; };
  const auto isPair = [](const std::string& two) { return two == "%*" || two == "*%"; };

  ColouredText out;
  out.plain = text;
  const std::size_t length = text.size();
  // Runs over the length of the original text while the plain text shrinks, hence the size checks
  // inside. Each position is visited once, so a group that slides into the place of one just
  // erased can be missed: "*^*^" leaves "*^" here.
  for (std::size_t pos = 0; pos < length; ++pos) {
    if (pos + 2 < out.plain.size() && isPair(out.plain.substr(pos, 2)) &&
        isMarker(out.plain[pos + 2])) {
      out.plain.erase(pos, 3);
    }
    // Looks at the same position again after a three-character group was taken out, so "%*^*^"
    // loses both groups at position 0.
    if (pos + 1 < out.plain.size() && (out.plain[pos] == '*' || out.plain[pos] == '%') &&
        isMarker(out.plain[pos + 1])) {
      out.plain.erase(pos, 2);
    }
  }
  // The sequences put in hold none of the marker characters, so the scan below can't take a piece
  // of one for a marker.
  std::string coloured = parts(fg) + text;
  if (blink != 0) coloured = blinkTreatment(coloured, fg);
  std::size_t from = 0;
  for (;;) {
    std::size_t p = std::string::npos;
    // Takes the first marker that occurs again further on. One without a partner is passed over
    // and stays in the text as an ordinary character.
    for (std::size_t i = from; i < coloured.size(); ++i) {
      if (isMarker(coloured[i]) && coloured.find(coloured[i], i + 1) != std::string::npos) {
        p = i;
        break;
      }
    }
    if (p == std::string::npos) break;
    const char marker = coloured[p];
    const std::size_t q = coloured.find(marker, p + 1);
    // Removes the first two of this marker wherever they stand, not the two of the pair. One may
    // be gone with its prefix already: "*^a^" is "a^" by now, so the second search finds nothing.
    for (int twice = 0; twice < 2; ++twice) {
      if (auto at = out.plain.find(marker); at != std::string::npos) out.plain.erase(at, 1);
    }
    int colour = bright[markers.find(marker)];
    bool regionBlinks = false;
    std::size_t headEnd = p;
    // The two-character prefix has to be tried before the single ones. Otherwise "%*^" would match
    // on "*" alone, lose its blink and leave the "%" on the screen.
    if (p >= 2 && isPair(coloured.substr(p - 2, 2))) {
      headEnd = p - 2;
      regionBlinks = true;
      colour -= 8;
    } else if (p >= 1 && coloured[p - 1] == '*') {
      headEnd = p - 1;
      colour -= 8;
    } else if (p >= 1 && coloured[p - 1] == '%') {
      headEnd = p - 1;
      regionBlinks = true;
    }
    // The region may still hold pairs of other markers; later passes find them inside it.
    std::string region = parts(colour) + coloured.substr(p + 1, q - p - 1);
    if (regionBlinks) region = blinkTreatment(region, colour);
    // The rest returns to the call's colour and not to that of an enclosing region, so in "@out
    // ^in^ rest@" the word "rest" is shown in the call's colour.
    std::string tail = parts(fg) + coloured.substr(q + 1);
    if (blink != 0) tail = blinkTreatment(tail, fg);
    coloured = coloured.substr(0, headEnd) + R + region + R + tail;
    // The old index still falls inside the reset just inserted, even when a two-character prefix
    // was cut away, so no character of the region is skipped. Each pass uses up two markers, which
    // ends the loop.
    from = p + 1;
  }
  // Ends without a reset; the one that closes the bytes in the tables above is added by PrintAt
  // after this text.
  out.coloured = coloured;
  return out;
}

TEST(BuildColouredText, AgreesWithTheRuleAsWrittenOnRandomTexts) {
  // The fixed seed makes a failing text come up again on the next run.
  std::mt19937 random(20240607);
  // Mostly markers and prefixes, so that short texts are dense with pairs, nesting and lone
  // markers.
  const std::string alphabet = "ab *%@^|{}~`";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  // Lengths include the empty text, and the colours run past both ends of 0 to 15, so the two must
  // agree on odd values too.
  std::uniform_int_distribution<int> length(0, 24), colour(-1, 17), background(0, 8), coin(0, 1);
  for (int n = 0; n < 20000; ++n) {
    std::string text;
    for (int i = length(random); i > 0; --i) text += alphabet[pick(random)];
    const int fg = colour(random), bg = background(random), blink = coin(random);
    const ColouredText expected = LiteralRule(text, fg, bg, blink);
    const ColouredText actual = BuildColouredText(text, {.fg = fg, .bg = bg, .blink = blink != 0});
    // Stops at the first difference, which the message gives with its text, instead of reporting
    // thousands.
    ASSERT_EQ(actual.coloured, expected.coloured) << "text \"" << text << "\" fg " << fg;
    ASSERT_EQ(actual.plain, expected.plain) << "text \"" << text << "\"";
  }
}

TEST(StripColourCodes, RemovesPrefixAndMarkerGroupsOnly) {
  struct StripCase {
    const char* text;
    const char* plain;
  };
  // A group is one prefix, or "*" and "%" together in either order, directly before a marker. In
  // "%*%^x" the first "%" is followed by "*%^", which is the group, so "%x" remains. Markers
  // without a prefix stay, as in "^*" and in the "a^" left of the first case.
  const StripCase cases[] = {
      {"*^a^", "a^"},     {"%@x", "x"},    {"%*~x", "x"}, {"*%`x", "x"},  {"**^", "*"},
      {"%%@", "%"},       {"*%*^", "*"},   {"*a", "*a"},  {"50%", "50%"}, {"^*", "^*"},
      {"x*}y*}z", "xyz"}, {"%*%^x", "%x"}, {"", ""},
  };
  for (const StripCase& c : cases) EXPECT_EQ(StripColourCodes(c.text), c.plain) << c.text;
}

// From row 22 a count of 3 would reach row 25, past the last row 23, and the caller then gets five
// line ends. If the last input was exactly one carriage return it gets three.
struct NewLinesCase {
  const char* name;
  int row, count;
  const char* lastInput;
  int localMode;
  // lineEnds is what the caller receives; rowAfter is the tracked row, which moves in local mode
  // as well.
  int lineEnds, rowAfter;
};
void PrintTo(const NewLinesCase& c, std::ostream* os) {
  *os << c.name;
}

const std::vector<NewLinesCase> kNewLinesCases = {
    {"PastRow23ScrollsTheCallerOnceMore", 22, 3, "x", 0, 5, 23},
    {"AfterALoneCarriageReturn", 22, 3, "\r", 0, 3, 23},
    {"AfterCarriageReturnAndMore", 22, 3, "\r\n", 0, 5, 23},
    {"WithinTheArea", 5, 2, "", 0, 2, 7},
    {"LocalModeSendsNothing", 22, 3, "x", 1, 0, 23},
};

class NewLinesTable : public ::testing::TestWithParam<NewLinesCase> {};

TEST_P(NewLinesTable, EndsLinesOnBothScreens) {
  const NewLinesCase& c = GetParam();
  testing::RemoteCaller f;
  CallRecord& r = f.door.record;
  r.localDisplay = -1;
  r.localMode = static_cast<Int>(c.localMode);
  r.lastInput = c.lastInput;
  r.cursorRow = static_cast<Int>(c.row);
  r.cursorCol = 17;
  // The local screen must scroll within rows 1 to 23 and start on the tracked row, or its cursor
  // could not be compared with the record's below.
  f.screen.SetScrollArea(1, 23);
  f.screen.SetCursor(c.row, 17);
  NewLines(f.door, c.count);
  std::string ends;
  for (int i = 0; i < c.lineEnds; ++i) ends += "\r\n";
  EXPECT_EQ(f.line.sent, ends);
  EXPECT_EQ(r.cursorRow, c.rowAfter);
  EXPECT_EQ(r.cursorCol, 1);
  // The local screen moves by the count alone: the additional line ends sent to the caller have no
  // counterpart here.
  EXPECT_EQ(f.screen.CursorRow(), std::min(23, c.row + c.count));
  EXPECT_EQ(f.screen.CursorCol(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, NewLinesTable, ::testing::ValuesIn(kNewLinesCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(NewLines, CountBelowOneDoesNothing) {
  // -32768 is the lowest 16-bit value, where negating or subtracting would overflow.
  for (int count : {0, -1, -32768}) {
    testing::RemoteCaller f;
    CallRecord& r = f.door.record;
    // The local screen is on, so a stray movement there would show up as well.
    r.localDisplay = -1;
    r.cursorRow = 7;
    r.cursorCol = 9;
    f.screen.SetCursor(7, 9);
    NewLines(f.door, count);
    EXPECT_EQ(f.line.sent, "");
    EXPECT_EQ(r.cursorRow, 7);
    EXPECT_EQ(r.cursorCol, 9);
    EXPECT_EQ(f.screen.CursorRow(), 7);
  }
}

TEST(NewLines, DisplayOffLeavesTheLocalScreen) {
  testing::RemoteCaller f;
  f.door.record.localDisplay = 0;
  f.door.record.cursorRow = 3;
  f.screen.SetCursor(3, 5);
  // With the display off, the caller's two line ends and the tracked row, 3 + 2 = 5, go on as
  // usual while the local cursor stays put.
  NewLines(f.door, 2);
  EXPECT_EQ(f.screen.CursorRow(), 3);
  EXPECT_EQ(f.screen.CursorCol(), 5);
  EXPECT_EQ(f.door.record.cursorRow, 5);
  EXPECT_EQ(f.line.sent, "\r\n\r\n");
}

}  // namespace
}  // namespace tamarack
