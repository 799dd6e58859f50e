// The sysop's status bar and help line, drawn straight into the local screen model.
#include "tamarack/display/status_bar.h"

#include <array>
#include <string>
#include <string_view>

#include "tamarack/base/drop_file_type.h"
#include "tamarack/base/failure.h"
#include "tamarack/base/timekeeping.h"
#include "tamarack/base/values.h"
#include "tamarack/display/error_report.h"

namespace tamarack {
namespace {

constexpr int kBarRow = 24;  // rows 24 and 25 belong to the bar

// The sysop's keys for PCBoard drop files (types 1 and 2) and for all others; the arrows are
// the PC characters 24 to 27.
constexpr std::string_view kPcboardKeys =
    "ALT-N = NEXT   ALT-X = DOS    \x18 = Time+   \x19 = Time-   \x1A = Level+   \x1B = Level-";
constexpr std::string_view kOtherKeys =
    " \x18 = Add Time     \x19 = Subtract Time     \x1A = Add Level     \x1B = Subtract Level ";
constexpr std::string_view kToggleKeys =
    "  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat";
constexpr int kPrinterColumn = 12, kPageColumn = 24, kAlarmColumn = 47;

// Rows 24 and 25 as they are built: text goes in at a column in a colour and is cut at column
// 80 (the bar never wraps or scrolls the screen); the column counts on past 80.
class BarRows {
 public:
  BarRows() { cells_.fill(platform::Cell{' ', platform::PackAttribute(0, 7)}); }
  void Locate(int row, int col) {
    row_ = row;
    col_ = col;
  }
  void Colour(int fg, int bg) { attr_ = platform::PackAttribute(fg, bg); }
  void Text(std::string_view text) {
    for (char c : text) {
      if (col_ >= 1 && col_ <= platform::kScreenCols) {
        cells_[Index(row_, col_)] = platform::Cell{static_cast<std::uint8_t>(c), attr_};
      }
      ++col_;
    }
  }
  int Col() const { return col_; }
  void DrawOn(platform::TextScreen& screen) const {
    for (int row = kBarRow; row <= platform::kScreenRows; ++row) {
      for (int col = 1; col <= platform::kScreenCols; ++col) {
        screen.Put(row, col, cells_[Index(row, col)]);
      }
    }
  }

 private:
  static std::size_t Index(int row, int col) {
    return static_cast<std::size_t>((row - kBarRow) * platform::kScreenCols + (col - 1));
  }
  std::array<platform::Cell, 2 * platform::kScreenCols> cells_{};
  int row_ = kBarRow, col_ = 1;
  std::uint8_t attr_ = platform::PackAttribute(0, 7);
};

// The node number, two cells wide for nodes up to 99, yellow on red.
void NodeField(BarRows& bar, Int node) {
  bar.Locate(kBarRow, 1);
  bar.Colour(14, 4);
  bar.Text(Decimal(node) + (node < 10 ? " " : ""));
  bar.Colour(0, 7);
}

std::string RightAligned(long value, std::size_t width) {
  std::string digits = Decimal(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

// A minutes figure: four positions from column 70 above 999, else three from column 71.
void MinutesField(BarRows& bar, int row, Int minutes) {
  if (minutes > 999) {
    bar.Locate(row, 70);
    bar.Text(RightAligned(minutes, 4));
  } else {
    bar.Locate(row, 71);
    bar.Text(RightAligned(minutes, 3));
  }
}

// The times-on count: "##,###" above 9999, "#,###" above 999, its digits above 9, else the
// number with a leading blank (or minus sign) and a trailing blank.
std::string TimesOnField(Int timesOn) {
  std::string digits = Decimal(timesOn);
  if (timesOn > 999) return digits.insert(digits.size() - 3, 1, ',');
  if (timesOn > 9) return digits;
  if (timesOn >= 0) digits.insert(0, 1, ' ');
  return digits + ' ';
}

BarRows StatusRows(const CallRecord& r, Long securityAtStart, std::string_view timeOfDay) {
  BarRows bar;
  NodeField(bar, r.nodeNumber);
  bar.Text("(");
  bar.Text(r.connectRate);
  if (r.localMode == 0 && r.errorCorrecting != 0) bar.Text("E");
  bar.Text(") ");
  bar.Text(r.userName);
  // The product name centred on the row, or two cells after a name that reaches past that.
  const long length = static_cast<long>(r.doorName.size() + r.doorVersion.size());
  const long diff = 79 - length;
  long col = diff / 2;
  if (diff < 0 && diff % 2 != 0) --col;  // the whole part, rounded down
  if (bar.Col() > col) col = bar.Col() + 2;
  bar.Locate(kBarRow, static_cast<int>(col));
  bar.Text(r.doorName);
  bar.Text(r.doorVersion);
  MinutesField(bar, kBarRow, r.minutesUsed);
  if (IsPcboardFormat(r.dropFileType)) {
    bar.Locate(kBarRow, 74);
    bar.Colour(16, 7);
    bar.Text(r.sysopFlag);
    bar.Colour(0, 7);
  }
  bar.Locate(kBarRow, 75);
  bar.Text(r.callStartTime);

  const int row = kBarRow + 1;
  bar.Locate(row, 1);
  bar.Text(r.ansiCapable == -1 ? "G" : "A");
  bar.Locate(row, 3);
  bar.Text("(" + r.lastCallDate + ")  ");
  bar.Locate(row, 15);
  bar.Text("Sec(" + Decimal(securityAtStart) + ")=" + Decimal(r.securityLevel));
  bar.Locate(row, 27);
  bar.Text("Times On=" + TimesOnField(r.timesOn));
  bar.Text("  Up:Dn=" + Decimal(r.uploads) + ":" + Decimal(r.downloads));
  bar.Locate(row, 60);
  bar.Text("HOME=Help");
  MinutesField(bar, row, r.minutesLeftNow);
  bar.Locate(row, 75);
  bar.Text(timeOfDay.substr(0, 5));
  return bar;
}

BarRows HelpRows(const CallRecord& r) {
  BarRows bar;
  NodeField(bar, r.nodeNumber);
  bar.Text(IsPcboardFormat(r.dropFileType) ? kPcboardKeys : kOtherKeys);
  bar.Locate(kBarRow + 1, 1);
  bar.Text(kToggleKeys);
  const auto flag = [&](int col, Int on) {
    bar.Locate(kBarRow + 1, col);
    bar.Text(on == -1 ? "Y" : "N");
  };
  flag(kPrinterColumn, r.printerOn);
  flag(kPageColumn, r.pageBell);
  flag(kAlarmColumn, r.callerAlarm);
  return bar;
}

// Draws the two rows with the scrolling area widened to the whole screen and the cursor
// hidden, then gives the output area and the cursor back.
void DrawBar(Door& door, const BarRows& bar) {
  platform::TextScreen& screen = door.io.screen;
  screen.SetScrollArea(1, platform::kScreenRows);
  screen.ShowCursor(false);
  screen.SetCursor(kBarRow, 1);
  screen.SetColour(0, 7);
  bar.DrawOn(screen);
  screen.SetScrollArea(1, 23);
  screen.SetColour(15, 0);
  screen.SetCursor(door.record.cursorRow, door.record.cursorCol);
  screen.ShowCursor(true);
}

}  // namespace

void StatusBar(Door& door) {
  KitRoutine(door, Module::kDisplay, loc::kStatusBarTime, [&](LocationScope& scope) {
    CallRecord& r = door.record;
    UpdateTimeAccounting(door);
    if (r.localDisplay != -1) return;
    scope.Pass(loc::kStatusBarDraw);
    r.helpLineShown = 0;
    DrawBar(door, StatusRows(r, door.kit.securityLevelAtStart, TimeText(door)));
  });
}

void HelpBar(Door& door) {
  KitRoutine(door, Module::kDisplay, loc::kHelpBar, [&](LocationScope&) {
    CallRecord& r = door.record;
    if (r.helpLineShown == 0) {
      r.helpLineShown = 1;
      if (r.localDisplay != -1) return;
      DrawBar(door, HelpRows(r));
    } else if (r.helpLineShown == 1) {
      r.helpLineShown = 0;
      if (r.localDisplay == -1) StatusBar(door);
    }
  });
}

}  // namespace tamarack
