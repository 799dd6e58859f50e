// Assembling the real platform.
#include "tamarack/platform/real_platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/screen/sysop_terminal.h"
#include "platform/screen/terminal_fd.h"
#include "platform/serial/inherited.h"
#include "platform/serial/line_choice.h"
#include "platform/serial/line_factory.h"
#include "platform/signals.h"

namespace tamarack::platform {
namespace {

// The same open file: one terminal device, or one socket, pipe or file.
bool SameFile(int a, int b) {
  struct stat sa {
  }, sb{};
  if (a < 0 || b < 0 || fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  if (S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode)) return sa.st_rdev == sb.st_rdev;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Standard error is where the caller is: their terminal, or the socket or pipe of their line
// (a door started inetd style has the caller's socket on all three standard descriptors). This
// is what can be known before the drop file is read; the line tells the rest when it takes
// hold of its descriptors (RealSystem::NoteCallerDescriptor): the DOOR32.SYS handle, a COM
// port.
bool StandardErrorIsCallersLine(System& system, int callerTerminalFd, bool localRun) {
  if (SameFile(STDERR_FILENO, callerTerminalFd)) return true;
  if (localRun) return false;  // a local run's standard I/O is the sysop's
  const std::optional<NamedLine> named = system.LineSetting();
  const LineChoice choice = named ? ParseLineChoice(named->value) : LineChoice{};
  switch (choice.kind) {
    case LineKind::kStdio:  // a terminal on standard input was handled above
      if (isatty(STDIN_FILENO) == 0 &&
          (SameFile(STDERR_FILENO, STDIN_FILENO) || SameFile(STDERR_FILENO, STDOUT_FILENO))) {
        return true;
      }
      // With no line named the DOOR32.SYS handle may be the line, and it is not known before
      // the drop file is read (nor is a start-up failure before then sent anywhere else): a
      // socket or terminal the board handed over beside standard error may be it.
      if (!named) {
        for (const int fd : DescriptorsAtStart()) {
          if (fd <= STDERR_FILENO || !SameFile(STDERR_FILENO, fd)) continue;
          struct stat st {};
          if (fstat(fd, &st) == 0 && (S_ISSOCK(st.st_mode) || isatty(fd))) return true;
        }
      }
      return false;
    case LineKind::kRaw:
    case LineKind::kTelnet:
      return SameFile(STDERR_FILENO, choice.inFd) || SameFile(STDERR_FILENO, choice.outFd);
    default:
      return false;
  }
}

}  // namespace

void RealSystem::NoteCallerDescriptor(int fd) {
  if (SameFile(STDERR_FILENO, fd)) KeepErrorsFromStandardError();
  // The shell is never started on the caller's line.
  if (shellTerminal_ && SameFile(shellTerminal_->Get(), fd)) shellTerminal_.reset();
}

RealPlatform::RealPlatform(int argc, char** argv, bool localRun) : system(argc, argv) {
  // A door's main installs the handlers before anything else; this is for one that did not.
  signals::Install(!localRun);
  // Only a descriptor the door was started with can be the board's DOOR32.SYS handle.
  line = MakeCallerLine(system, OpenAtStart);
  const CallerTerminal caller = CallersTerminal(system, localRun);
  SysopTerminal terminal = OpenSysopTerminal(system, caller.fd, caller.path);
  if (StandardErrorIsCallersLine(system, caller.fd, localRun)) system.KeepErrorsFromStandardError();
  view = std::move(terminal.view);
  keyboard = std::move(terminal.keyboard);
  system.SetShellTerminal(std::move(terminal.terminal));
}

RealPlatform::~RealPlatform() = default;

}  // namespace tamarack::platform
