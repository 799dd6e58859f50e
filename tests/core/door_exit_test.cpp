// Shutdown on a remote call: farewell lines, the hang-up exit and its exit codes.
#include "tamarack/core/door_exit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "tamarack/core/door_start.h"
#include "tamarack/display/status_bar.h"
#include "tests/support/fake_door.h"

namespace {

using tamarack::Door;
using tamarack::testing::FakeDoor;

// A call set up to be ended: the clock stands at noon, the door started at that minute and the
// call at 11:48, so 12 minutes are used and 60 are left before a test moves the clock.
struct Ending {
  explicit Ending(int type, int localMode = 0) {
    auto& r = f.door.record;
    r.doorName = "Marigold!";
    r.userName = "Jane Doe";
    r.userFirstName = "Jane";
    r.bbsName = "  The Board ";
    r.connectRate = localMode ? "LOCAL" : "2400";
    r.localMode = static_cast<tamarack::Int>(localMode);
    r.localDisplay = -1;
    r.ansiCapable = -1;
    r.ansiOn = -1;
    r.dropFileType = static_cast<tamarack::Int>(type);
    // Types 4 and 8 get a file name of their own; every other type used here, 0 included, shares
    // CHAIN.TXT.
    r.dropFilePath = (f.dir / (type == 4   ? "CALLINFO.BBS"
                               : type == 8 ? "USERINFO.DAT"
                                           : "CHAIN.TXT"))
                         .string();
    r.minutesLeft = 60;
    r.callStartMinute = 11 * 60 + 48;
    r.doorStartMinute = 12 * 60;
    f.clock.Set(1994, 3, 15, 12, 0, 0);
    f.system.commandLine = "DOOR.CFG";
    if (localMode == 0) f.line.Open({});
    // Opening the line is itself recorded, so the list is emptied here; the tests compare it whole
    // and must see only what the ending does.
    f.line.calls.clear();
    tamarack::StatusBar(f.door);
  }
  int Exit(const char* farewell) {
    return f.Run([&](Door& d) { tamarack::DoorExit(d, farewell); });
  }
  FakeDoor f;
};

TEST(DoorExit, FarewellLinesOnlyForY) {
  for (const char* farewell : {"Y", "y", "N", ""}) {
    Ending e(5);
    EXPECT_EQ(e.Exit(farewell), 0);
    // An empty farewell is looked up as '-', which is not in "Yy", so it counts as one that shows
    // nothing.
    const bool shown =
        std::string("Yy").find(farewell[0] == 0 ? '-' : farewell[0]) != std::string::npos;
    const std::string& sent = e.f.line.sent;
    // The names stand in colour runs of their own, so the escape sequences are part of the match.
    // The board's name was set with blanks around it and is expected without them.
    EXPECT_EQ(
        sent.find("Thank you for using \x1b[0m\x1b[1;31;40mMarigold!\x1b[0m") != std::string::npos,
        shown)
        << farewell << ": " << sent;
    EXPECT_EQ(
        sent.find("Please wait while \x1b[0m\x1b[1;35;40mThe Board\x1b[0m\x1b[1;36;40m reloads.") !=
            std::string::npos,
        shown)
        << farewell;
    EXPECT_EQ(e.f.line.calls, (std::vector<std::string>{"Close"})) << farewell;  // caller stays on
  }
}

TEST(DoorExit, HangUpExit) {
  const struct {
    int type;
    int localMode;
    int exitCode;
  } cases[] = {{5, 0, 62}, {9, 0, 62}, {5, 1, 62}, {0, 0, 62}, {4, 0, 1}, {8, 0, 1}};
  // The exit code follows the drop file type, not the kind of call: 1 for types 4 and 8, 62 for
  // the others, and type 5 gives 62 both remote and local.
  for (const auto& c : cases) {
    Ending e(c.type, c.localMode);
    EXPECT_EQ(e.Exit("g"), c.exitCode) << c.type;
    EXPECT_EQ(e.f.door.record.hangUpRequested, 1);
    const std::string& sent = e.f.line.sent;
    if (c.localMode == 0) {
      EXPECT_NE(sent.find("Minutes Used: 12"), std::string::npos) << sent;
      EXPECT_NE(sent.find("Thanks for calling, Jane!"), std::string::npos);
      EXPECT_NE(sent.find("ATH1\r\n"), std::string::npos);
      // The order counts: DTR drops and comes back while the line is still open, and Close is
      // last.
      EXPECT_EQ(e.f.line.calls, (std::vector<std::string>{"DTR0", "DTR1", "Close"}));
      EXPECT_FALSE(e.f.line.Event().Enabled());
    } else {
      EXPECT_TRUE(e.f.line.calls.empty());  // a local caller: no DTR, no "ATH1"
      bool shown = false;
      for (int row = 1; row <= 23; ++row)
        shown |= e.f.Row(row).find("Thanks for calling, Jane!") != std::string::npos;
      EXPECT_TRUE(shown);
    }
  }
}

// The status bar last ran at noon; the drop file gets the minutes of the moment the door ends.
TEST(DoorExit, TheDropFileSaysTheMinutesLeftAndUsedAtTheEnd) {
  Ending e(4);
  // From 12:00 to 12:25: 60 - 25 leaves 35 minutes, and 11:48 to 12:25 makes 37 used. Figures kept
  // from noon would read 60 and 12.
  e.f.clock.Advance(25 * 60000);
  EXPECT_EQ(e.Exit("N"), 0);
  const std::vector<std::string> lines =
      tamarack::platform::SplitTextLines(e.f.dir.Read("CALLINFO.BBS"));
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[4], "35");  // line 5: the minutes left
  EXPECT_EQ(lines[8], "37");  // line 9: the minutes used since 11:48
}

TEST(DoorExit, NoDropFileTypeShowsTheErrorAndStillEnds) {
  Ending e(0);
  const auto start = e.f.clock.NowMs();
  EXPECT_EQ(e.Exit("N"), 0);
  EXPECT_EQ(e.f.Row(20).substr(19, 27), "Error writing System File!!");
  EXPECT_EQ(e.f.screen.At(8, 20).ch == '#' || e.f.screen.At(8, 21).ch == '#', true);
  // At 18 ticks a second, 4 seconds are 72 ticks of 1/18.2 s, about 3954 ms, hence a bound below
  // 4000.
  EXPECT_GE(e.f.clock.NowMs() - start, 3900);  // the 4-second pause
}

}  // namespace
