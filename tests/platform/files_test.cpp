// DOS names on Linux and text lines.
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <system_error>

#include "tamarack/base/failure.h"
#include "tamarack/base/kit_files.h"
#include "tamarack/platform/path_resolver.h"
#include "tests/support/fake_door.h"

namespace {

using tamarack::platform::SplitTextLines;

TEST(Files, DosNamesFindFilesWhateverTheirCase) {
  const auto ResolveDosPath = [](const std::filesystem::path& workDir, std::string_view name) {
    return tamarack::platform::PathResolver().Resolve(workDir, name);
  };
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

// What stands where a file should be, and what reading it must give: the errno of the platform
// and the kit's error number. Each is found at once; a read that waited on a FIFO or read a
// device would not come back (the alarm ends the test instead of letting it hang).
TEST(Files, OnlyRegularFilesAreReadAndNoneBeyondTheBound) {
  tamarack::testing::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "FIFO").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "ZERO");
  std::filesystem::create_directory(dir / "DIR");
  const auto sized = [&](const char* name, std::uintmax_t size) {
    dir.Write(name, "");
    std::filesystem::resize_file(dir / name, size);  // sparse: no disk taken
  };
  sized("HUGE", tamarack::platform::kMaxReadBytes + 1);
  sized("LARGEST", tamarack::platform::kMaxReadBytes);
  const struct {
    const char* name;
    int errnoValue;  // 0: read
    int errNum;
  } cases[] = {
      {"FIFO", ENOENT, tamarack::err::kFileNotFound},  // as a missing file
      {"ZERO", ENOENT, tamarack::err::kFileNotFound},
      {"DIR", ENOENT, tamarack::err::kFileNotFound},
      {"MISSING", ENOENT, tamarack::err::kFileNotFound},
      {"HUGE", EFBIG, tamarack::err::kOutOfMemory},
      {"LARGEST", 0, 0},
  };
  ::alarm(60);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int got = 0;
    try {
      EXPECT_EQ(tamarack::platform::ReadFileBytes(dir / c.name).size(),
                tamarack::platform::kMaxReadBytes);
    } catch (const std::system_error& e) {
      got = e.code().value();
      const bool standsInPlace = c.errnoValue == ENOENT && std::string(c.name) != "MISSING";
      EXPECT_EQ(std::string(e.what()).ends_with(": not a regular file"), standsInPlace) << e.what();
    }
    EXPECT_EQ(got, c.errnoValue);
    int errNum = 0;
    try {
      tamarack::ReadFileOrFail(dir / c.name);
    } catch (const tamarack::RunTimeFailure& f) {
      errNum = f.errNum;
    }
    EXPECT_EQ(errNum, c.errNum);
    // The same on the look the resolver has just taken, which the read takes as its own.
    struct stat looked {};
    const auto found = tamarack::platform::PathResolver().Resolve(dir.Path(), c.name, &looked);
    EXPECT_EQ(looked.st_mode != 0, std::string(c.name) != "MISSING");
    got = 0;
    try {
      tamarack::platform::ReadFileBytes(found, &looked);
    } catch (const std::system_error& e) {
      got = e.code().value();
    }
    EXPECT_EQ(got, c.errnoValue);
  }
  // Appending to a FIFO or a device would wait for a reader, or write where no file is.
  for (const char* name : {"FIFO", "ZERO", "DIR"}) {
    EXPECT_THROW(tamarack::platform::AppendFileBytes(dir / name, "line\r\n"),
                 tamarack::platform::NotRegularFile)
        << name;
    EXPECT_THROW(tamarack::platform::WriteFileBytes(dir / name, "line\r\n"),
                 tamarack::platform::NotRegularFile)
        << name;
  }
  ::alarm(0);
  struct stat st {};
  ASSERT_EQ(::lstat((dir / "FIFO").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));  // left in place
}

}  // namespace
