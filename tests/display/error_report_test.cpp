// ErrorReport and the module catch-alls: the TAMRAK.ERR line to the byte, the local screen,
// the pause, the fallback when the log cannot be written, and the location codes reported.
#include "tamarack/display/error_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "tamarack/display/colour.h"
#include "tamarack/display/output.h"
#include "tamarack/display/status_bar.h"
#include "tests/support/fake_door.h"

namespace tamarack {
namespace {

// Each number is written with a leading space or minus sign and a trailing space, between "ERROR #
// ", " in Line" and " ON ". So 53 gives "#  53  in", -7 gives "# -7  in", and location -1 sits
// right against the word as "Line-1".
TEST(ErrorLogLine, NumberFields) {
  struct LineCase {
    int errNum, location;
    const char* line;
  };
  const LineCase cases[] = {
      {53, 30, "Tamarack: ERROR #  53  in Line 30  ON 03-15-1994 AT 12:00:00\r\n"},
      {71, 4476, "Tamarack: ERROR #  71  in Line 4476  ON 03-15-1994 AT 12:00:00\r\n"},
      {0, 0, "Tamarack: ERROR #  0  in Line 0  ON 03-15-1994 AT 12:00:00\r\n"},
      {5, -1, "Tamarack: ERROR #  5  in Line-1  ON 03-15-1994 AT 12:00:00\r\n"},
      {-7, 22223, "Tamarack: ERROR # -7  in Line 22223  ON 03-15-1994 AT 12:00:00\r\n"},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(ErrorLogLine({.errNum = c.errNum,
                            .errorLocation = c.location,
                            .date = "03-15-1994",
                            .time = "12:00:00"}),
              c.line);
  }
}

// Numbers inside the table's range but without an entry (8, 71) get the same fallback text as
// those outside it (0, 77). A negative number is not looked up by its absolute value: -53 is
// undefined although 53 has a message.
TEST(ErrorMessage, TableAndUndefinedNumbers) {
  struct MessageCase {
    int errNum;
    const char* message;
  };
  const MessageCase cases[] = {
      {1, "NEXT without FOR"}, {6, "Overflow"},           {53, "File not found"},
      {62, "Input Past End"},  {70, "Permission denied"}, {75, "Path/File access error"},
      {76, "Path not found"},  {8, "Undefined error"},    {71, "Undefined error"},
      {0, "Undefined error"},  {-53, "Undefined error"},  {77, "Undefined error"},
  };
  for (const MessageCase& c : cases) EXPECT_EQ(ErrorMessage(c.errNum), c.message) << c.errNum;
}

class ErrorReportTest : public ::testing::Test {
 protected:
  // The clock is pinned so that the date and time in the logged line can be compared byte for
  // byte.
  ErrorReportTest() { f.clock.Set(1994, 3, 15, 12, 0, 0); }
  // ErrorReport ends the door, so it has to run inside Run; the value returned is the door's exit
  // status.
  int Report(int errNum, int location) {
    return f.Run([&](Door& d) { ErrorReport(d, errNum, location); });
  }
  std::string Log() const { return f.dir.Read("TAMRAK.ERR"); }
  testing::FakeDoor f;
};

TEST_F(ErrorReportTest, ShowsTheMessageLogsTheLineAndEndsWithZero) {
  // A key already waiting ends the pause at once, which keeps the logged time at 12:00:00.
  f.keyboard.Press("x");
  f.door.record.localMode = 0;
  // Row 24 is filled first, so that finding it blank afterwards proves the clearing reached below
  // the message on row 20.
  for (int col = 1; col <= 80; ++col) f.screen.Put(24, col, platform::Cell{'S', 0x70});
  EXPECT_EQ(Report(53, 30), 0);
  EXPECT_EQ(Log(), "Tamarack: ERROR #  53  in Line 30  ON 03-15-1994 AT 12:00:00\r\n");
  EXPECT_EQ(f.Row(20).substr(19, 31), "File not found  Aborting.......");
  // Attribute 0x8C is the blink bit 0x80 plus foreground 12 on background 0. The 14 characters of
  // "File not found" fill columns 20 to 33, so column 34 is the first cell in the second colour,
  // 0x0F.
  EXPECT_EQ(f.screen.At(20, 20).attr, 0x8C) << "light red on black, blinking";
  EXPECT_EQ(f.screen.At(20, 33).attr, 0x8C);
  EXPECT_EQ(f.screen.At(20, 34).attr, 0x0F) << "bright white on black";
  EXPECT_EQ(f.screen.CursorRow(), 21);
  EXPECT_EQ(f.screen.CursorCol(), 1);
  EXPECT_EQ(f.Row(24), std::string(80, ' ')) << "the whole screen was cleared";
  EXPECT_EQ(f.screen.Bells(), 1);
  EXPECT_EQ(f.line.sent, "") << "nothing goes to the caller";
  EXPECT_EQ(f.system.errors, "");
}

TEST_F(ErrorReportTest, BannerCoversRows8To15AndColumns20To67) {
  f.keyboard.Press("x");
  Report(53, 30);
  std::vector<int> strokesPerLetter(6, 0);
  // The scan stops at row 19 because row 20 holds the message, whose characters are not '#'.
  for (int row = 1; row <= 19; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const platform::Cell cell = f.screen.At(row, col);
      if (cell.ch == ' ') {
        EXPECT_EQ(cell.attr, 7) << "between the strokes the cleared screen shows";
        continue;
      }
      ASSERT_EQ(cell.ch, '#') << row << "," << col;
      // 0xCF is the blink bit, background 4 (red) and foreground 15 (bright white).
      EXPECT_EQ(cell.attr, 0xCF) << row << "," << col;
      ASSERT_GE(row, 8);
      ASSERT_LE(row, 15);
      ASSERT_GE(col, 20);
      ASSERT_LE(col, 67);
      // Six letters of 8 columns each span columns 20 to 67: column 27 gives index 0, column 28
      // gives 1 and column 67 gives 5. The column assertions above must come first, since they
      // keep this index inside the vector.
      ++strokesPerLetter[(col - 20) / 8];
    }
  }
  for (int count : strokesPerLetter) EXPECT_GT(count, 8) << "each of E R R O R ! is drawn";
}

TEST_F(ErrorReportTest, ExistingLogKeepsItsLinesAndGrowsByOne) {
  f.keyboard.Press("x");
  const std::string old = "Tamarack: ERROR #  62  in Line 20  ON 01-02-1994 AT 08:09:10\r\n";
  f.dir.Write("TAMRAK.ERR", old);
  Report(61, 9919);
  EXPECT_EQ(Log(), old + "Tamarack: ERROR #  61  in Line 9919  ON 03-15-1994 AT 12:00:00\r\n");
}

TEST_F(ErrorReportTest, UnknownNumberShowsUndefinedErrorAndIsLogged) {
  f.keyboard.Press("x");
  // 71 has no message of its own, yet the log keeps the number itself, so the failure can still be
  // identified.
  Report(71, 4476);
  EXPECT_EQ(f.Row(20).substr(19, 32), "Undefined error  Aborting.......");
  EXPECT_EQ(Log(), "Tamarack: ERROR #  71  in Line 4476  ON 03-15-1994 AT 12:00:00\r\n");
}

TEST_F(ErrorReportTest, PauseLastsTwoSecondsUnlessALocalKeyEndsIt) {
  const std::int64_t start = f.clock.NowMs();
  Report(53, 30);
  // The division gives 1977 ms, just short of two seconds. The log line below therefore says
  // 12:00:01, which also shows that its time is taken after the pause and not when the error
  // occurs.
  EXPECT_EQ(f.clock.NowMs() - start, 36 * 65536 * 1000LL / 1193180) << "36 timer ticks";
  EXPECT_EQ(Log(), "Tamarack: ERROR #  53  in Line 30  ON 03-15-1994 AT 12:00:01\r\n");

  testing::FakeDoor g;
  // The key arrives 500 ms into the pause and ends it at that moment; it is also consumed, so
  // nothing is left in the keyboard.
  g.keyboard.Press("\r", 500);
  const std::int64_t startG = g.clock.NowMs();
  g.Run([](Door& d) { ErrorReport(d, 53, 30); });
  EXPECT_EQ(g.clock.NowMs() - startG, 500);
  EXPECT_EQ(g.keyboard.Left(), 0u);
}

TEST_F(ErrorReportTest, UnwritableLogGoesToStandardErrorAndStillEndsWithZero) {
  f.keyboard.Press("x");
  // A directory under the log's name makes the open fail whatever the user's permissions are.
  std::filesystem::create_directory(f.dir / "TAMRAK.ERR");  // cannot be opened for appending
  EXPECT_EQ(Report(53, 30), 0);
  EXPECT_EQ(f.Row(20).substr(19, 31), "File not found  Aborting.......");
  EXPECT_NE(f.system.errors.find("File not found  Aborting.......\n"), std::string::npos);
  // On standard error the line ends in a bare "\n", unlike the "\r\n" of the log file.
  EXPECT_NE(f.system.errors.find("Tamarack: ERROR #  53  in Line 30  ON 03-15-1994 AT 12:00:00\n"),
            std::string::npos)
      << f.system.errors;
  EXPECT_NE(f.system.errors.find("TAMRAK.ERR cannot be written"), std::string::npos);
}

TEST_F(ErrorReportTest, AFailureWhileReportingEndsTheDoorWithoutASecondReport) {
  // Setting the flag beforehand stands for an error raised while a report is already in progress:
  // the door must still end with 0, but with no log line and no bell.
  f.door.kit.reportingError = true;
  EXPECT_EQ(Report(53, 30), 0);
  EXPECT_FALSE(std::filesystem::exists(f.dir / "TAMRAK.ERR"));
  EXPECT_EQ(f.screen.Bells(), 0);
}

// A caller's line that fails on its n-th transmission.
class FailingLine final : public platform::SerialLine {
 public:
  FailingLine(int failAt, std::function<void()> fail) : failAt_(failAt), fail_(std::move(fail)) {}
  void Open(const platform::LineSettings&) override {}
  void Close() override {}
  bool IsOpen() const override { return true; }
  int ReadChar() override { return 0; }
  bool CarrierLost() override { return false; }
  void Transmit(std::string_view) override {
    // The count starts at 1 and only the exact n-th call fails; transmissions before and after it
    // are accepted and discarded. The choice of n decides which routine is sending when the
    // failure comes.
    if (++count_ == failAt_) fail_();
  }
  void SetDtr(int) override {}
  bool InputReady() override { return false; }

 private:
  int failAt_;
  int count_ = 0;
  std::function<void()> fail_;
};

struct CatchAllCase {
  const char* name;
  std::function<void(Door&)> routine;
  int failAt;  // which transmission fails
  // Begins at the '#' and ends with the space after the location, so a longer number with the same
  // first digits cannot match.
  std::string logged;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// failure messages instead of the raw bytes of the struct.
void PrintTo(const CatchAllCase& c, std::ostream* os) {
  *os << c.name;
}

// The innermost routine sending at the time gives the location. ClrEol's first transmission comes
// from the PrintAt it calls, so 4476 is logged; its second is its own, so 9119 is. Likewise
// PrintAt with a new line requested fails at its second transmission inside NewLines, with 9913.
const std::vector<CatchAllCase> kCatchAllCases = {
    {"PrintAt", [](Door& d) { PrintAt(d, "hi", 7, 0, 0, 0, 1, 1, 0, 0, 0); }, 1,
     "#  57  in Line 4476 "},
    {"NewLinesInsidePrintAt", [](Door& d) { PrintAt(d, "hi", 7, 0, 0, 0, 1, 1, 1, 0, 0); }, 2,
     "#  57  in Line 9913 "},
    {"NewLines", [](Door& d) { NewLines(d, 2); }, 2, "#  57  in Line 9913 "},
    {"ClearScreen", [](Door& d) { ClearScreen(d, 0); }, 1, "#  57  in Line 9902 "},
    {"PrintAtInsideClrEol", [](Door& d) { ClrEol(d, 5, 1, 0); }, 1, "#  57  in Line 4476 "},
    {"ClrEolOwnSend", [](Door& d) { ClrEol(d, 5, 1, 0); }, 2, "#  57  in Line 9119 "},
};

class CatchAll : public ::testing::TestWithParam<CatchAllCase> {};

TEST_P(CatchAll, ReportsTheFailingRoutinesLocation) {
  const CatchAllCase& c = GetParam();
  testing::FakeDoor f;
  f.keyboard.Press("x");
  // The failure carries no location of its own, so the report has to take it from the scope in
  // force where it was thrown.
  FailingLine line(c.failAt, [] { throw RunTimeFailure(err::kDeviceIoError, "line"); });
  // A second door shares the fakes of f except for the line, so the log and the screen can still
  // be read through f.
  Door door(Services{f.clock, f.screen, f.console, f.view, f.keyboard, line, f.system});
  door.record.ansiCapable = -1;
  door.record.ansiOn = -1;
  // The caller's own code is in force around the kit routine.
  LocationScope outer(door.kit.location, 9907);
  EXPECT_EQ(RunDoor(door, c.routine), 0);
  const std::string log = f.dir.Read("TAMRAK.ERR");
  // "Tamarack: ERROR " is 16 characters long, so the comparison starts at the '#'. Finding 9907
  // here would mean that the routine had not set its own location over the caller's.
  EXPECT_EQ(log.substr(16, c.logged.size()), c.logged) << log;
  EXPECT_EQ(f.Row(20).substr(19, 16), "Device I/O Error");
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Routines, CatchAll, ::testing::ValuesIn(kCatchAllCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(CatchAllNumbers, SystemErrorsAndOwnLocations) {
  struct NumberCase {
    std::function<void()> fail;
    const char* logged;
  };
  // ENOSPC is translated to error 61 and takes PrintAt's location, while a failure thrown with its
  // own location, 30, keeps it even though PrintAt was running.
  const NumberCase cases[] = {
      {[] { throw std::system_error(ENOSPC, std::generic_category(), "write"); },
       "#  61  in Line 4476 "},
      {[] { throw RunTimeFailure(err::kFileNotFound, "drop file", 30); }, "#  53  in Line 30 "},
  };
  for (const NumberCase& c : cases) {
    testing::FakeDoor f;
    f.keyboard.Press("x");
    FailingLine line(1, c.fail);
    Door door(Services{f.clock, f.screen, f.console, f.view, f.keyboard, line, f.system});
    EXPECT_EQ(RunDoor(door, [](Door& d) { PrintAt(d, "x", 7, 0, 0, 0, 1, 1, 0, 0, 0); }), 0);
    EXPECT_EQ(f.dir.Read("TAMRAK.ERR").substr(16, std::string(c.logged).size()), c.logged);
  }
}

}  // namespace
}  // namespace tamarack
