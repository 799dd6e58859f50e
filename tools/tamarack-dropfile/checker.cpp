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

#include "kit/dropfiles/dispatch.h"
#include "kit/dropfiles/formats.h"
#include "platform/serial/line_choice.h"
#include "tamarack/base/call_record_fields.h"
#include "tamarack/base/command_line.h"
#include "tamarack/base/failure.h"
#include "tamarack/base/locations.h"
#include "tamarack/base/timekeeping.h"
#include "tamarack/base/values.h"
#include "tamarack/base/version.h"
#include "tamarack/core/door_start.h"
#include "tamarack/display/error_report.h"
#include "tamarack/display/status_bar.h"

namespace tamarack::checker {
namespace {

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
constexpr std::string_view kTextMarker = "\x01\x02unset\x03";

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

bool HoldsMarker(const CallRecord& r, const CallRecordField& f) {
  return std::visit(
      [&](auto member) {
        using T = std::remove_cvref_t<decltype(r.*member)>;
        return r.*member == Marker<T>();
      },
      f.member);
}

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

// Start-up from the configuration file to the decision whether the call is local.
DropFileDispatch ReadAsStartUpDoes(Door& door) {
  LocationScope scope(door.kit.location, loc::kDoorStart);
  const DropFileDispatch result = ReadConfigurationAndDropFile(door, scope);
  if (result == DropFileDispatch::kRead) DeriveFirstNameAndLocalMode(door);
  return result;
}

// The same read into a record of markers; nothing when it does not get through.
std::optional<CallRecord> ProbeRead(Door& door) {
  Door probe(door.io);
  probe.kit.commandLine = door.kit.commandLine;
  probe.kit.configPath = door.kit.configPath;
  probe.kit.dropFileArgument = door.kit.dropFileArgument;
  probe.record = MarkedRecord();
  try {
    LocationScope scope(probe.kit.location, loc::kDoorStart);
    if (ReadConfigurationAndDropFile(probe, scope) != DropFileDispatch::kRead) return std::nullopt;
  } catch (...) {
    return std::nullopt;
  }
  return probe.record;
}

void PrintFields(const CallRecord& before, const CallRecord& after,
                 const std::optional<CallRecord>& probe, std::ostream& out) {
  for (const CallRecordField& f : kCallRecordFields) {
    if (f.name == "dropFileType") continue;  // printed last
    const bool derived = f.name == "userFirstName" || f.name == "localMode";
    if (derived || Differs(before, after, f) || (probe && !HoldsMarker(*probe, f))) {
      out << f.name << '=' << ValueText(after, f) << '\n';
    }
  }
  out << "dropFileType=" << after.dropFileType << '\n';
}

// The screen's rows that hold text, each trimmed.
std::vector<std::string> ScreenText(const Door& door) {
  std::vector<std::string> rows;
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
  if (rows.empty() && IsPcboardFormat(door.record.dropFileType)) {
    err << "  (PCBOARD.SYS gives no connect speed: the door ends without a message)\n";
  }
  return 1;
}

// The caller's line as the door would take it, or what is wrong with its settings.
struct LineVerdict {
  std::string line;
  std::string problem;
};

LineVerdict LineAsTheDoorTakesIt(Door& door) {
  using platform::LineKind;
  const CallRecord& r = door.record;
  const std::optional<platform::NamedLine> named = door.io.system.LineSetting();
  if (named && !Trim(named->value).empty()) {
    const platform::LineChoice choice = platform::ParseLineChoice(named->value, named->origin);
    const std::string fd = std::to_string(choice.inFd);
    switch (choice.kind) {
      case LineKind::kStdio:
        return {"standard I/O", {}};
      case LineKind::kCom:
        return {"COM" + std::to_string(r.comPort) + " of the drop file", {}};
      case LineKind::kDevice:
        return {"the terminal " + choice.path, {}};
      case LineKind::kRaw:
        return {"descriptor " + fd + " (raw)", {}};
      case LineKind::kTelnet:
        return {"descriptor " + fd + " (telnet)", {}};
      case LineKind::kTcp:
      case LineKind::kTelnetTcp:
        return {"a connection to " + choice.host + ":" + std::to_string(choice.port) +
                    (choice.kind == LineKind::kTcp ? " (raw)" : " (telnet)"),
                {}};
      case LineKind::kUnix:
        return {"a connection to " + choice.path, {}};
      case LineKind::kInvalid:
        return {named->origin + "=" + named->value, choice.problem};
    }
  }
  if (r.dropFileType == static_cast<Int>(DropFileType::kDoor32Sys) && r.door32Handle > 0) {
    const platform::HandleMode mode =
        platform::ParseHandleMode(door.io.system.GetEnv("TAMARACK_HANDLE"));
    if (mode == platform::HandleMode::kInvalid) {
      return {"the DOOR32.SYS handle " + std::to_string(r.door32Handle),
              "TAMARACK_HANDLE is neither raw nor telnet"};
    }
    return {"the DOOR32.SYS handle " + std::to_string(r.door32Handle) +
                (mode == platform::HandleMode::kTelnet ? " (telnet)" : " (raw)") +
                ", when the board hands it over",
            {}};
  }
  return {"standard I/O", {}};
}

// The line `show` and `rewrite` start with: what the door would make of this call.
std::string Verdict(Door& door) {
  const CallRecord& r = door.record;
  const DropFileFormat* format = FormatOf(r.dropFileType);
  const LineVerdict line = LineAsTheDoorTakesIt(door);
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
  text += std::string(format != nullptr ? format->name : "?") + ", caller \"" +
          Escaped(r.userName) + "\", " + std::to_string(r.minutesLeft) +
          " minutes left, line: " + line.line + ", " + (r.localMode != 0 ? "local" : "remote") +
          " call";
  for (std::size_t i = 0; i < wrong.size(); ++i) text += (i == 0 ? ": " : "; ") + wrong[i];
  return text;
}

}  // namespace

std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) {
      out += c;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", u);
      out += buf;
    }
  }
  return out;
}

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
  if (args.size() < 2 || args.size() > 3 || (args[0] != "show" && args[0] != "rewrite")) {
    err << kUsage;
    return 2;
  }
  const bool rewrite = args[0] == "rewrite";
  // The door's command line, read as start-up reads it.
  const CommandLineParts command =
      TakeCommandLine(door, std::span<const std::string>(args).subspan(1));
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
  SetFieldsEveryRunSets(door);
  const CallRecord before = door.record;
  try {
    if (ReadAsStartUpDoes(door) == DropFileDispatch::kUnrecognised) {
      err << "tamarack-dropfile: drop file " << Escaped(door.record.dropFilePath)
          << " not recognised. The door says:\n";
      for (std::string_view text : kUnrecognisedDropFileMessage) err << text << "\n";
      return 1;
    }
  } catch (const DoorEnd&) {
    return ReportDoorEnd(door, err);
  } catch (...) {
    return ReportFailure(door, std::current_exception(), err);
  }
  out << Verdict(door) << '\n';
  PrintFields(before, door.record, ProbeRead(door), out);
  out.flush();
  if (!rewrite) return 0;

  // As the door after a run that changed nothing: the time accounting once, the application's
  // ANSI forcing, then the writer for the type.
  try {
    StatusBar(door);
    door.record.ansiOn = -1;
    door.record.ansiCapable = -1;
    switch (WriteDropFile(door)) {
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
  return 1;
}

}  // namespace tamarack::checker
