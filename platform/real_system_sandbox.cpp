// The real system's sandbox: the helper, Landlock and seccomp once start-up is over, and the
// declared programs.
#include <algorithm>
#include <string>
#include <utility>

#include "platform/launcher.h"
#include "platform/sandbox.h"
#include "platform/screen/terminal_fd.h"
#include "tamarack/platform/system.h"

namespace tamarack::platform {

// Only stores the settings; nothing is confined until Confine, which also hands back these notes.
void RealSystem::SetSandbox(SandboxSettings settings, std::vector<std::string> notes) {
  sandbox_ = std::move(settings);
  sandboxNotes_ = std::move(notes);
}

// The order matters: whatever needs a new socket or process comes first, since ConfineProcess
// takes those away for good. Returns lines for the log, an empty list when there is nothing to
// say.
std::vector<std::string> RealSystem::Confine(const ConfinementPaths& paths) {
  std::vector<std::string> notes = std::move(sandboxNotes_);
  // A moved-from vector has no promised content; clearing it keeps a later call from repeating the
  // notes.
  sandboxNotes_.clear();
  if (!sandbox_ || !sandbox_->enabled || confined_) return notes;
  confined_ = true;
  // The system call filter refuses `socket`, so the log's socket has to be opened now or not at
  // all.
  ConnectSystemLog();
  // The helper first, unconfined, with only what it may start.
  const int tty = shellTerminal_ ? shellTerminal_->Get() : -1;
  std::vector<std::string> programs;
  for (const std::filesystem::path& p : sandbox_->programs) programs.push_back(p.string());
  // With neither a terminal for a shell nor a declared program, no helper is started.
  if (tty >= 0 || !programs.empty()) {
    launcher_ = Launcher::Start(ShellProgram(), tty, programs);
    if (!launcher_) {
      notes.emplace_back("sandbox: no helper could be started: no shell or program can be "
                         "started in this run");
    }
  }
  SandboxPolicy policy{paths.readable, paths.writable};
  policy.readable.insert(policy.readable.end(), sandbox_->readable.begin(),
                         sandbox_->readable.end());
  policy.writable.insert(policy.writable.end(), sandbox_->writable.begin(),
                         sandbox_->writable.end());
  // What the sysop gives the door beyond that.
  for (const auto& [name, into] : {std::pair{"TAMARACK_SANDBOX_READ", &policy.readable},
                                   std::pair{"TAMARACK_SANDBOX_WRITE", &policy.writable}}) {
    const std::string list = GetEnv(name).value_or("");
    // Empty entries are skipped: "/a::/b" gives two paths, and an unset variable runs one pass
    // that adds none.
    for (std::size_t at = 0; at <= list.size();) {
      const std::size_t end = std::min(list.find(':', at), list.size());
      if (end > at) into->emplace_back(list.substr(at, end - at));
      at = end + 1;
    }
  }
  // The local screen's snapshot is written at the end, through a temporary name beside it.
  if (const auto snapshot = GetEnv("TAMARACK_SNAPSHOT"); snapshot && !snapshot->empty()) {
    const std::filesystem::path dir = std::filesystem::path(*snapshot).parent_path();
    // A bare file name has no parent path, so the working directory stands for it.
    policy.writable.push_back(dir.empty() ? WorkDir() : dir);
  }
  if (std::string lacking = ConfineProcess(policy); !lacking.empty()) {
    notes.push_back(std::move(lacking));
  }
  return notes;
}

// Returns nullopt when the program is refused or could not be run. With the sandbox enabled, this
// holds even before Confine: only declared programs pass.
std::optional<int> RealSystem::RunProgram(const std::vector<std::string>& argv,
                                          std::array<int, 3> stdio, const ProgramLimits& limits) {
  if (argv.empty()) return std::nullopt;
  if (sandbox_ && sandbox_->enabled) {
    const auto& declared = sandbox_->programs;
    // Paths are compared as written, without resolving links or "..": "/bin/../bin/x" does not
    // match a declared "/bin/x".
    if (std::find(declared.begin(), declared.end(), std::filesystem::path(argv[0])) ==
        declared.end()) {
      return std::nullopt;
    }
    if (launcher_) return launcher_->RunProgram(argv, stdio, limits);
    // A confined process can no longer fork or exec, so the direct start below is left to runs
    // that are not confined.
    if (confined_) return std::nullopt;  // the helper could not be started
  }
  const int status = RunProgramOn(argv, stdio, WatchFor(limits));
  if (status < 0) return std::nullopt;
  return status;
}

}  // namespace tamarack::platform
