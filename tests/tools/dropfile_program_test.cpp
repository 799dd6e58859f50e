// The built tamarack-dropfile run as a sysop runs it: in the door's directory, with no terminal
// (a new session, standard input from /dev/null), on the real clock, bounded in time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <set>

#include "tests/dropfiles/fixtures/pcboard/pcboard_fixture.h"
#include "tests/support/fake_door.h"
#include "tests/tools/checker_program.h"

namespace {

namespace fs = std::filesystem;
namespace fx = tamarack::testing::pcboard;

using namespace tamarack::testing::checker_program;

// Returns the last line with its newline. Text under two characters comes back whole, since size()
// - 2 would wrap around. With no earlier newline, rfind gives npos, and adding 1 makes that 0, so
// a single line is returned whole.
std::string LastLine(const std::string& text) {
  if (text.size() < 2) return text;
  return text.substr(text.rfind('\n', text.size() - 2) + 1);
}

// Minutes since a 10:00 logon at the local time of day now.
int MinutesSinceTen() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  // The added day keeps the result from going negative before 10:00: 09:30 gives 570 - 600 + 1440
  // = 1410, while 10:30 gives 1470, which the remainder brings back to 30.
  return (tm.tm_hour * 60 + tm.tm_min - 600 + 1440) % 1440;
}

class DropFileProgram : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so a program that was not built is
  // reported once, with its path.
  void SetUp() override { ASSERT_TRUE(fs::exists(Program())) << Program(); }
  void Configure(std::string_view dropFile) {
    dir.Write("door.cfg", std::string(dropFile) + "\r\nPCBoard\r\nSam\r\nSysop\r\n");
  }
  tamarack::testing::TempDir dir;
};

TEST_F(DropFileProgram, ShowAndRewritePcboardSys) {
  fx::WriteSet(dir.Path());
  Configure("pcboard.sys");
  const Result shown = RunProgram(dir.Path(), {"show", "door.cfg"});
  EXPECT_EQ(shown.code, 0) << shown.err;
  EXPECT_EQ(shown.err, "");
  EXPECT_NE(shown.out.find("\nuserName=JOHN Q PUBLIC\n"), std::string::npos);
  EXPECT_EQ(LastLine(shown.out), "dropFileType=1\n");

  // The program reads the real clock, so the minute is taken on both sides of the run and either
  // value is accepted.
  const int before = MinutesSinceTen();
  const Result rewritten = RunProgram(dir.Path(), {"rewrite", "door.cfg"});
  const int after = MinutesSinceTen();
  EXPECT_EQ(rewritten.code, 0) << rewritten.err;
  // `rewrite` prints the fields it read before it changes anything, hence the same text as `show`.
  EXPECT_EQ(rewritten.out, shown.out);
  const std::string out = dir.Read("PCBOARD.SYS");
  // Fatal on purpose: the offsets used below mean nothing in a record of another length.
  ASSERT_EQ(out.size(), 144u);
  // Minutes used come from the clock (the minute may turn during the run); all 45 are left.
  const std::set<std::string> used{fx::Le16(before), fx::Le16(after)};
  EXPECT_TRUE(used.count(out.substr(54, 2)));
  std::string expected = fx::PcboardSys();
  // The minutes just checked are copied from the result, so that all the other bytes can be
  // compared exactly.
  expected.replace(54, 2, out.substr(54, 2));
  expected.replace(109, 2, fx::Le16(45));
  EXPECT_EQ(out, expected);
}

TEST_F(DropFileProgram, EveryFormat) {
  const struct {
    const char* file;
    int type;
  } cases[] = {{"USERS.SYS", 2},    {"DOOR.SYS", 3},     {"CALLINFO.BBS", 4},
               {"CHAIN.TXT", 5},    {"DORINFO1.DEF", 6}, {"SFDOORS.DAT", 7},
               {"USERINFO.DAT", 8}, {"GTUSER.BBS", 9},   {"TRIBBS.SYS", 10}};
  const fs::path fixtures = tamarack::testing::SourceDir() / "tests/dropfiles/fixtures/text";
  // Written once for all cases, which share one directory. USERS.SYS comes from this set, so the
  // loop copies no fixture for type 2.
  fx::WriteSet(dir.Path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    if (c.type != 2)
      fs::copy_file(fixtures / c.file, dir / c.file, fs::copy_options::overwrite_existing);
    // DOOR.SYS is already there from the type 3 case, and that case rewrote it; overwriting
    // restores the fixture and keeps the copy from failing.
    if (c.type == 8) {
      fs::copy_file(fixtures / "DOOR.SYS", dir / "DOOR.SYS", fs::copy_options::overwrite_existing);
    }
    Configure(c.file);
    // Both commands must exit with 0 for each format, including those that `rewrite` leaves
    // unwritten.
    for (const char* command : {"show", "rewrite"}) {
      const Result r = RunProgram(dir.Path(), {command, "door.cfg"});
      EXPECT_EQ(r.code, 0) << command << ": " << r.err;
      EXPECT_EQ(LastLine(r.out), "dropFileType=" + std::to_string(c.type) + "\n") << command;
    }
  }
}

// The location in the message tells two missing files apart: 10 for the configuration file, 30 for
// the DOOR.SYS it names.
TEST_F(DropFileProgram, Failures) {
  const struct {
    std::vector<std::string> args;
    const char* dropFile;  // nullptr: no configuration file
    int code;
    const char* message;
  } cases[] = {
      {{}, nullptr, 2, "usage: tamarack-dropfile show CONFIG"},
      {{"show", "door.cfg"}, nullptr, 1, "File not found (error 53 at location 10)"},
      {{"show", "door.cfg"}, "DOOR.SYS", 1, "File not found (error 53 at location 30)"},
      {{"rewrite", "door.cfg"}, "MYSTERY.TXT", 1, "Configuration error!"},
  };
  for (const auto& c : cases) {
    // The cases share a directory, so an earlier configuration must go before a case that expects
    // none. Removing a file that does not exist is no error.
    fs::remove(dir / "door.cfg");
    if (c.dropFile != nullptr) Configure(c.dropFile);
    const Result r = RunProgram(dir.Path(), c.args);
    EXPECT_EQ(r.code, c.code) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(fs::exists(dir / "TAMRAK.ERR"));  // the sysop's error log is left alone
}

// A drop file that names no caller is a failure of the door's start-up: the checker says why,
// exits non-zero and writes nothing.
TEST_F(DropFileProgram, ADropFileWithoutACallerFails) {
  for (const char* command : {"show", "rewrite"}) {
    dir.Write("door.sys", "");
    Configure("DOOR.SYS");
    const Result r = RunProgram(dir.Path(), {command, "door.cfg"});
    EXPECT_EQ(r.code, 1) << command;
    // The path relative to the door's directory, as the configuration file gives it, in the
    // letter case found on disk.
    EXPECT_NE(r.err.find("DOOR.SYS gives no caller name: the file is empty (door.sys)\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.Read("door.sys"), "");
  }
}

// As a sysop asks it: on standard output, exit code 0.
TEST_F(DropFileProgram, HelpAndVersionOnStandardOutput) {
  for (const char* option : {"--help", "--version"}) {
    const Result r = RunProgram(dir.Path(), {option});
    EXPECT_EQ(r.code, 0) << option;
    EXPECT_EQ(r.err, "") << option;
    EXPECT_TRUE(r.out.starts_with(std::string(option) == "--help" ? "usage: tamarack-dropfile "
                                                                  : "tamarack-dropfile "))
        << r.out;
  }
}

}  // namespace
