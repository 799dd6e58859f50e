// External programs: a program of the door author's choice run on the caller's line, the door
// taking the line back afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tamarack/base/door.h"

namespace tamarack {

// RunProgram's settings by name: RunProgram(door, {"/usr/games/dungeon"}, {.graceMs = 5000}).
struct RunProgramOptions {
  // The program is ended when the caller's time runs out (it always is when the carrier is
  // lost); false lets it run as long as it likes.
  bool keepTimeLimit = true;
  // When it is ended: SIGTERM to its process group, then SIGKILL this many ms later.
  std::int64_t graceMs = 2000;
  // The program's standard error goes to the caller's line too; by default it goes to
  // /dev/null, so that what a program says about the sysop's files never reaches the caller.
  bool errorsToCaller = false;
};

// Runs the program `argv` with the caller's line as its standard input and output, and waits
// for it. argv[0] is the program's absolute path (no search, no shell: each word goes to it as
// given); while the door's sandbox is on it must be one of RealDoorOptions.sandbox.programs.
// What the door held back goes to the caller first, and what the caller typed before is
// dropped. The program runs in a process group of its own (in the foreground of the line when
// the line is the door's terminal); it is ended when the caller's time runs out or the carrier
// is lost (RunProgramOptions). Afterwards the line's terminal modes and flags are as before,
// the local screen is as it was (the program's output goes to the caller only), the idle
// keyboard counts from now, and the door's limits are checked: used-up time or a lost carrier
// end the door there as anywhere else. The door log gets a line at the start and one at the
// end. The program's exit status, or nothing when it did not exit by itself: not started (no
// caller's line, a relative path, an undeclared program, no time left) or ended by a signal.
std::optional<int> RunProgram(Door& door, const std::vector<std::string>& argv,
                              const RunProgramOptions& options = {});

}  // namespace tamarack
