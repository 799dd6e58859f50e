// The door application's main routine and its showing schedule.
#include "app/marigold.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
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
    struct stat looked {};
    const auto path = door.PathFor(name, &looked);
    lines = tamarack::ReadDoorFileLines(path, &looked);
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

// Work for the door's next pause or ending (Door::AtNextPause), dropped undone when the scope
// that set it is left first, so that it never outlives what it works on.
class ScopedPauseWork {
 public:
  ScopedPauseWork(Door& door, std::function<void()> work) : door_(door) {
    door.AtNextPause(std::move(work));
  }
  ScopedPauseWork(const ScopedPauseWork&) = delete;
  ScopedPauseWork& operator=(const ScopedPauseWork&) = delete;
  ~ScopedPauseWork() { door_.AtNextPause(nullptr); }

 private:
  Door& door_;
};

// The persuasion screen with the caller's name and count over it, until Enter. The new tally,
// complete beside the old one, takes its place when the door first pauses, with the screen and
// its prompt out, or when it ends first (DoorExit: a hang-up, the time limits): its rename
// makes the file system write it out, which need not hold up the screen. A door that had to
// wait for the lock renames as soon as the first bytes are out instead: other nodes are likely
// waiting behind it, and the lock goes with the rename. The old tally's space goes back then,
// while the caller reads.
[[noreturn]] void ShowScreen(Door& door, TallyUpdate& tally, bool lockWasBusy) {
  const ScopedPauseWork commit(door, [&door, &tally] {
    CommitTally(door, tally);
    tally.Close();
  });
  tamarack::ClearScreen(door, 0);
  if (lockWasBusy) door.DoPauseWork();
  const long long calls = tally.calls;
  door.CheckEvents();
  tamarack::ShowFile(door, "mari!.scr", {.mode = tamarack::ShowFileOptions::Mode::kHomeFirst});
  door.CheckEvents();
  tamarack::PrintAt(door, door.record.userName, {.fg = 15, .row = 6, .col = 14});
  door.CheckEvents();
  tamarack::PrintAt(door, std::to_string(calls), {.fg = 12, .row = 9, .col = 34});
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
  bool lockWasBusy = false;  // another node held the tally's lock when this one came
  try {
    showMode = ReadShowMode(door);
    door.CheckEvents();
    if (IsExcluded(door)) tamarack::DoorExit(door, tamarack::Ending::kQuiet);
    door.CheckEvents();
    // The door pauses while it gets the tally only when another node holds its lock.
    const ScopedPauseWork busy(door, [&lockWasBusy] { lockWasBusy = true; });
    tally = PrepareTally(door, door.PathFor("MARI!.USR"), TallyKey(r.userName));
  } catch (const AppFailure& failure) {
    FailOnOwnFile(door, failure);
  }
  // From here until the new tally is in place, whatever ends the door puts it there first
  // (DoorExit and the door's waits do, see ShowScreen), so that nothing ends it with the call
  // counted but not written.
  if (tally.outcome != TallyOutcome::kCounted) {
    // The file is kept as it is and the caller leaves quietly; the sysop is told why.
    SysopLine(door, TallyNotice(tally));
    tamarack::DoorExit(door, tamarack::Ending::kQuiet);
  }
  if (!ScreenIsDue(showMode, tally.calls)) {
    CommitTally(door, tally);
    tamarack::DoorExit(door, tamarack::Ending::kQuiet);
  }
  ShowScreen(door, tally, lockWasBusy);
}

}  // namespace marigold
