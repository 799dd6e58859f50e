// Run-time error reporting and the error log.
#include "kit/display/error_report.h"

#include <map>

#include "kit/core/kit_files.h"
#include "kit/core/timekeeping.h"
#include "kit/core/values.h"

namespace tamarack {
namespace {

const std::map<int, const char*>& MessageTable() {
  static const std::map<int, const char*> table = {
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
  };
  return table;
}

// A number field: a blank or a minus sign, the digits, one blank.
std::string NumberField(long value) {
  std::string digits = Decimal(value < 0 ? -static_cast<long long>(value) : value);
  return (value < 0 ? "-" : " ") + digits + " ";
}

}  // namespace

std::string ErrorMessage(int errNum) {
  const auto it = MessageTable().find(errNum);
  return it == MessageTable().end() ? "Undefined error" : it->second;
}

std::string ErrorLogLine(int errNum, int errorLocation, const std::string& date,
                         const std::string& time) {
  return "Tamarack: ERROR # " + NumberField(errNum) + " in Line" + NumberField(errorLocation) +
         " ON " + date + " AT " + time + "\r\n";
}

void ErrorReport(Door& door, int errNum, int errorLocation) {
  if (door.kit.reportingError) throw DoorEnd{0};  // never a second report
  door.kit.reportingError = true;
  const std::string message = ErrorMessage(errNum);
  platform::TextScreen& screen = door.io.screen;
  screen.SetScrollArea(1, 25);
  screen.SetColour(7, 0);
  screen.ClearArea();
  screen.Bell();
  screen.SetCursor(20, 20);
  screen.SetColour(28, 0);
  screen.Print(message);
  screen.SetColour(15, 0);
  screen.Print("  Aborting.......");
  screen.NewLine();
  WaitSecondsOrKey(door, 2);
  const std::string line = ErrorLogLine(errNum, errorLocation, DateText(door), TimeText(door));
  try {
    AppendFileOrFail(door.PathFor("TAMRAK.ERR"), line);
  } catch (const std::exception& e) {
    door.io.system.ErrorOutput("Tamarack: cannot write TAMRAK.ERR (" + std::string(e.what()) +
                               ")\n");
  }
  door.io.system.ErrorOutput(message + "  Aborting.......\n");
  throw DoorEnd{0};
}

void ReportCurrentFailure(Door& door, const std::exception_ptr& failure, bool clearFirst) {
  int location = door.kit.location;
  try {
    std::rethrow_exception(failure);
  } catch (const RunTimeFailure& f) {
    if (f.location != RunTimeFailure::kNoLocation) location = f.location;
  } catch (...) {
  }
  if (clearFirst) door.io.screen.ClearArea();
  ErrorReport(door, CurrentErrorNumber(failure), location);
}

}  // namespace tamarack
