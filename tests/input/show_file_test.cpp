// The text file display: classification, paging with its prompt, the three display modes, the
// missing file.
#include "tamarack/input/show_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/input/caller.h"

namespace {

using tamarack::ShowFile;
using tamarack::testing::Caller;

// One text with the answer expected of HasCursorControl.
struct ClassCase {
  const char* line;
  bool cursorControl;
};

// A marker is ESC, a bracket and directly after it A, B, C, D or S in either case. A count in
// between, as in ESC [2A, makes it an ordinary sequence. In the last row the second ESC has to
// start the match afresh.
const std::vector<ClassCase> kClassCases = {
    {"\x1B[A", true},
    {"up \x1B[B down", true},
    {"\x1B[C", true},
    {"\x1B[D", true},
    {"\x1B[S", true},
    {"\x1B[s saved", true},  // upper-cased
    {"\x1B[a", true},
    {"\x1B[2A", false},
    {"\x1B[2J", false},
    {"\x1B[10;5H", false},
    {"\x1B[1;31mred", false},
    {"[A no escape", false},
    {"plain text", false},
    {"", false},
    // Several lines at once: a sequence never spans a line end.
    {"one\r\n\x1B[Atwo", true},
    {"\x1B\r\n[A", false},
    {"\x1B[\r\nA", false},
    {"end \x1B[", false},
    {"\x1B", false},
    {"\x1B\x1B[d", true},
};

TEST(ShowFile, CursorControlMarkers) {
  for (const ClassCase& c : kClassCases) {
    EXPECT_EQ(tamarack::HasCursorControl(c.line), c.cursorControl) << c.line;
  }
}

// A file of n numbered lines, CR LF each.
std::string Lines(int n) {
  std::string out;
  for (int i = 1; i <= n; ++i) out += "line " + std::to_string(i) + "\r\n";
  return out;
}

// The bytes the caller gets for a file's lines, from the kit's own line splitting: each line
// with NUL CR LF for an ordinary file; all lines joined and a NUL for a cursor-control file.
std::string OrdinaryBytes(std::string_view file) {
  std::string out;
  for (const std::string& line : tamarack::platform::SplitTextLines(file)) {
    // The NUL is appended as a char: inside a string literal it would end the text there, and the
    // CR LF after it would be lost.
    out += line + '\0' + "\r\n";
  }
  return out;
}
// Even a file without lines gives one byte here, the closing NUL.
std::string JoinedBytes(std::string_view file) {
  std::string out;
  for (const std::string& line : tamarack::platform::SplitTextLines(file)) out += line;
  return out + '\0';
}
bool EndsWith(std::string_view text, std::string_view end) {
  // The length is compared first because the subtraction is unsigned: with a shorter text it would
  // wrap round and substr would throw. Comparing just the end leaves out the bytes that prepare
  // the screen.
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

TEST(ShowFile, EveryLineEndAndTheCtrlZAsTheLineSplittingHasThem) {
  struct Case {
    std::string file;
    bool cursorControl;
  };
  // Each text stays below 21 lines, so no page prompt gets between the bytes compared. One marker
  // anywhere before the Ctrl-Z turns the whole file into a cursor-control file, even on its last
  // line.
  const std::vector<Case> cases = {
      {"one\rtwo\n\nthree\r\n\r\rfour", false},
      {"\n\n\n", false},
      {"no end at all", false},
      {"tab\tand\x01 control\r\n\x1A\x1B[Ahidden after the end", false},
      {"\x1B\r\n[A split by a line end\r\n", false},
      {"\x1B[2Acount between\r\n", false},
      {"\r", false},
      {"\x1B[Aa\rb\nc\r\n\r\nd\x1A"
       "e",
       true},
      {"x\r\n\x1B[s", true},
      {"\x1B[B\r\n\r\n\r\n", true},
  };
  for (const Case& c : cases) {
    Caller f;
    f.dir.Write("CASE.TXT", c.file);
    std::string name = "CASE.TXT";
    ShowFile(f.door, name, 0, 0);
    const std::string expected = c.cursorControl ? JoinedBytes(c.file) : OrdinaryBytes(c.file);
    EXPECT_TRUE(EndsWith(f.line.sent, expected)) << testing::PrintToString(c.file);
    const auto lines = static_cast<int>(tamarack::platform::SplitTextLines(c.file).size());
    if (c.cursorControl) {
      // A cursor-control file leaves the number of lines read as the row, held between 1 and 23:
      // three lines give row 3.
      EXPECT_EQ(f.door.record.cursorRow, std::min(std::max(lines, 1), 23));
    } else {
      // An ordinary file leaves the cursor on the row below its last line: three lines give row 4.
      EXPECT_EQ(f.door.record.cursorRow, std::min(lines + 1, 23));
    }
  }
}

// 1 MiB: 10,485 lines of 98 characters (numbered), and 76 bytes more without an end.
std::string MegabyteOfLines(std::string_view first) {
  std::string out(first);
  // A round adds 100 bytes and starts only while more than 100 are free, so the resize after the
  // loop adds bytes and cuts no line.
  for (int i = 0; out.size() < (std::size_t{1} << 20) - 100; ++i) {
    std::string line = std::to_string(i);
    // The number in front makes each line unique, so a search for one line cannot stop at another.
    line.resize(98, static_cast<char>('a' + i % 26));
    out += line + "\r\n";
  }
  out.resize(std::size_t{1} << 20, 'z');
  return out;
}

TEST(ShowFile, AMegabyteCursorControlFileGoesOutWholeInOnePiece) {
  Caller f;
  const std::string file = MegabyteOfLines("\x1B[s");
  f.dir.Write("HUGE.ANS", file);
  std::string name = "HUGE.ANS";
  f.line.sent.clear();
  ShowFile(f.door, name, 0, 0);
  // Thousands of lines must arrive joined, with no line end or NUL between them and a single NUL
  // at the very end.
  EXPECT_TRUE(EndsWith(f.line.sent, JoinedBytes(file)));
  EXPECT_EQ(f.door.record.cursorRow, 23);
}

TEST(ShowFile, AMegabyteOrdinaryFileGoesOutLineForLineOverItsPages) {
  Caller f;
  const std::string file = MegabyteOfLines("");
  f.dir.Write("HUGE.TXT", file);
  const auto lines = tamarack::platform::SplitTextLines(file);
  // The file has 10,486 lines, so 499 full pages prompt and the seven lines left over end without
  // a prompt. Each prompt needs an Enter queued in advance.
  const std::size_t pages = lines.size() / 21;
  for (std::size_t i = 0; i < pages; ++i) f.line.Receive("\r", 10);
  std::string name = "HUGE.TXT";
  ShowFile(f.door, name, 0, 0);
  const std::string& sent = f.line.sent;
  EXPECT_EQ(Caller::Count(sent, "to Continue or"), static_cast<int>(pages));
  std::size_t at = 0;
  for (const std::string& line : lines) {
    // The search goes on from the last match, so the lines must come in the order of the file and
    // not merely be present.
    at = sent.find(line + '\0' + "\r\n", at);
    ASSERT_NE(at, std::string::npos) << line;
  }
}

TEST(ShowFile, OrdinaryLinesGoToBothScreens) {
  Caller f;
  f.dir.Write("NEWS.TXT",
              "first\r\nsecond\nthird\r\n\x1A"
              "after the end");
  // The lower-case name must find the file written in capitals.
  std::string name = "news.txt";
  ShowFile(f.door, name, 0, 0);
  const std::string& sent = f.line.sent;
  // The length 25 is given because the literal holds NULs: 8 bytes for the first line, 9 for the
  // second and 8 for the third.
  EXPECT_NE(sent.find(std::string("first\0\r\nsecond\0\r\nthird\0\r\n", 25)), std::string::npos);
  EXPECT_EQ(sent.find("after"), std::string::npos);  // Ctrl-Z ends the text
  EXPECT_EQ(f.Row(1).substr(0, 6), "first ");
  EXPECT_EQ(f.Row(3).substr(0, 6), "third ");
  EXPECT_EQ(f.door.record.cursorRow, 4);
  EXPECT_EQ(f.door.record.cursorCol, 1);
  EXPECT_EQ(sent.find("to Continue"), std::string::npos);
}

TEST(ShowFile, NameIsTrimmedInPlace) {
  Caller f;
  f.dir.Write("Bulletin.Txt", "hello\r\n");
  std::string name = "  BULLETIN.TXT  ";
  ShowFile(f.door, name, 0, 0);
  // The caller's own string loses its blanks but keeps its capitals; it does not take over the
  // spelling on the disk.
  EXPECT_EQ(name, "BULLETIN.TXT");
  EXPECT_EQ(f.Row(1).substr(0, 5), "hello");
}

TEST(ShowFile, MissingFileIsReportedAndNothingElseHappens) {
  Caller f;
  f.line.Receive("\r", 500);  // would answer a prompt; none comes
  std::string name = "gone.txt";
  const auto start = f.clock.NowMs();
  // Both the pause at the end and the clearing mode are asked for, so a missing file that went
  // through the normal path would leave a prompt or a clear in the bytes sent.
  ShowFile(f.door, name, 1, 1);
  const std::string& sent = f.line.sent;
  EXPECT_NE(sent.find("File not found!"), std::string::npos);
  EXPECT_NE(sent.find("\a"), std::string::npos);
  EXPECT_EQ(sent.find("\x1B[2J"), std::string::npos);  // no screen preparation
  EXPECT_EQ(sent.find("to Continue"), std::string::npos);
  // The message stands for about two seconds, measured on the test's clock.
  EXPECT_NEAR(static_cast<double>(f.clock.NowMs() - start), 2000, 50);
  EXPECT_NE(f.Row(2).find("File not found!"), std::string::npos);
}

TEST(ShowFile, DirectoryIsNotAFile) {
  Caller f;
  std::filesystem::create_directory(f.dir / "SUBDIR");
  std::string name = "subdir";
  ShowFile(f.door, name, 0, 0);
  EXPECT_NE(f.line.sent.find("File not found!"), std::string::npos);
}

TEST(ShowFile, CursorControlFileIsSentInOnePiece) {
  Caller f;
  f.dir.Write("ART.ANS", "\x1B[2J\x1B[1;31mtop\r\nmiddle\r\n\x1B[Cend\r\n");
  std::string name = "art.ans";
  // A column other than 1 is set so that the check below shows the preparation resetting it.
  f.door.record.cursorCol = 7;
  ShowFile(f.door, name, 0, 0);
  // The line ends are gone, so "top" and "middle" touch. The cursor-right sequence before "end"
  // makes the one blank seen in row 1.
  const std::string whole = std::string("\x1B[2J\x1B[1;31mtopmiddle\x1B[Cend") + '\0';
  EXPECT_EQ(f.line.sent.substr(f.line.sent.size() - whole.size()), whole);
  EXPECT_EQ(f.door.record.cursorRow, 3);  // the lines read
  EXPECT_EQ(f.door.record.cursorCol, 1);  // from the preparation's home position
  EXPECT_EQ(f.Row(1).substr(0, 15), "topmiddle end  ");
  EXPECT_EQ(f.line.sent.find("to Continue"), std::string::npos);
}

TEST(ShowFile, CursorControlFileWithMoreLinesThanTheTextArea) {
  Caller f;
  f.dir.Write("BIG.ANS", Lines(40) + "\x1B[Ahere\r\n");
  std::string name = "big.ans";
  ShowFile(f.door, name, 0, 0);
  EXPECT_EQ(f.door.record.cursorRow, 23);
  EXPECT_EQ(f.line.sent.find("to Continue"), std::string::npos);
}

TEST(ShowFile, PagesOfTwentyOneLines) {
  struct Case {
    const char* name;
    int lines;
    std::string answers;  // one per page prompt
    int lastLineShown;
    int prompts;
    int clears;  // every answer but E clears both screens before going on
  };
  for (const Case& c :
       {Case{"exactly one page", 21, "x", 21, 1, 1}, Case{"next page on Enter", 30, "\r", 30, 1, 1},
        Case{"small e stops", 50, "e", 21, 1, 0},
        Case{"capital E on page two", 50, "\rE", 42, 2, 1},
        Case{"less than a page", 20, "", 20, 0, 0}}) {
    Caller f;
    f.dir.Write("LONG.TXT", Lines(c.lines));
    for (char a : c.answers) f.line.Receive(std::string(1, a), 1000);
    std::string name = "LONG.TXT";
    ShowFile(f.door, name, 0, 0);
    const std::string& sent = f.line.sent;
    EXPECT_EQ(Caller::Count(sent, "to Continue or"), c.prompts) << c.name;
    const std::string last = "line " + std::to_string(c.lastLineShown) + '\0';
    const std::string next = "line " + std::to_string(c.lastLineShown + 1) + '\0';
    EXPECT_NE(sent.find(last), std::string::npos) << c.name;
    EXPECT_EQ(sent.find(next), std::string::npos) << c.name;
    EXPECT_EQ(Caller::Count(sent, "\x1B[2J"), c.clears) << c.name;
  }
}

TEST(ShowFile, ExactPageThenPauseAtEnd) {
  Caller f;
  f.dir.Write("PAGE.TXT", Lines(21));
  // The blank answers the page prompt, which comes although no line is left; the Enter answers the
  // pause at the end.
  f.line.Receive(" ", 1000);
  f.line.Receive("\r", 1000);
  std::string name = "PAGE.TXT";
  ShowFile(f.door, name, 1, 0);
  const std::string& sent = f.line.sent;
  const auto pagePrompt = sent.find("to Continue or");
  const auto clear = sent.find("\x1B[2J", pagePrompt);
  // Searching from the back finds the last prompt, which must be the one for the pause, after the
  // clear.
  const auto endPrompt = sent.rfind(" Press <");
  EXPECT_LT(pagePrompt, clear);
  EXPECT_LT(clear, endPrompt);
  EXPECT_EQ(f.door.record.lastInput, "");
  EXPECT_EQ(f.Row(1), std::string(80, ' '));  // the screen was cleared after the page
}

TEST(ShowFile, EmptyFileOnlyPreparesTheScreen) {
  Caller f;
  f.dir.Write("EMPTY.TXT", "");
  // The X is a marker that the preparation in mode 1 has to wipe out, even though the file has
  // nothing to show.
  f.screen.Put(5, 5, {'X', 7});
  std::string name = "EMPTY.TXT";
  ShowFile(f.door, name, 0, 1);
  EXPECT_EQ(f.line.sent.find("to Continue"), std::string::npos);
  EXPECT_EQ(f.Row(5), std::string(80, ' '));  // mode 1 cleared both screens
  EXPECT_EQ(f.door.record.cursorRow, 1);
}

TEST(ShowFile, ModeTwoWritesThroughTheOutputEngine) {
  Caller f;
  f.dir.Write("CODES.TXT", "plain ^red^ plain\r\nsecond\r\n");
  std::string name = "CODES.TXT";
  ShowFile(f.door, name, 0, 2);
  const std::string& sent = f.line.sent;
  // In this mode each line is positioned and coloured by itself. The pair of ^ switches to light
  // red and back and is not printed.
  EXPECT_NE(sent.find("\x1B[1;1f\x1B[1;37;40mplain \x1B[0m\x1B[1;31;40mred"), std::string::npos);
  EXPECT_NE(sent.find("\x1B[2;1f\x1B[1;37;40msecond"), std::string::npos);
  // The NUL after each line belongs to the direct modes.
  EXPECT_EQ(sent.find('\0'), std::string::npos);
  EXPECT_EQ(f.Row(1).substr(0, 16), "plain red plain ");
}

TEST(ShowFile, ModeTwoStillServesTheCallerWithTheLocalScreenOff) {
  Caller f;
  // With the local display off the text must still go out on the line, while the local row stays
  // blank.
  f.door.record.localDisplay = 0;
  f.dir.Write("CODES.TXT", "shown remotely\r\n");
  std::string name = "CODES.TXT";
  ShowFile(f.door, name, 0, 2);
  EXPECT_NE(f.line.sent.find("shown remotely"), std::string::npos);
  EXPECT_EQ(f.Row(1), std::string(80, ' '));
}

TEST(ShowFile, LocalModeSendsNothingButStillPages) {
  Caller f;
  f.door.record.localMode = 1;
  f.dir.Write("LONG.TXT", Lines(25));
  f.keyboard.Press("e", 1000);
  std::string name = "LONG.TXT";
  ShowFile(f.door, name, 0, 1);
  EXPECT_EQ(f.line.sent, "");
  EXPECT_EQ(f.door.record.lastInput, "e");
  EXPECT_EQ(f.Row(21).substr(0, 8), "line 21 ");
  EXPECT_EQ(f.Row(22), std::string(80, ' '));
}

}  // namespace
