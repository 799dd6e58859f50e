// The example doors, built against the installed kit by the setup test, started as a BBS
// starts a native door: a remote ANSI caller from DOOR.SYS on standard input and output, a
// pseudo-terminal. Every wait is bounded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "tests/app/door_on_pty.h"

namespace {

using tamarack::platform::ReadFileBytes;
using tamarack::platform::SplitTextLines;
using tamarack::testing::DoorLaunch;
using tamarack::testing::DoorOnPty;
using tamarack::testing::PtyMaster;
using tamarack::testing::SourceDir;
using tamarack::testing::TempDir;

constexpr auto npos = std::string::npos;
// The end of the "Press <ENTER> to Continue" prompt, which the continue-or-exit one lacks.
const std::string kPressEnterEnd = "> to Continue \x1b[0m";

// Where the setup test built the examples.
std::filesystem::path ExamplesBuild() {
  const char* dir = std::getenv("TAMARACK_EXAMPLES_BUILD");
  return dir != nullptr ? dir : TAMARACK_EXAMPLES_BUILD_DEFAULT;
}

// A door's directory: the DOOR.SYS caller (Joe Caller, "GR") and a configuration naming it.
struct DoorDir {
  DoorDir() {
    dir.Write("DOOR.SYS", ReadFileBytes(SourceDir() / "tests/dropfiles/fixtures/text/DOOR.SYS"));
    dir.Write("DOOR.CFG", (dir / "DOOR.SYS").string() + "\r\nThe Board\r\nPat\r\nSysop\r\n");
  }
  DoorLaunch Launch(const std::string& program) const {
    return DoorLaunch{.args = {(dir / "DOOR.CFG").string()}, .program = ExamplesBuild() / program};
  }
  // DOOR.SYS emptied, so that its 52 lines afterwards show the write-back.
  void ForgetDropFile() const { dir.Write("DOOR.SYS", ""); }
  bool DropFileWrittenBack() const { return SplitTextLines(dir.Read("DOOR.SYS")).size() == 52u; }
  TempDir dir;
};

TEST(ExampleDoor, HelloGreetsTheCallerByNameInColourAndSaysFarewell) {
  DoorDir d;
  DoorOnPty door(d.dir, d.Launch("hello"));
  ASSERT_TRUE(door.Started());
  ASSERT_TRUE(door.WaitFor(kPressEnterEnd)) << door.Output();
  // Centred on row 5 in yellow, the first name in bright cyan.
  EXPECT_NE(door.Output().find("\x1b[5;34f\x1b[1;33;40mHello, \x1b[0m\x1b[1;36;40mJoe\x1b[0m"
                               "\x1b[1;33;40m!\x1b[0m"),
            npos)
      << door.Output();
  d.ForgetDropFile();
  const std::size_t before = door.Output().size();
  ASSERT_TRUE(door.Send("\r"));
  EXPECT_EQ(door.Wait(), 0);
  const std::string farewell = door.Output().substr(before);
  EXPECT_NE(farewell.find("Thank you for using \x1b[0m\x1b[1;31;40mHello"), npos) << farewell;
  EXPECT_NE(farewell.find("The Board"), npos) << farewell;
  EXPECT_TRUE(d.DropFileWrittenBack());
  EXPECT_TRUE(door.SettingsAsBefore());
  // The door log beside the configuration: the kit's start and end, the door's own line.
  // (A suite run as root, or a sanitizer build, adds the kit's line on that: left out here.)
  std::vector<std::string> log;
  for (const std::string& line : SplitTextLines(d.dir.Read("hello.log"))) {
    if (line.find("running as root") == npos && line.find("sandbox: ") == npos) {
      log.push_back(line);
    }
  }
  ASSERT_EQ(log.size(), 3u) << d.dir.Read("hello.log");
  EXPECT_NE(log[0].find(" Hello node 1 (Joe Caller): start: drop file "), npos) << log[0];
  EXPECT_NE(log[1].find(" Hello node 1 (Joe Caller): greeted Joe with 45 minutes left"), npos)
      << log[1];
  EXPECT_NE(log[2].find(" Hello node 1 (Joe Caller): end: exit code 0 after 0:0"), npos) << log[2];
}

// A DOOR32.SYS caller on standard I/O (comm type 0, no handle) is greeted by the name's first
// word, here the whole of a one-word handle.
TEST(ExampleDoor, HelloGreetsADoor32SysCallerByName) {
  TempDir dir;
  dir.Write("door32.sys",
            "0\r\n-1\r\n38400\r\nThe Board\r\n14\r\nJoe Caller\r\nJOEY\r\n100\r\n45\r\n1\r\n2\r\n");
  dir.Write("DOOR.CFG", (dir / "door32.sys").string() + "\r\nThe Board\r\nPat\r\nSysop\r\n");
  DoorOnPty door(
      dir, DoorLaunch{.args = {(dir / "DOOR.CFG").string()}, .program = ExamplesBuild() / "hello"});
  ASSERT_TRUE(door.Started());
  ASSERT_TRUE(door.WaitFor(kPressEnterEnd)) << door.Output();
  EXPECT_NE(door.Output().find("Hello, \x1b[0m\x1b[1;36;40mJOEY\x1b[0m\x1b[1;33;40m!"), npos)
      << door.Output();
  ASSERT_TRUE(door.Send("\r"));
  EXPECT_EQ(door.Wait(), 0);
}

TEST(ExampleDoor, QuestionnaireAppendsTheThreeAnswersToItsFileAndShowsThemBack) {
  DoorDir d;
  // An earlier caller's line, under a name in another letter case: the door finds the file.
  const std::string earlier = "Earlier Caller\tRed\tHere\tChance\r\n";
  d.dir.Write("answers.txt", earlier);
  DoorOnPty door(d.dir, d.Launch("questionnaire"));
  ASSERT_TRUE(door.Started());
  const std::vector<std::pair<std::string, std::string>> asked = {{"Favourite colour?", "Blue"},
                                                                  {"Calling from?", "the |coast|"},
                                                                  {"What brought you?", "Ads"}};
  for (const auto& [question, answer] : asked) {
    ASSERT_TRUE(door.WaitFor(question)) << door.Output();
    ASSERT_TRUE(door.Send(answer + "\r"));
  }
  ASSERT_TRUE(door.WaitFor(kPressEnterEnd)) << door.Output();
  const std::size_t shown = door.Output().find("Your answers:");
  ASSERT_NE(shown, npos) << door.Output();
  // Shown as typed: the "|" pair is text, not a colour code.
  const std::string back = door.Output().substr(shown);
  EXPECT_NE(back.find("\x1b[11;3f\x1b[1;37;40mBlue\x1b[0m"), npos) << back;
  EXPECT_NE(back.find("\x1b[12;3f\x1b[1;37;40mthe |coast|\x1b[0m"), npos) << back;
  EXPECT_NE(back.find("\x1b[13;3f\x1b[1;37;40mAds\x1b[0m"), npos) << back;
  ASSERT_TRUE(door.Send("\r"));
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(d.dir.Read("answers.txt"), earlier + "Joe Caller\tBlue\tthe |coast|\tAds\r\n");
  EXPECT_FALSE(std::filesystem::exists(d.dir / "ANSWERS.TXT"));
}

TEST(ExampleDoor, BulletinShowsItsMenuPagesALongBulletinAndQuitsOnQ) {
  DoorDir d;
  for (const char* name : {"BULLET1.TXT", "BULLET2.TXT", "BULLET3.TXT"}) {
    d.dir.Write(name, ReadFileBytes(SourceDir() / "examples/bulletin" / name));
  }
  const std::vector<std::string> history = SplitTextLines(d.dir.Read("BULLET3.TXT"));
  ASSERT_GT(history.size(), 23u);
  DoorOnPty door(d.dir, d.Launch("bulletin"));
  ASSERT_TRUE(door.Started());
  PtyMaster& caller = door.Caller();
  ASSERT_TRUE(door.WaitFor("Your choice: ")) << door.Output();
  // The keys in bright cyan, the titles in grey.
  EXPECT_NE(door.Output().find("\x1b[0m\x1b[1;36;40mQ\x1b[0m\x1b[0;37;40m  Quit"), npos)
      << door.Output();
  EXPECT_NE(door.Output().find("How the board began"), npos);

  // A short bulletin in one page, Enter, the menu again.
  std::size_t from = door.Output().size();
  ASSERT_TRUE(door.Send("1"));
  ASSERT_TRUE(caller.WaitForAfter(from, kPressEnterEnd)) << door.Output().substr(from);
  EXPECT_NE(door.Output().find("NEWS OF THE BOARD", from), npos);
  from = door.Output().size();
  ASSERT_TRUE(door.Send("\r"));
  ASSERT_TRUE(caller.WaitForAfter(from, "Your choice: ")) << door.Output().substr(from);

  // The long one: 21 lines, the continue-or-exit prompt, then the rest and Enter.
  from = door.Output().size();
  ASSERT_TRUE(door.Send("3"));
  ASSERT_TRUE(caller.WaitForAfter(from, "> to Continue or <")) << door.Output().substr(from);
  const std::string page = door.Output().substr(from);
  for (std::size_t i = 0; i < history.size(); ++i) {
    if (history[i].empty()) continue;
    EXPECT_EQ(page.find(history[i]) != npos, i < 21) << "line " << i + 1 << ": " << history[i];
  }
  from = door.Output().size();
  ASSERT_TRUE(door.Send("\r"));
  ASSERT_TRUE(caller.WaitForAfter(from, kPressEnterEnd)) << door.Output().substr(from);
  EXPECT_NE(door.Output().find(history.back(), from), npos);
  from = door.Output().size();
  ASSERT_TRUE(door.Send("\r"));
  ASSERT_TRUE(caller.WaitForAfter(from, "Your choice: ")) << door.Output().substr(from);

  // Q, in either case, returns to the board at once: no farewell, the drop file written back.
  d.ForgetDropFile();
  from = door.Output().size();
  ASSERT_TRUE(door.Send("q"));
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(door.Output().find("Thank you for using", from), npos);
  EXPECT_TRUE(d.DropFileWrittenBack());
  EXPECT_TRUE(door.SettingsAsBefore());
}

TEST(ExampleDoor, GuessRunsItsMenuTheFieldAndTheHotKey) {
  DoorDir d;
  DoorOnPty door(d.dir, d.Launch("guess"));
  ASSERT_TRUE(door.Started());
  PtyMaster& caller = door.Caller();
  ASSERT_TRUE(door.WaitFor(") Quit")) << door.Output();
  // The bar on the first item: Down, Up, Enter plays.
  std::size_t from = door.Output().size();
  ASSERT_TRUE(door.Send("\x1b[B\x1b[A\r"));
  ASSERT_TRUE(caller.WaitForAfter(from, "Your guess (1-100): ")) << door.Output().substr(from);
  // 500 does not fit in the field's range: the bell; then 50 gets an answer.
  from = door.Output().size();
  ASSERT_TRUE(door.Send("500\r"));
  ASSERT_TRUE(caller.WaitForAfter(from, "\a")) << door.Output().substr(from);
  from = door.Output().size();
  ASSERT_TRUE(door.Send("\b\r"));
  ASSERT_TRUE(caller.WaitForAfter(from, "...") || caller.WaitForAfter(from, "Right"))
      << door.Output().substr(from);
  // Esc leaves the game; N at the hot key ends the door with its farewell.
  from = door.Output().size();
  ASSERT_TRUE(door.Send("\x1b"));
  ASSERT_TRUE(caller.WaitForAfter(from, "Play again (Y/N)? ")) << door.Output().substr(from);
  d.ForgetDropFile();
  ASSERT_TRUE(door.Send("x"));
  ASSERT_TRUE(door.Send("n"));
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(d.DropFileWrittenBack());
}

}  // namespace
