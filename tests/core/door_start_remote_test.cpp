// Start-up with a configuration file: the drop file read, the line opened, and the endings of
// a configuration that does not work.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tamarack/base/run_door.h"
#include "tamarack/core/door_start.h"
#include "tests/support/fake_door.h"

namespace {

using tamarack::Door;
using tamarack::testing::FakeDoor;
using tamarack::testing::SourceDir;

std::string Fixture(const char* name) {
  return tamarack::platform::ReadFileBytes(SourceDir() / "tests/dropfiles/fixtures/text" / name);
}

struct Start {
  explicit Start(const std::string& config, const std::string& options = "") {
    f.clock.Set(1994, 3, 15, 12, 0, 0);
    f.dir.Write("DOOR.CFG", config);
    f.system.commandLine = "door.cfg" + options;
    f.system.workDir = f.dir.Path();
  }
  // Runs start-up; true when it returned (the door went on).
  bool Run() {
    bool returned = false;
    exitCode = f.Run([&](Door& d) {
      tamarack::DoorStart(d);
      returned = true;
      callsAtReturn = f.line.calls;
      eventEnabled = f.line.Event().Enabled();
    });
    return returned;
  }
  bool ScreenHas(const std::string& text) const {
    for (int row = 1; row <= 25; ++row) {
      if (f.Row(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
  FakeDoor f;
  int exitCode = -1;
  std::vector<std::string> callsAtReturn;
  bool eventEnabled = false;
};

TEST(DoorStartRemote, ReadsTheDropFileAndOpensTheLine) {
  Start s((std::string("door.sys\r\nThe Board\r\n Pat \r\n Sysop \r\n")), " /3");
  s.f.dir.Write("DOOR.SYS", Fixture("DOOR.SYS"));
  ASSERT_TRUE(s.Run());
  const auto& r = s.f.door.record;
  EXPECT_EQ(r.dropFileType, 3);
  EXPECT_EQ(r.userName, "Joe Caller");
  EXPECT_EQ(r.userFirstName, "Joe");  // from the full name
  EXPECT_EQ(r.configSysopName, "Pat Sysop");
  EXPECT_EQ(r.localMode, 0);
  EXPECT_EQ(s.callsAtReturn, (std::vector<std::string>{"Open"}));
  EXPECT_EQ(s.f.line.Settings().port, 2);
  EXPECT_EQ(s.f.line.Settings().irq, 3);
  EXPECT_EQ(s.f.line.Settings().dataBits, 8);
  EXPECT_EQ(s.f.line.Settings().parity, 0);
  EXPECT_EQ(s.f.line.Settings().speed, 0);
  EXPECT_EQ(s.f.line.Settings().flowControl, 2);
  EXPECT_TRUE(s.eventEnabled);
  EXPECT_TRUE(s.f.line.sent.empty());      // the start-up clear went out before the line was open
  EXPECT_EQ(r.minutesLeftNow, 45);         // the time accounting ran with the clear
  EXPECT_TRUE(s.ScreenHas("Joe Caller"));  // the status bar
}

TEST(DoorStartRemote, ADropFileThatSaysLocalOpensNoLine) {
  Start s("DOOR.SYS\r\nThe Board\r\nPat\r\nSysop\r\n");
  std::string doorSys = Fixture("DOOR.SYS");
  doorSys.replace(0, 5, "COM0:");
  s.f.dir.Write("DOOR.SYS", doorSys);
  ASSERT_TRUE(s.Run());
  EXPECT_EQ(s.f.door.record.localMode, 1);
  EXPECT_TRUE(s.callsAtReturn.empty());
}

// DOOR.SYS line 1 "COMn" names port n with or without its colon; only port 0 is a local run,
// which opens no line and tells the system so (from then on a hang-up signal ends the door).
TEST(DoorStartRemote, DoorSysLineOneNamesThePortAndOnlyPortZeroIsLocal) {
  const struct {
    const char* line1;
    const char* options;
    int port;  // 0: a local run
  } cases[] = {
      {"COM1", "", 1}, {"COM1:", "", 1}, {"COM3", "", 3},        {"COM0:", "", 0},
      {"COM0", "", 0}, {"LOCAL", "", 0}, {"COM2:", " LOCAL", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line1) + c.options);
    Start s("DOOR.SYS\r\nThe Board\r\nPat\r\nSysop\r\n", c.options);
    std::string doorSys = Fixture("DOOR.SYS");
    doorSys.replace(0, 5, c.line1);
    s.f.dir.Write("DOOR.SYS", doorSys);
    ASSERT_TRUE(s.Run());
    EXPECT_EQ(s.f.door.record.localMode, c.port == 0 ? 1 : 0);
    EXPECT_EQ(s.f.system.localRunNoted, c.port == 0);
    if (c.port == 0) {
      EXPECT_TRUE(s.callsAtReturn.empty());
    } else {
      EXPECT_EQ(s.callsAtReturn, (std::vector<std::string>{"Open"}));
      EXPECT_EQ(s.f.line.Settings().port, c.port);
    }
  }
}

TEST(DoorStartRemote, AnUnrecognisedDropFileNameEndsTheDoor) {
  Start s("C:\\BBS\\CALLER.DAT\r\nThe Board\r\nPat\r\nSysop\r\n");
  const auto start = s.f.clock.NowMs();
  EXPECT_FALSE(s.Run());
  EXPECT_EQ(s.exitCode, 0);
  EXPECT_TRUE(
      s.ScreenHas("Configuration error!  You must specify the path to one of the following:"));
  EXPECT_TRUE(s.ScreenHas("USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,"));
  EXPECT_TRUE(s.ScreenHas("DORINFOx.DEF, SFDOORS.DAT, CHAIN.TXT, GTUSER.BBS, or TRIBBS.SYS."));
  EXPECT_GE(s.f.clock.NowMs() - start, 2900);
  EXPECT_TRUE(s.f.line.calls.empty());
  EXPECT_FALSE(std::filesystem::exists(s.f.dir / "TAMRAK.ERR"));
  // One line for a sysop without a local screen, naming the file.
  EXPECT_EQ(
      s.f.system.notices.rfind("Tamarack: drop file \"C:\\BBS\\CALLER.DAT\" not recognised", 0), 0u)
      << s.f.system.notices;
  EXPECT_EQ(std::count(s.f.system.notices.begin(), s.f.system.notices.end(), '\n'), 1);
  // The same line in the door log, and every name the door accepts in it.
  const std::string log = s.f.dir.Read("TAMRAK.LOG");
  EXPECT_NE(log.find("drop file \"C:\\BBS\\CALLER.DAT\" not recognised"), std::string::npos) << log;
  for (const char* name : {"DOOR32.SYS", "PCBOARD.SYS", "DORINFOx.DEF", "TRIBBS.SYS"}) {
    EXPECT_NE(log.find(name), std::string::npos) << name;
  }
  EXPECT_EQ(s.f.system.systemLog.find("Tamarack node ?: drop file"), 0u) << s.f.system.systemLog;
}

TEST(DoorStartRemote, ConfigurationFailuresAreReportedAtLocationTen) {
  const struct {
    bool write;
    const char* config;
    const char* logged;
    const char* shown;
  } cases[] = {
      {false, "", "Tamarack: ERROR #  53  in Line 10  ON 03-15-1994 AT 12:00:0", "File not found"},
      {true, "DOOR.SYS\r\nThe Board\r\nPat\r\n", "Tamarack: ERROR #  62  in Line 10  ON ",
       "Input Past End"},
  };
  for (const auto& c : cases) {
    Start s(c.config);
    if (!c.write) std::filesystem::remove(s.f.dir / "DOOR.CFG");
    EXPECT_FALSE(s.Run());
    EXPECT_EQ(s.exitCode, 0);
    EXPECT_EQ(s.f.dir.Read("TAMRAK.ERR").rfind(c.logged, 0), 0u) << s.f.dir.Read("TAMRAK.ERR");
    EXPECT_EQ(s.f.Row(20).substr(19, std::string(c.shown).size()), c.shown);
    EXPECT_TRUE(s.f.line.calls.empty());
    // The same failure in one line for a sysop without a local screen, with what failed.
    const std::string notice = std::string("Tamarack: ") + c.shown + " (error ";
    EXPECT_EQ(s.f.system.notices.rfind(notice, 0), 0u) << s.f.system.notices;
    EXPECT_NE(s.f.system.notices.find("at location 10)"), std::string::npos);
  }
}

TEST(DoorStartRemote, AMissingDropFileIsReportedAtTheReadersLocus) {
  Start s("node1\\door.sys\r\nThe Board\r\nPat\r\nSysop\r\n");
  EXPECT_FALSE(s.Run());
  EXPECT_EQ(s.exitCode, 0);
  EXPECT_EQ(s.f.dir.Read("TAMRAK.ERR").rfind("Tamarack: ERROR #  53  in Line 30  ON ", 0), 0u);
  EXPECT_TRUE(s.f.line.calls.empty());
}

// What the sysop's terminal is given at each pause: the time, row 19 and its colour at column 20.
struct PauseView : tamarack::platform::ScreenView {
  explicit PauseView(tamarack::platform::Clock& c) : clock(c) {}
  void Refresh(const tamarack::platform::TextScreen& screen) override {
    std::string row;
    for (int col = 1; col <= 80; ++col) row += static_cast<char>(screen.At(19, col).ch);
    shown.push_back({clock.NowMs(), row, screen.At(19, 20).attr, screen.Bells()});
  }
  struct Shown {
    std::int64_t at;
    std::string row19;
    std::uint8_t attr;
    int bells;
  };
  tamarack::platform::Clock& clock;
  std::vector<Shown> shown;
};

// Start-up shows a missing drop file on the local screen for 3 seconds (a key ends them), then
// the failure is reported.
TEST(DoorStartRemote, AMissingDropFileIsShownForThreeSecondsBeforeTheReport) {
  const std::int64_t threeSeconds = 3LL * 18 * 65536 * 1000 / 1193180;
  for (const std::int64_t keyAfter : {std::int64_t{0}, std::int64_t{500}}) {
    SCOPED_TRACE(keyAfter);
    Start s("node1\\door.sys\r\nThe Board\r\nPat\r\nSysop\r\n");
    PauseView view(s.f.clock);
    Door door(tamarack::Services{s.f.clock, s.f.screen, s.f.console, view, s.f.keyboard, s.f.line,
                                 s.f.system});
    if (keyAfter > 0) s.f.keyboard.Press("x", keyAfter);
    const std::int64_t start = s.f.clock.NowMs();
    EXPECT_EQ(tamarack::RunDoor(door, [](Door& d) { tamarack::DoorStart(d); }), 0);
    ASSERT_GE(view.shown.size(), 2u);
    EXPECT_EQ(view.shown[0].at, start);
    EXPECT_EQ(view.shown[0].row19.substr(19, 27), "Error reading System File!!");
    EXPECT_EQ(view.shown[0].attr, tamarack::platform::PackAttribute(12, 0));
    EXPECT_EQ(view.shown[0].bells, 1);
    // The report's own pause follows the message's.
    EXPECT_EQ(view.shown[1].at - start, keyAfter > 0 ? keyAfter : threeSeconds);
    EXPECT_EQ(view.shown[1].bells, 2);
    EXPECT_EQ(s.f.dir.Read("TAMRAK.ERR").rfind("Tamarack: ERROR #  53  in Line 30  ON ", 0), 0u);
  }
}

// A drop file without a caller ends start-up as a missing one does: reported at the reader's
// location, nothing opened, nothing written back.
TEST(DoorStartRemote, ADropFileWithoutACallerIsReportedAtTheReadersLocus) {
  for (const char* doorSys : {"", "COM1\r\n19200\r\n"}) {
    SCOPED_TRACE(doorSys);
    Start s("node1\\DOOR.SYS\r\nThe Board\r\nPat\r\nSysop\r\n");
    std::filesystem::create_directory(s.f.dir / "node1");
    s.f.dir.Write("node1/door.sys", doorSys);
    EXPECT_FALSE(s.Run());
    EXPECT_EQ(s.exitCode, 0);
    EXPECT_EQ(s.f.dir.Read("TAMRAK.ERR").rfind("Tamarack: ERROR #  62  in Line 30  ON ", 0), 0u);
    EXPECT_TRUE(s.ScreenHas("Input Past End"));
    EXPECT_TRUE(s.f.line.calls.empty());
    EXPECT_FALSE(s.f.system.localRunNoted);
    EXPECT_EQ(s.f.dir.Read("node1/door.sys"), doorSys);
    const std::string why =
        *doorSys == '\0' ? "the file is empty" : "the file ends at line 2, before line 10";
    EXPECT_NE(s.f.system.notices.find("DOOR.SYS gives no caller name: " + why + " (" +
                                      (s.f.dir / "node1/door.sys").string() + ")"),
              std::string::npos)
        << s.f.system.notices;
  }
}

// The DOOR32.SYS handle is offered to the line just before it opens, when it can be a
// descriptor: not -1, not a COM port number of a serial call.
TEST(DoorStartRemote, TheDoor32HandleIsOfferedToTheLineBeforeItOpens) {
  const struct {
    const char* commType;
    const char* handle;
    std::vector<std::string> calls;
  } cases[] = {
      {"2", "7", {"AdoptHandle 7", "Open"}},
      {"0", "12", {"AdoptHandle 12", "Open"}},  // WWIV writes 0 for callers on line
      {"0", "0", {"AdoptHandle 0", "Open"}},    // the line decides what 0 is
      {"2", "-1", {"Open"}},                    // Synchronet and ENiGMA: no handle
      {"1", "2", {"Open"}},                     // serial: COM2
      {"1", "5", {"AdoptHandle 5", "Open"}},
  };
  const std::string fixture = Fixture("DOOR32.SYS");
  const std::string rest = fixture.substr(fixture.find("38400"));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.commType) + " / " + c.handle);
    Start s("DOOR32.SYS\r\nThe Board\r\nPat\r\nSysop\r\n");
    s.f.dir.Write("DOOR32.SYS", std::string(c.commType) + "\r\n" + c.handle + "\r\n" + rest);
    ASSERT_TRUE(s.Run());
    EXPECT_EQ(s.f.door.record.dropFileType, 11);
    EXPECT_EQ(s.callsAtReturn, c.calls);
    EXPECT_TRUE(s.eventEnabled);
  }
  // A local run opens no line, so no handle is offered.
  Start local("DOOR32.SYS\r\nThe Board\r\nPat\r\nSysop\r\n", " LOCAL");
  local.f.dir.Write("DOOR32.SYS", fixture);
  ASSERT_TRUE(local.Run());
  EXPECT_TRUE(local.callsAtReturn.empty());
}

}  // namespace
