// What every text drop file shares: the existence check, the line table and the writing
// pattern.
#include <gtest/gtest.h>

#include "kit/dropfiles/common.h"
#include "tests/dropfiles/text_test_support.h"

namespace {

using namespace tamarack;
using namespace tamarack::testing;
using namespace std::literals;

// Bytes on disk, the line count read, trimming, and the table expected (entries 1..count).
const struct {
  std::string_view bytes;
  int count;
  bool trim;
  std::vector<std::string> table;
} kLineTables[] = {
    {"a\r\nb\r\n", 3, true, {"a", "b", ""}},
    {"a\nb", 2, true, {"a", "b"}},              // LF only, last line without an end
    {"a\rb\r\nc\n", 3, true, {"a", "b", "c"}},  // lone CR, CR LF and LF mixed
    {"\r\n\r\nc", 3, true, {"", "", "c"}},      // empty lines keep their places
    {"a\r\n\x1a"
     "b\r\n",
     2,
     true,
     {"a", ""}},                               // Ctrl-Z ends the text
    {"a\r\nb\r\nc\r\n", 2, true, {"a", "b"}},  // lines past the count are not read
    {"  a b  \r\n", 1, true, {"a b"}},
    {"  a b  \r\n", 1, false, {"  a b  "}},
    {"\ta\t\r\n", 1, true, {"\ta\t"}},  // only blanks are trimmed
    {"", 2, true, {"", ""}},
    {"a\x00"
     "b\xff\r\n"sv,
     1,
     true,
     {std::string("a\x00"
                  "b\xff",
                  4)}},
};

TEST(TextDropFile, LineTable) {
  for (const auto& c : kLineTables) {
    FakeDoor f;
    f.dir.Write("X.DAT", c.bytes);
    const LineTable t = ReadLineTable(f.door, "X.DAT", c.count, c.trim);
    std::vector<std::string> expected{""};
    expected.insert(expected.end(), c.table.begin(), c.table.end());
    EXPECT_EQ(t, expected) << c.bytes;
  }
}

TEST(TextDropFile, LineTableFindsTheFileWhateverItsCase) {
  FakeDoor f;
  f.dir.Write("x.dat", "lower\n");
  EXPECT_EQ(ReadLineTable(f.door, "X.DAT", 1, true)[1], "lower");
}

TEST(TextDropFile, CheckPassesAnExistingFileWhateverItsCase) {
  FakeDoor f;
  f.dir.Write("door.sys", "");
  CheckDropFile(f.door, "DOOR.SYS", 30);
  EXPECT_EQ(f.screen.Bells(), 0);
  EXPECT_EQ(f.clock.Waits(), 0);
}

// The check only reports: start-up shows the message and waits (door_start_remote_test).
TEST(TextDropFile, CheckOfAMissingFileFails53AtTheLocusAndDrawsNothing) {
  FakeDoor f;
  std::filesystem::create_directory(f.dir / "CHAIN.TXT");  // a directory is not a drop file
  const struct {
    const char* name;
    int locus;
  } cases[] = {{"DOOR.SYS", 30}, {"CHAIN.TXT", 130}};
  for (const auto& c : cases) {
    bool missing = false;
    const auto failure = FailureOf([&] {
      try {
        CheckDropFile(f.door, c.name, c.locus);
      } catch (const MissingDropFile&) {
        missing = true;
        throw;
      }
    });
    ASSERT_TRUE(failure) << c.name;
    EXPECT_TRUE(missing) << c.name;
    EXPECT_EQ(failure->errNum, 53);
    EXPECT_EQ(failure->location, c.locus);
  }
  EXPECT_EQ(f.screen.Bells(), 0);
  EXPECT_EQ(f.Row(19), std::string(80, ' '));
  EXPECT_EQ(f.clock.Waits(), 0);
}

TEST(TextDropFile, WritingGivesCrLfLinesUnderTheNameOnDisk) {
  FakeDoor f;
  f.dir.Write("door.sys", "old content that is longer than the new\r\n");
  WriteDropFileLines(f.door, "DOOR.SYS", {"one", "", "-5"});
  EXPECT_EQ(f.dir.Read("door.sys"), "one\r\n\r\n-5\r\n");
  EXPECT_FALSE(std::filesystem::exists(f.dir / "DOOR.SYS"));
}

TEST(TextDropFile, WritingIntoAMissingDirectoryFails76) {
  FakeDoor f;
  const auto failure = FailureOf([&] { WriteDropFileLines(f.door, "NODIR\\DOOR.SYS", {"x"}); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->errNum, 76);
}

TEST(TextDropFile, YesFlagIsExactlyCapitalY) {
  EXPECT_EQ(YesFlag("Y"), -1);
  for (const char* no : {"y", "N", "", " Y", "YES"}) EXPECT_EQ(YesFlag(no), 0) << no;
}

}  // namespace
