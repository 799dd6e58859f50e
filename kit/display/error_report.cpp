// Run-time error reporting and the error log.
#include "tamarack/display/error_report.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "tamarack/base/door_log.h"
#include "tamarack/base/kit_files.h"
#include "tamarack/base/timekeeping.h"
#include "tamarack/base/values.h"
#include "tamarack/display/screen_primitives.h"

namespace tamarack {
namespace {

constexpr char kErrorLogName[] = "TAMRAK.ERR";
constexpr std::string_view kAborting = "  Aborting.......";

// Error numbers and their messages, in ascending order.
constexpr std::array<std::pair<int, std::string_view>, 31> kMessages = {{
    {1, "NEXT without FOR"},    {2, "Syntax Error"},           {3, "RETURN without GOSUB"},
    {4, "Out of DATA"},         {5, "Illegal Function Call"},  {6, "Overflow"},
    {7, "Out of Memory"},       {9, "Subscript out of range"}, {10, "Duplicate Definition"},
    {11, "Division by Zero"},   {13, "Type Mismatch"},         {14, "Out of String Space"},
    {24, "Device Timeout"},     {26, "FOR without NEXT"},      {29, "WHILE without WEND"},
    {30, "WEND without WHILE"}, {50, "FIELD overflow"},        {52, "Bad File Number"},
    {53, "File not found"},     {54, "Bad File Mode"},         {55, "File already OPEN"},
    {57, "Device I/O Error"},   {58, "File Already Exists"},   {61, "Disk Full"},
    {62, "Input Past End"},     {63, "Bad record number"},     {64, "Bad file name"},
    {68, "Device unavailable"}, {70, "Permission denied"},     {75, "Path/File access error"},
    {76, "Path not found"},
}};

// A number field: a blank or a minus sign, the digits, one blank.
std::string NumberField(long value) {
  std::string digits = Decimal(value < 0 ? -static_cast<long long>(value) : value);
  return (value < 0 ? "-" : " ") + digits + " ";
}

}  // namespace

void ErrorBanner(Door& door) {
  BigText(door, "ERROR!", {.row = 8, .col = 20, .attr = MakeAttribute(31, 4), .fill = "#"});
}

std::string ErrorMessage(int errNum) {
  const auto it = std::lower_bound(kMessages.begin(), kMessages.end(), errNum,
                                   [](const auto& entry, int n) { return entry.first < n; });
  if (it == kMessages.end() || it->first != errNum) return "Undefined error";
  return std::string(it->second);
}

std::string ErrorLogLine(const ErrorLogEntry& entry) {
  return "Tamarack: ERROR # " + NumberField(entry.errNum) + " in Line" +
         NumberField(entry.errorLocation) + " ON " + entry.date + " AT " + entry.time + "\r\n";
}

void ErrorReport(Door& door, int errNum, int errorLocation, std::string_view detail) {
  if (door.kit.reportingError) throw DoorEnd{0};  // never a second report
  door.kit.reportingError = true;
  const std::string message = ErrorMessage(errNum);
  TellSysop(door, message + " (error " + Decimal(errNum) + " at location " +
                      Decimal(errorLocation) + ")" +
                      (detail.empty() ? "" : ": " + std::string(detail)) + "; logged in " +
                      kErrorLogName);
  // On the local screen only: nothing goes to the caller.
  try {
    platform::TextScreen& screen = door.io.screen;
    screen.SetScrollArea(1, platform::kScreenRows);
    screen.SetColour(7, 0);
    screen.ClearArea();
    screen.SetScrollArea(1, 23);
    screen.Bell();
    ErrorBanner(door);
    screen.SetCursor(20, 20);
    screen.SetColour(28, 0);
    screen.Print(message);
    screen.SetColour(15, 0);
    screen.Print(kAborting);
    screen.NewLine();
    WaitSecondsOrKey(door, 2);
  } catch (...) {
    // The log line still gets written and the door still ends as it should.
  }
  const std::string line = ErrorLogLine({.errNum = errNum,
                                         .errorLocation = errorLocation,
                                         .date = DateText(door),
                                         .time = TimeText(door)});
  // When the log cannot be written, the message stays on the local screen and the same text,
  // with the entry that could not be logged, goes to the standard error stream.
  const auto logFailed = [&](const std::string& reason) {
    door.io.system.ErrorOutput(
        message + std::string(kAborting) + "\n" + line.substr(0, line.size() - 2) + "\n" +
        "Tamarack: " + kErrorLogName + " cannot be written: " + reason + "\n");
  };
  try {
    AppendFileOrFail(door.PathFor(kErrorLogName), line);
  } catch (const std::exception& e) {
    logFailed(e.what());
  } catch (...) {
    logFailed("unknown failure");
  }
  throw DoorEnd{0};
}

void ReportCurrentFailure(Door& door, const std::exception_ptr& failure, Module module) {
  int location = door.kit.location;
  std::string detail;
  try {
    std::rethrow_exception(failure);
  } catch (const RunTimeFailure& f) {
    if (f.location != RunTimeFailure::kNoLocation) location = f.location;
    detail = f.detail;
  } catch (const std::exception& e) {
    detail = e.what();
  } catch (...) {
  }
  if (module == Module::kCore) door.io.screen.ClearArea();
  ErrorReport(door, CurrentErrorNumber(failure), location, detail);
}

}  // namespace tamarack
