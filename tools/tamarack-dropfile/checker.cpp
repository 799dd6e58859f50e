// The drop-file checker. Which fields it prints: every call-record field that start-up's
// reading (the configuration file, the dispatch and the drop-file reader) assigns, whatever
// value it assigns, plus userFirstName and localMode, which start-up derives afterwards. A
// field counts as assigned when it differs from its starting value after the real read, or
// when a second read into a record filled with marker values overwrites its marker.
#include "tools/tamarack-dropfile/checker.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <span>
#include <type_traits>
#include <variant>

#include "tamarack/base/call_record_fields.h"
#include "tamarack/base/command_line.h"
#include "tamarack/base/drop_file_type.h"
#include "tamarack/base/failure.h"
#include "tamarack/base/values.h"
#include "tamarack/base/version.h"
#include "tamarack/core/door_exit.h"
#include "tamarack/core/door_start.h"
#include "tamarack/display/error_report.h"

namespace tamarack::checker {
namespace {

// Goes to err with status 2 for wrong arguments, and to out ahead of kHelp for --help.
constexpr char kUsage[] =
    "usage: tamarack-dropfile show CONFIG [DROPFILE]\n"
    "       tamarack-dropfile rewrite CONFIG [DROPFILE]\n"
    "       tamarack-dropfile --help | --version\n"
    "CONFIG is the door configuration file and DROPFILE the node's drop file, as given to the\n"
    "door on its command line (without DROPFILE, line 1 of CONFIG names it).\n";

constexpr char kHelp[] =
    "Reads the door configuration file and the drop file exactly as a Tamarack door's start-up\n"
    "does, in the door's directory and with the board's environment (PCBDRIVE, PCBDIR, PCBDAT,\n"
    "TAMARACK_LINE, TAMARACK_HANDLE).\n"
    "  show     a verdict line (the format, the caller, the minutes left, the caller's line,\n"
    "           local or remote, and what is wrong), then one field=value line per field read\n"
    "  rewrite  the same, then the drop file written back as after a call that changed\n"
    "           nothing (try it on a copy)\n"
    "Exit status: 0 read, 1 the door would fail or stop, 2 wrong usage.\n"
    "More: man tamarack-dropfile; docs/dropfile-checker.md.\n";

// Values no reader puts into a field by chance.
constexpr Int kIntMarker = -12345;
constexpr Long kLongMarker = -1234567890;
// The \x02 escape ends where it should only because u is no hex digit; a word starting with a to f
// would be drawn into it.
constexpr std::string_view kTextMarker = "\x01\x02unset\x03";

// Whatever is neither Int nor Long takes the Text branch, so a field of a further type would need
// a branch of its own.
template <typename T>
T Marker() {
  if constexpr (std::is_same_v<T, Int>) {
    return kIntMarker;
  } else if constexpr (std::is_same_v<T, Long>) {
    return kLongMarker;
  } else {
    return Text(kTextMarker);
  }
}

// Only fields listed in kCallRecordFields get a marker. Each entry holds a pointer to member in a
// variant, and std::visit passes it on with its type, so the marker's type follows the field's.
CallRecord MarkedRecord() {
  CallRecord r;
  for (const CallRecordField& f : kCallRecordFields) {
    std::visit(
        [&](auto member) {
          using T = std::remove_cvref_t<decltype(r.*member)>;
          r.*member = Marker<T>();
        },
        f.member);
  }
  return r;
}

bool Differs(const CallRecord& a, const CallRecord& b, const CallRecordField& f) {
  return std::visit([&](auto member) { return a.*member != b.*member; }, f.member);
}

// True when the probe read left the field alone. A reader that stored exactly the marker value
// would look the same, and printing the field would then rest on Differs.
bool HoldsMarker(const CallRecord& r, const CallRecordField& f) {
  return std::visit(
      [&](auto member) {
        using T = std::remove_cvref_t<decltype(r.*member)>;
        return r.*member == Marker<T>();
      },
      f.member);
}

// Text goes through Escaped, so a line end inside a value cannot break the output of one line per
// field.
std::string ValueText(const CallRecord& r, const CallRecordField& f) {
  return std::visit(
      [&](auto member) -> std::string {
        const auto& value = r.*member;
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, Text>) {
          return Escaped(value);
        } else {
          return std::to_string(value);
        }
      },
      f.member);
}

// The same reading into a record of markers, for the same argument words; nothing when it
// does not get through.
std::optional<CallRecord> ProbeRead(Door& door, std::span<const std::string> words) {
  // The probe uses the real door's io but fills a record of its own, so door.record keeps the
  // values of the real read.
  Door probe(door.io);
  TakeCommandLine(probe, words);
  // Done after TakeCommandLine, so that the markers replace whatever the record held before the
  // files are read.
  probe.record = MarkedRecord();
  try {
    if (ReadCallFiles(probe) != DropFileDispatch::kRead) return std::nullopt;
  } catch (...) {
    // Losing the probe is not an error: the real read has already succeeded, and PrintFields then
    // goes by the differences alone.
    return std::nullopt;
  }
  return probe.record;
}

void PrintFields(const CallRecord& before, const CallRecord& after,
                 const std::optional<CallRecord>& probe, std::ostream& out) {
  for (const CallRecordField& f : kCallRecordFields) {
    if (f.name == "dropFileType") continue;  // printed last
    const bool derived = f.name == "userFirstName" || f.name == "localMode";
    // A logon minute of 0 equals its starting value, so Differs is false; in the probe the same 0
    // replaces -12345, HoldsMarker is false and the field is printed. Without a probe it would be
    // left out.
    if (derived || Differs(before, after, f) || (probe && !HoldsMarker(*probe, f))) {
      out << f.name << '=' << ValueText(after, f) << '\n';
    }
  }
  out << "dropFileType=" << after.dropFileType << '\n';
}

// The screen's rows that hold text, each trimmed.
std::vector<std::string> ScreenText(const Door& door) {
  std::vector<std::string> rows;
  // Rows and columns count from 1, with the last one included.
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    std::string text;
    for (int col = 1; col <= platform::kScreenCols; ++col) {
      text += static_cast<char>(door.io.screen.At(row, col).ch);
    }
    text = Trim(text);
    if (!text.empty()) rows.push_back(text);
  }
  return rows;
}

// What the door would report for the failure being handled.
int ReportFailure(Door& door, const std::exception_ptr& failure, std::ostream& err) {
  const int errNum = CurrentErrorNumber(failure);
  int location = door.kit.location;
  std::string detail;
  try {
    // Throwing again reveals the type behind the exception_ptr. A RunTimeFailure may carry its own
    // location, which then wins over the door's; anything outside std::exception is reported with
    // number and location only.
    std::rethrow_exception(failure);
  } catch (const RunTimeFailure& e) {
    if (e.location != RunTimeFailure::kNoLocation) location = e.location;
    detail = e.detail;
  } catch (const std::exception& e) {
    detail = e.what();
  } catch (...) {
  }
  err << "tamarack-dropfile: " << ErrorMessage(errNum) << " (error " << errNum << " at location "
      << location << ")";
  if (!detail.empty()) err << ": " << Escaped(detail);
  err << '\n';
  return 1;
}

int ReportDoorEnd(const Door& door, std::ostream& err) {
  err << "tamarack-dropfile: the door would end here, during start-up, and write nothing back\n";
  const std::vector<std::string> rows = ScreenText(door);
  for (const std::string& row : rows) err << "  screen: " << Escaped(row) << '\n';
  // An empty screen gets an explanation only for the PCBoard formats; for the others the general
  // line above stands alone.
  if (rows.empty() && IsPcboardFormat(door.record.dropFileType)) {
    err << "  (PCBOARD.SYS gives no connect speed: the door ends without a message)\n";
  }
  return 1;
}

// The line `show` and `rewrite` start with: what the door would make of this call.
std::string Verdict(Door& door) {
  const CallRecord& r = door.record;
  const CallerLineChoice line = DescribeCallerLine(door);
  // Problems are collected, not cut off at the first, and printed in this order. One minute left
  // plus a line setting that is not understood gives "WRONG: ", the summary, ": under 2 minutes
  // left: the door would end at once", then "; " and the line's problem.
  std::vector<std::string> wrong;
  if (Trim(r.userName).empty()) wrong.push_back("no caller name");
  if (r.minutesLeft < 2) wrong.push_back("under 2 minutes left: the door would end at once");
  if (r.localMode != 0) {
    std::string why = "a local call: the door would send the caller nothing";
    if (r.dropFileType == static_cast<Int>(DropFileType::kDoorSys)) {
      why += " (line 1 of DOOR.SYS is COM0: or names no port)";
    }
    wrong.push_back(why);
  }
  if (!line.problem.empty()) wrong.push_back(line.problem);
  std::string text = wrong.empty() ? "ok: " : "WRONG: ";
  text += std::string(DropFileTypeName(r.dropFileType)) + ", caller \"" + Escaped(r.userName) +
          "\", " + std::to_string(r.minutesLeft) + " minutes left, line: " + line.line + ", " +
          (r.localMode != 0 ? "local" : "remote") + " call";
  for (std::size_t i = 0; i < wrong.size(); ++i) text += (i == 0 ? ": " : "; ") + wrong[i];
  return text;
}

}  // namespace

std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // Where char is signed, 0x82 would be negative and print with extra leading F digits without
    // this cast.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) {
      out += c;
    } else {
      char buf[8];
      // The result takes four characters and a null, which buf can hold. Since a backslash is not
      // escaped, the typed text \x1B and the byte 0x1B print alike: the output is for reading, not
      // for turning back into bytes.
      std::snprintf(buf, sizeof buf, "\\x%02X", u);
      out += buf;
    }
  }
  return out;
}

// Follows start-up's order: command line, fixed fields, then files. Nothing of the result reaches
// out until the read has succeeded, and show and rewrite share the whole path up to the
// write-back.
int RunChecker(Door& door, const std::vector<std::string>& args, std::ostream& out,
               std::ostream& err) {
  if (args.size() == 1 && args[0] == "--help") {
    out << kUsage << kHelp;
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    out << "tamarack-dropfile " << kKitVersion << " (Tamarack door kit " << kKitVersion << ")\n";
    return 0;
  }
  // The size is tested first, so args[0] is not touched when args is empty. --help or --version
  // followed by further words also ends here.
  if (args.size() < 2 || args.size() > 3 || (args[0] != "show" && args[0] != "rewrite")) {
    err << kUsage;
    return 2;
  }
  const bool rewrite = args[0] == "rewrite";
  // The door's command line, read as start-up reads it.
  const std::span<const std::string> words = std::span<const std::string>(args).subspan(1);
  const CommandLineParts command = TakeCommandLine(door, words);
  if (command.local) {
    err << "tamarack-dropfile: the door's command line would have the word \"LOCAL\" (here: "
        << Escaped(command.text)
        << "): the door starts a local run and reads no configuration or drop file\n";
    return 1;
  }
  if (door.kit.configPath.empty()) {
    err << "tamarack-dropfile: " << kNoConfigurationMessage << "\n";
    return 1;
  }
  // Comes before the snapshot, so these fields do not count as read from the files unless the
  // reading changes them.
  SetFieldsEveryRunSets(door);
  const CallRecord before = door.record;
  try {
    if (ReadCallFiles(door) == DropFileDispatch::kUnrecognised) {
      err << "tamarack-dropfile: drop file " << Escaped(door.record.dropFilePath)
          << " not recognised. The door says:\n";
      for (std::string_view text : kUnrecognisedDropFileMessage) err << text << "\n";
      return 1;
    }
  } catch (const DoorEnd&) {
    // DoorEnd means the door stopped by itself, with any message on its screen. It must be caught
    // ahead of the general handler, which would report it as a run-time error.
    return ReportDoorEnd(door, err);
  } catch (...) {
    return ReportFailure(door, std::current_exception(), err);
  }
  out << Verdict(door) << '\n';
  PrintFields(before, door.record, ProbeRead(door, words), out);
  // Sends the result out before the write-back is tried, so it precedes any error from that step.
  out.flush();
  if (!rewrite) return 0;

  // As the door after a run that changed nothing: ANSI forced on as the door does after
  // start-up, then the drop file written back as DoorExit writes it.
  try {
    // Comes after the printing, so ansiOn is shown as it was read and not as forced.
    ForceAnsi(door);
    switch (WriteDropFileBack(door)) {
      case DropFileWrite::kWritten:
        return 0;
      case DropFileWrite::kNone:
        err << "tamarack-dropfile: this drop-file type is not written back; nothing written\n";
        return 0;
      case DropFileWrite::kUnknownType:
        err << "tamarack-dropfile: Error writing System File!! (drop-file type "
            << door.record.dropFileType << ")\n";
        return 1;
    }
  } catch (const DoorEnd&) {
    return ReportDoorEnd(door, err);
  } catch (...) {
    return ReportFailure(door, std::current_exception(), err);
  }
  // Reached only if WriteDropFileBack returns a value outside the three cases.
  return 1;
}

}  // namespace tamarack::checker
