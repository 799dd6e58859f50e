// The door context: the call record, the kit's running state and the platform services.
// Every routine of the kit and the application takes it; there are no mutable globals.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "tamarack/base/call_record.h"
#include "tamarack/base/pcboard_buffers.h"
#include "tamarack/platform/clock.h"
#include "tamarack/platform/keyboard.h"
#include "tamarack/platform/path_resolver.h"
#include "tamarack/platform/screen/ansi_console.h"
#include "tamarack/platform/screen/screen_view.h"
#include "tamarack/platform/screen/text_screen.h"
#include "tamarack/platform/serial/serial_line.h"
#include "tamarack/platform/system.h"

namespace tamarack {

// The platform services a door runs on: real ones in main, fakes in tests.
struct Services {
  platform::Clock& clock;
  platform::TextScreen& screen;    // the sysop's local screen (the model)
  platform::AnsiConsole& console;  // the console device "CONS:" over that screen
  platform::ScreenView& view;      // where the model is shown
  platform::Keyboard& keyboard;
  platform::SerialLine& line;
  platform::System& system;
};

// The local screen as it would be with the local display on, kept while the sysop has it
// off, so that a chat or a shell gives the caller back the screen they had.
struct HiddenScreen {
  platform::TextScreen screen;
  platform::AnsiConsole console{screen};
  explicit HiddenScreen(const platform::TextScreen& from) : screen(from) {}
};

// Where the text area's local output goes: the sysop's screen, or the hidden copy.
struct LocalOutput {
  platform::TextScreen& screen;
  platform::AnsiConsole& console;
};

// Which door-log lines the system log gets a copy of (Log).
enum class SystemLogCopy { kNone, kFailures, kEvery };

// The kit's running state beside the call record.
struct KitState {
  int location = 0;               // location code in force (for failure reports)
  std::string commandLine;        // as DoorStart saw it: leading blanks removed, a-z upper-cased
  std::string configPath;         // door configuration file named on the command line
  std::string configSpelling;     // the same path as the sysop wrote it (the door log's place)
  std::string logName = "TAMRAK.LOG";  // the door log's file name (Log, DoorLogPath)
  SystemLogCopy logToSystem = SystemLogCopy::kFailures;  // door-log lines copied to the system log
  std::optional<std::int64_t> startedMs;  // clock ms at DoorStart's end (the end line's time)
  std::string startLine;                  // the door log's start line, until it is written
  bool localRun = false;          // "LOCAL" was a word of the command line
  std::string dropFileArgument;   // the drop file named on the command line (wins over line 1)
  std::string dropFileSpelling;   // the drop file's path as the sysop wrote it, expanded
  bool reportingError = false;    // ErrorReport is running: a failure now must not loop
  Long securityLevelAtStart = 0;  // the level the drop file gave, before any sysop change
  PcboardBuffers pcboard;         // PCBoard records from reading to writing
  std::unique_ptr<HiddenScreen> hidden;  // while the local display is off
};

class Door {
 public:
  explicit Door(Services services) : io(services) {}
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  CallRecord record;
  KitState kit;
  Services io;

  // A path in the door's directory (or an absolute one) for a DOS-style name, found whatever
  // its letter case on disk. Each name and directory is looked up once per run (paths_).
  // `looked`, when given, gets the file's status when this call has just looked it up (links
  // followed), st_mode 0 otherwise (platform::PathResolver::Resolve): a reader opening the
  // file at once passes it on, so that the file is not looked up again.
  std::filesystem::path PathFor(std::string_view dosName, struct stat* looked = nullptr) const;
  // A name as the sysop wrote it, before the door upper-cased it: PathFor tries that spelling
  // before it lists a directory.
  void NoteSpelling(std::string_view name) { paths_.Spelled(io.system.WorkDir(), name); }
  // The check point between steps: runs the carrier event's handler when it is pending.
  void CheckEvents() { io.line.Event().RunIfPending(); }
  // The door is about to pause (a wait, a shell): what kit routines hold back goes to the
  // caller (platform::SerialLine::SendHeld), and the local screen model is shown on the
  // sysop's terminal.
  void Present() {
    io.line.SendHeld();
    io.view.Refresh(io.screen);
    DoPauseWork();
  }
  // Work for the door's next pause (Present, Wait), done once what the door held back has gone
  // to the caller, or for its ending (DoorExit) when that comes first: what must hold up
  // neither the caller's bytes nor the door's wait for the caller (a file's rename, say).
  // Done once; work not yet done is replaced, or dropped with nullptr.
  void AtNextPause(std::function<void()> work) { pauseWork_ = std::move(work); }
  // Does the work left for the next pause, when there is any (Present, Wait and DoorExit do).
  void DoPauseWork() {
    if (pauseWork_) std::exchange(pauseWork_, nullptr)();
  }
  // Waits as io.clock.Wait does (`ms`, or less when one of `wake` has input first; true when
  // woken early), after sending the caller what kit routines hold back: the door never waits
  // for a key or for time with output held. Every wait of the kit goes through here.
  bool Wait(std::int64_t ms, std::span<platform::Waitable* const> wake = {});
  // The screen and console device local output is drawn on: the sysop's with the local
  // display on, otherwise the hidden copy (begun from the sysop's screen as it is then).
  LocalOutput Local();
  // The local display goes off: the hidden copy starts as the sysop's screen is now.
  void HideLocalScreen() { kit.hidden = std::make_unique<HiddenScreen>(io.screen); }
  // The local display is back on: the hidden copy is dropped.
  void ShowLocalScreen() { kit.hidden.reset(); }

 private:
  // What PathFor has found on disk this run: a cache, so PathFor stays a question.
  mutable platform::PathResolver paths_;
  std::function<void()> pauseWork_;  // AtNextPause
};

}  // namespace tamarack
