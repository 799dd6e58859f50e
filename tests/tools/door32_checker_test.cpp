// `tamarack-dropfile show` and `rewrite` on DOOR32.SYS as each board writes it: the built program
// run in the door's directory with no terminal, as a sysop runs it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "tests/dropfiles/door32_cases.h"
#include "tests/support/fake_door.h"
#include "tests/tools/checker_program.h"

namespace {

namespace fs = std::filesystem;
using tamarack::testing::Door32BoardCases;
using tamarack::testing::Door32Case;

using namespace tamarack::testing::checker_program;

// Runs the program with `command` on door.cfg in `cwd`.
Result RunChecker(const fs::path& cwd, const std::string& command) {
  return RunProgram(cwd, {command, "door.cfg"});
}

TEST(Door32Checker, ShowsWhatTheDoorReadsFromEachBoardsFile) {
  ASSERT_TRUE(fs::exists(Program())) << Program();
  for (const Door32Case& c : Door32BoardCases()) {
    SCOPED_TRACE(c.board);
    tamarack::testing::TempDir dir;
    dir.Write(c.diskName, c.bytes);
    dir.Write("door.cfg", std::string(c.diskName) + "\nHarbor Lights\nPat\nSysop\n");
    const Result shown = RunChecker(dir.Path(), "show");
    EXPECT_EQ(shown.code, 0) << shown.err;
    EXPECT_EQ(shown.err, "");
    for (const auto& [field, value] : c.fields) {
      const std::string line = std::string(field) + "=" + value + "\n";
      // The newline put before both texts ties the match to the start of a line, the first line
      // included; a field whose name merely ends in this one cannot match.
      EXPECT_NE(("\n" + shown.out).find("\n" + line), std::string::npos) << line << shown.out;
    }
    EXPECT_TRUE(shown.out.ends_with("\ndropFileType=11\n")) << shown.out;
  }
}

TEST(Door32Checker, RewriteLeavesTheFileAsTheBoardWroteIt) {
  ASSERT_TRUE(fs::exists(Program())) << Program();
  const Door32Case c = Door32BoardCases().front();
  tamarack::testing::TempDir dir;
  dir.Write(c.diskName, c.bytes);
  dir.Write("door.cfg", std::string(c.diskName) + "\r\nHarbor Lights\r\nPat\r\nSysop\r\n");
  const Result rewritten = RunChecker(dir.Path(), "rewrite");
  EXPECT_EQ(rewritten.code, 0) << rewritten.err;
  // A type that is not written back is no failure: the exit code stays 0 and only this notice goes
  // to standard error.
  EXPECT_EQ(rewritten.err,
            "tamarack-dropfile: this drop-file type is not written back; nothing written\n");
  // The whole file is compared, so even a rewrite with equal values but other line endings would
  // fail here.
  EXPECT_EQ(dir.Read(c.diskName), c.bytes);
}

}  // namespace
