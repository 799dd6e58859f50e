// Start-up and configuration.
#include "tamarack/core/door_start.h"

#include <algorithm>
#include <optional>
#include <string>

#include "kit/core/confinement.h"
#include "kit/base/door_log_lines.h"
#include "kit/dropfiles/dispatch.h"
#include "kit/dropfiles/formats.h"
#include "platform/serial/line_choice.h"
#include "tamarack/base/command_line.h"
#include "tamarack/base/door_log.h"
#include "tamarack/base/drop_file_type.h"
#include "tamarack/base/failure.h"
#include "tamarack/base/locations.h"
#include "tamarack/base/timekeeping.h"
#include "tamarack/base/values.h"
#include "tamarack/core/carrier_watch.h"
#include "tamarack/core/detect_terminal.h"
#include "tamarack/core/door_exit.h"
#include "tamarack/display/colour.h"
#include "tamarack/display/error_report.h"

namespace tamarack {
namespace {

void SetLocalRunValues(Door& door) {
  CallRecord& r = door.record;
  r.userName = "SysOp";
  r.userFirstName = "SysOp";
  r.minutesLeft = 999;
  r.timesOn = 1;
  r.bbsName = "Local";
  r.comPort = 1;
  r.userIsSysop = 1;
  r.localMode = 1;
  r.nodeNumber = 1;
  r.localDisplay = -1;
  SetCallStartFrom(r, TimeText(door));
  const std::string date = DateText(door);  // MM-DD-YYYY
  r.lastCallDate = date.substr(0, 2) + date.substr(3, 2) + date.substr(8, 2);
  r.connectRate = "LOCAL";
  r.lockedRate = "LOCAL";
  r.ansiCapable = -1;
  r.ansiOn = -1;
}

// Whether a path has a name the dispatch recognises.
bool HasDropFileName(const std::string& path) {
  const std::string upper = UpperAscii(Trim(path));
  const auto formats = DropFileFormats();
  return std::any_of(formats.begin(), formats.end(),
                     [&](const DropFileFormat& format) { return NameMatches(format.test, upper); });
}

void LocalMessage(Door& door, std::string_view text) {
  door.io.screen.Print(text);
  door.io.screen.NewLine();
}

// A drop file the reader did not find, on the local screen before its failure is reported; a
// key ends the 3-second wait.
void ShowMissingDropFile(Door& door) {
  platform::TextScreen& screen = door.io.screen;
  screen.ClearArea();
  screen.Bell();
  screen.SetColour(12, 0);
  screen.SetCursor(19, 20);
  screen.Print("Error reading System File!!");
  screen.NewLine();
  WaitSecondsOrKey(door, 3);
}

// Whether start-up hands the line the DOOR32.SYS handle: the descriptor the board hands over,
// which the line takes unless the sysop named one; with comm type 1 (serial), 1 to 4 are COM
// port numbers instead.
bool HandsOverDoor32Handle(const CallRecord& r) {
  const Long handle = r.door32Handle;
  return r.dropFileType == ToInt(DropFileType::kDoor32Sys) && handle >= 0 &&
         !(r.door32CommType == 1 && handle >= 1 && handle <= 4);
}

DropFileDispatch ReadCallFilesIn(Door& door, LocationScope& scope) {
  if (ReadConfigurationAndDropFile(door, scope) == DropFileDispatch::kUnrecognised) {
    return DropFileDispatch::kUnrecognised;
  }
  // The first name from the full name; local exactly when the connection says so.
  DeriveFirstNameAndLocalMode(door);
  return DropFileDispatch::kRead;
}

void StartUp(Door& door, LocationScope& scope) {
  CallRecord& r = door.record;
  // The operating system (kernels before 3 are not supported).
  if (door.io.system.OsVersion().first < 3) {
    door.io.screen.Bell();
    door.io.screen.ClearArea();
    door.io.screen.NewLine();
    LocalMessage(door, "This program requires the use of DOS 3.x and above!!");
    door.io.screen.Bell();
    WaitSeconds(door, 3);
    DoorExit(door, Ending::kQuiet);
  }
  SetFieldsEveryRunSets(door);
  // The command line: the IRQ option, the configuration path, a local run.
  const CommandLineParts command = TakeCommandLine(door, door.io.system.Arguments());
  if (command.local) {
    SetLocalRunValues(door);
    DeriveFirstNameAndLocalMode(door);
  } else {
    if (door.kit.configPath.empty()) {
      door.io.screen.ClearArea();
      door.io.screen.Bell();
      ErrorBanner(door);
      door.io.screen.SetCursor(20, 20);
      door.io.screen.Print(kNoConfigurationMessage);
      TellSysop(door,
                "no configuration file given on the command line "
                "(CONFIG [DROPFILE] [/IRQ] [--line=LINE], or LOCAL)");
      WaitSeconds(door, 3);
      throw DoorEnd{0};
    }
    if (ReadCallFilesIn(door, scope) == DropFileDispatch::kUnrecognised) {
      door.io.screen.Bell();
      door.io.screen.NewLine();
      for (std::string_view text : kUnrecognisedDropFileMessage) LocalMessage(door, text);
      std::string names;
      for (const DropFileFormat& format : DropFileFormats()) {
        names += names.empty() ? " " : ", ";
        names += format.name;
      }
      TellSysop(door, "drop file \"" + door.kit.dropFileSpelling +
                          "\" not recognised; its name must end in one of" + names);
      WaitSeconds(door, 3);
      throw DoorEnd{0};
    }
  }
  // A local run opens no line: from here a hang-up signal ends it at once.
  if (r.localMode == 1) door.io.system.NoteLocalRun();
  door.kit.securityLevelAtStart = r.securityLevel;
  // Both screens cleared; the line is not open yet, so the caller sees nothing.
  ClearScreen(door, 0);
  if (r.localMode == 1) return;
  // The caller's line and its carrier event.
  if (HandsOverDoor32Handle(r)) door.io.line.AdoptHandle(r.door32Handle);
  door.io.system.NoteLineOpened();
  door.io.line.Open(platform::LineSettings{r.comPort, r.comIrq, 8, 0, 0, 2});
  // What the line told the sysop on standard error (a line that cannot be used, a handle not
  // taken) is in the door log and on the local screen too; the caller sees none of it. A line
  // that cannot be used ends the call at the first check, as a lost carrier: a sysop watching
  // gets a moment to read why first.
  const std::vector<std::string> notices = door.io.line.TakeNotices();
  for (const std::string& notice : notices) {
    Log(door, notice, {.failure = true});
    LocalMessage(door, notice);
  }
  if (!notices.empty() && door.io.line.CarrierLost() && door.io.system.ShellAvailable()) {
    WaitSecondsOrKey(door, 3);
  }
  door.io.line.Event().Install([&door] { CarrierCheck(door); });
  door.io.line.Event().Enable();
}

}  // namespace

CommandLineParts TakeCommandLine(Door& door, std::span<const std::string> words) {
  CommandLineParts command = ParseCommandLine(words);
  door.kit.commandLine = command.text;
  door.kit.configPath = command.configPath;
  door.NoteSpelling(command.configSpelling);
  door.kit.configSpelling = command.configSpelling;
  door.kit.localRun = command.local;
  // Boards pass other things there too (a node number "3" or "-N3"): only a word with a drop
  // file's name counts. One that names no file is a missing drop file, never a reason to read
  // line 1's, which on a board serving every node from one configuration is another node's.
  const std::string& word = command.secondWord;
  door.kit.dropFileArgument.clear();
  if (!word.empty() && HasDropFileName(word)) door.kit.dropFileArgument = word;
  CallRecord& r = door.record;
  if (command.irq == IrqOption::kEnvironment) {
    r.comIrq = IntValue(door.io.system.GetEnv("IRQ").value_or(""));
  } else if (command.irq == IrqOption::kGiven) {
    r.comIrq = IntValue(command.irqText);
  }
  return command;
}

void SetFieldsEveryRunSets(Door& door) {
  CallRecord& r = door.record;
  r.timeAdjust = 0;
  r.doorStartMinute = static_cast<Int>(MinuteOfDay(door));
  r.lastKeySeconds = static_cast<Long>(SecondsSinceMidnight(door));
  r.cursorKeyMode = 0;
  r.writeUserinfoBack = 0;
  r.exitOnCarrierLoss = 1;
  r.carrierLost = 0;
}

DropFileDispatch ReadCallFiles(Door& door) {
  LocationScope scope(door.kit.location, loc::kDoorStart);
  return ReadCallFilesIn(door, scope);
}

std::string_view DropFileTypeName(Int type) {
  const DropFileFormat* format = FormatOf(type);
  return format != nullptr ? format->name : "?";
}

void ForceAnsi(Door& door) {
  door.record.ansiCapable = -1;
  door.record.ansiOn = -1;
}

CallerLineChoice DescribeCallerLine(Door& door) {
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
  // Handle 0 is standard input already, unless the board made it a socket.
  if (HandsOverDoor32Handle(r) && r.door32Handle > 0) {
    const std::string handle = "the DOOR32.SYS handle " + std::to_string(r.door32Handle);
    const platform::HandleMode mode =
        platform::ParseHandleMode(door.io.system.GetEnv("TAMARACK_HANDLE"));
    if (mode == platform::HandleMode::kInvalid) {
      return {handle, "TAMARACK_HANDLE is neither raw nor telnet"};
    }
    return {handle + (mode == platform::HandleMode::kTelnet ? " (telnet)" : " (raw)") +
                ", when the board hands it over",
            {}};
  }
  return {"standard I/O", {}};
}

void DoorStart(Door& door) {
  KitRoutine(door, Module::kCore, loc::kDoorStart, [&](LocationScope& scope) {
    try {
      StartUp(door, scope);
    } catch (const MissingDropFile&) {
      ShowMissingDropFile(door);
      throw;  // to the report, at the reader's location
    }
  });
  NoteStart(door);  // the door log's start line is due
  // TAMARACK_CHARSET=auto: the terminal is asked before the first screen.
  if (platform::CallerCharset* c = platform::CharsetOf(door.io.line); c && c->CharsetToDetect()) {
    DetectTerminal(door, {.setRecord = false});
  }
  // The configuration, the drop file and the line are open: the door's sandbox from here on.
  ConfineDoor(door);
}

}  // namespace tamarack
