// Process signals for a door: SIGHUP and SIGTERM mark the caller's line as lost (the kit then
// ends the door through its ordinary path); SIGINT, or any of them while no line is being
// watched (a local run), puts the registered terminals back and ends the process at once with
// 128 + the signal's number. SIGPIPE is ignored.
#pragma once

#include <termios.h>

#include <string_view>

namespace tamarack::platform::signals {

// Installs the handlers and unblocks the signals they serve, which the door may have been
// started with blocked (once per process; later calls do nothing). With `lineToWatch` (a run
// that will open a caller's line) SIGHUP and SIGTERM mark the line lost from this moment on,
// before the line is open: a hang-up during start-up still ends the door through its ordinary
// path. Called first thing in a door's main.
void Install(bool lineToWatch = false);

// SIGHUP or SIGTERM has arrived.
bool HangupRequested();
// For tests: forget that a signal arrived.
void ResetForTest();

// A descriptor that becomes readable when a signal arrives (for the clock's wait); -1 before
// Install.
int WakeFd();
// Empties WakeFd once a wait has woken on it (the mark of HangupRequested stays).
void DrainWake();

// While true, SIGHUP and SIGTERM only mark the line lost; while false (no open line) they end
// the process like SIGINT does.
void SetLineWatching(bool watching);

// The run has no caller's line after all (start-up found it local): from now on SIGHUP and
// SIGTERM end the process at once, and one that came while a line was still expected, and was
// only marked, ends it now, as it would have had it come now.
void EndWithoutLine();

// Terminals to put back from inside a signal handler before the process ends: the settings
// `saved` are restored on `fd` and `resetBytes` are written to it. Returns a slot to release
// with Unregister, or -1 when all slots are taken.
int RegisterTerminalRestore(int fd, const termios& saved, std::string_view resetBytes);
void UnregisterTerminalRestore(int slot);

}  // namespace tamarack::platform::signals
