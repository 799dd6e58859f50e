// DOS names on Linux and text lines.
#include "platform/files.h"

#include <gtest/gtest.h>

#include "tests/support/fake_door.h"

namespace {

using tamarack::platform::ResolveDosPath;
using tamarack::platform::SplitTextLines;

TEST(Files, DosNamesFindFilesWhateverTheirCase) {
  tamarack::testing::TempDir dir;
  std::filesystem::create_directories(dir / "Node1");
  dir.Write("Node1/door.sys", "x");
  EXPECT_EQ(ResolveDosPath(dir.Path(), "NODE1\\DOOR.SYS"), dir / "Node1/door.sys");
  EXPECT_EQ(ResolveDosPath(dir.Path(), "node1/Door.Sys"), dir / "Node1/door.sys");
  // An absolute name stands alone; a missing file keeps its name as written.
  EXPECT_EQ(ResolveDosPath("/elsewhere", (dir / "NODE1" / "NEW.TXT").string()),
            dir / "Node1/NEW.TXT");
  EXPECT_EQ(ResolveDosPath(dir.Path(), "MISSING\\FILE"), dir / "MISSING/FILE");
}

TEST(Files, TextLineEnds) {
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},  // an empty line, and a last line without an end
      {"a\n\rb", {"a", "", "b"}},      // LF then a lone CR: two ends
      {"a\r\nb\x1a"
       "c\r\n",
       {"a", "b"}},
      {"", {}},
      {"\r\n", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitTextLines(c.bytes), c.lines) << c.bytes;
}

TEST(Files, ReplaceIsAllOrNothing) {
  tamarack::testing::TempDir dir;
  dir.Write("T.TXT", "old");
  EXPECT_THROW(tamarack::platform::ReplaceFileAtomically(dir / "T.TXT", "new",
                                                         [] { throw std::runtime_error("stop"); }),
               std::runtime_error);
  EXPECT_EQ(dir.Read("T.TXT"), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
  tamarack::platform::ReplaceFileAtomically(dir / "T.TXT", "new");
  EXPECT_EQ(dir.Read("T.TXT"), "new");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

}  // namespace
