// The door application's main routine and its showing schedule.
#include "app/marigold.h"

#include <optional>
#include <string>
#include <vector>

#include "app/tally.h"
#include "tamarack/base/door_log.h"
#include "tamarack/base/failure.h"
#include "tamarack/base/values.h"
#include "tamarack/core/door_exit.h"
#include "tamarack/core/door_files.h"
#include "tamarack/core/door_start.h"
#include "tamarack/display/colour.h"
#include "tamarack/display/output.h"
#include "tamarack/input/prompts.h"
#include "tamarack/input/show_file.h"

namespace marigold {
namespace {

using tamarack::Door;

// The lines of one of the door's own files; a missing one fails as any failing file does.
std::vector<std::string> ReadOwnLines(Door& door, const char* name) {
  std::optional<std::vector<std::string>> lines;
  try {
    lines = tamarack::ReadDoorFileLines(door.PathFor(name));
  } catch (const tamarack::DoorFileFailure& failure) {
    throw AppFailure(name, failure.problem);
  }
  if (!lines) throw AppFailure(name, "the file is missing");
  return std::move(*lines);
}

// One line for the sysop, on the local screen, in the door log and on the standard error
// stream when that is not the caller's; the caller sees nothing of it.
void SysopLine(Door& door, const std::string& text) {
  const std::string message = "Marigold!: " + text;
  tamarack::Log(door, text, {.failure = true});
  auto& screen = door.io.screen;
  screen.SetScrollArea(1, 23);
  screen.SetColour(12, 0);
  screen.NewLine();
  screen.Print(message.substr(0, 80 * 2));
  screen.SetColour(15, 0);
  screen.NewLine();
  door.io.system.ErrorOutput(message + "\n");
}

double ReadShowMode(Door& door) {
  const auto lines = ReadOwnLines(door, "MARI!.SYS");
  if (lines.empty() || tamarack::Trim(lines[0]).empty()) {
    throw AppFailure("MARI!.SYS", "it holds no showing mode");
  }
  return tamarack::NumericValue(lines[0]);
}

bool IsExcluded(Door& door) {
  const auto lines = ReadOwnLines(door, "MARI!.SPE");
  for (const std::string& line : lines) {
    if (tamarack::EqualsIgnoringAsciiCase(line, door.record.userName)) return true;
  }
  return false;
}

[[noreturn]] void FailOnOwnFile(Door& door, const AppFailure& failure) {
  SysopLine(door, failure.what());
  throw tamarack::DoorEnd{kExitDataFileError};
}

// Puts the new tally in place; a failure ends the door as any failing file of its own does.
void CommitTally(Door& door, TallyUpdate& tally) {
  try {
    tally.Commit();
  } catch (const AppFailure& failure) {
    FailOnOwnFile(door, failure);
  }
}

// The persuasion screen with the caller's name and count over it, until Enter. The new tally,
// complete beside the old one, takes its place once the first bytes are on their way to the
// caller: its rename makes the file system write it out, which need not hold up the screen.
[[noreturn]] void ShowScreen(Door& door, TallyUpdate& tally) {
  tamarack::ClearScreen(door, 0);
  CommitTally(door, tally);
  const long long calls = tally.calls;
  door.CheckEvents();
  tamarack::ShowFile(door, "mari!.scr", {.mode = tamarack::ShowFileOptions::Mode::kHomeFirst});
  door.CheckEvents();
  tamarack::PrintAt(door, door.record.userName, {.fg = 15, .row = 6, .col = 14});
  door.CheckEvents();
  tamarack::PrintAt(door, std::to_string(calls), {.fg = 12, .row = 9, .col = 34});
  // The screen is out: the old tally's space goes back while the caller reads it, not when the
  // door ends.
  tally.Close();
  door.CheckEvents();
  tamarack::PressEnter(door);
  door.CheckEvents();
  tamarack::ClearScreen(door, 0);
  door.CheckEvents();
  tamarack::DoorExit(door, tamarack::Ending::kQuiet);
}

}  // namespace

bool ScreenIsDue(double showMode, long long calls) {
  if (showMode == 0) return true;
  if (showMode == 5) return calls > 100 || (calls >= 5 && calls % 5 == 0);
  if (showMode == 10) return calls > 100 || (calls >= 10 && calls % 10 == 0);
  return false;
}

void MarigoldMain(Door& door) {
  tamarack::CallRecord& r = door.record;
  r.doorName = "Marigold!";
  r.doorVersion = " v1.10";
  r.keyboardTimeoutSeconds = 240;
  r.authorCredit = kAuthorCredit;
  tamarack::DoorStart(door);
  door.CheckEvents();
  tamarack::ForceAnsi(door);
  double showMode = 0;
  TallyUpdate tally;
  try {
    showMode = ReadShowMode(door);
    door.CheckEvents();
    if (IsExcluded(door)) tamarack::DoorExit(door, tamarack::Ending::kQuiet);
    door.CheckEvents();
    tally = PrepareTally(door, door.PathFor("MARI!.USR"), TallyKey(r.userName));
  } catch (const AppFailure& failure) {
    FailOnOwnFile(door, failure);
  }
  // No check point runs until the new tally is in place, so that nothing ends the door with
  // the call counted but not written.
  if (tally.outcome != TallyOutcome::kCounted) {
    // The file is kept as it is and the caller leaves quietly; the sysop is told why.
    SysopLine(door, TallyNotice(tally));
    tamarack::DoorExit(door, tamarack::Ending::kQuiet);
  }
  if (!ScreenIsDue(showMode, tally.calls)) {
    CommitTally(door, tally);
    tamarack::DoorExit(door, tamarack::Ending::kQuiet);
  }
  ShowScreen(door, tally);
}

}  // namespace marigold
