// Choosing the sysop's terminal: the door's own terminal, a named device, or none; and the
// snapshot writer around whichever view that gives.
#include "platform/screen/sysop_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>

#include "platform/screen/snapshot.h"
#include "platform/screen/terminal_keyboard.h"
#include "platform/screen/terminal_view.h"
#include "platform/serial/line_factory.h"

namespace tamarack::platform {
namespace {

// The caller's terminal: its descriptor and the device path its line is opened by.
struct Caller {
  int fd = -1;
  const std::string& path;
};

// The same terminal device (a pseudo-terminal or a line) as the caller's?
bool SameTerminal(int fd, const Caller& caller) {
  struct stat a {
  }, b{};
  if (fstat(fd, &a) != 0) return false;
  if (caller.fd >= 0 && fstat(caller.fd, &b) == 0 &&
      ((S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev) ||
       (a.st_dev == b.st_dev && a.st_ino == b.st_ino))) {
    return true;
  }
  return !caller.path.empty() && stat(caller.path.c_str(), &b) == 0 && S_ISCHR(a.st_mode) &&
         S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev;
}

// A descriptor of its own for the terminal on `fd` (its name opened again when it has one,
// so that the door's standard streams keep their settings).
int ReopenTerminal(int fd) {
  char name[256];
  if (ttyname_r(fd, name, sizeof name) == 0) {
    const int own = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (own >= 0) return own;
  }
  return fcntl(fd, F_DUPFD_CLOEXEC, 3);
}

// The terminal the door runs in, unless it is the caller's line.
int OwnTerminal(const Caller& caller) {
  for (int fd : {STDOUT_FILENO, STDIN_FILENO, STDERR_FILENO}) {
    if (isatty(fd) == 0) continue;
    if (SameTerminal(fd, caller)) return -1;
    return ReopenTerminal(fd);
  }
  return -1;
}

bool Utf8Locale() {
  // The character type of the sysop's locale decides how glyphs are sent (and curses needs
  // it set to send wide characters at all).
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

SysopTerminal NoTerminal() {
  return SysopTerminal{std::make_unique<NoView>(), std::make_unique<NoKeyboard>(), nullptr};
}

SysopTerminal OpenTerminal(System& system, const Caller& caller) {
  const std::optional<std::string> console = system.GetEnv("TAMARACK_CONSOLE");
  int fd = -1;
  if (!console) {
    fd = OwnTerminal(caller);
  } else if (*console == "none" || console->empty()) {
    return NoTerminal();
  } else {
    fd = open(console->c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      system.ErrorOutput("Tamarack: cannot open the sysop's terminal " + *console + ": " +
                         std::strerror(errno) + "\n");
      return NoTerminal();
    }
    if (isatty(fd) == 0 || SameTerminal(fd, caller)) {
      system.ErrorOutput("Tamarack: " + *console +
                         (isatty(fd) == 0 ? " is not a terminal\n" : " is the caller's line\n"));
      close(fd);
      return NoTerminal();
    }
  }
  if (fd < 0) return NoTerminal();

  auto shared = std::make_shared<TerminalFd>(fd);
  TerminalSettings settings;
  settings.type = system.GetEnv("TERM").value_or("");
  settings.utf8 = Utf8Locale();
  std::string error;
  std::unique_ptr<TerminalView> view = TerminalView::Open(shared, settings, error);
  if (!view) {
    system.ErrorOutput("Tamarack: no local screen: " + error + "\n");
    return NoTerminal();
  }
  return SysopTerminal{std::move(view), std::make_unique<TerminalKeyboard>(shared, settings.utf8),
                       shared};
}

}  // namespace

CallerTerminal CallersTerminal(System& system, bool localRun) {
  if (localRun && !system.GetEnv("TAMARACK_LINE")) return {};
  return CallerTerminal{CallerTerminalFd(system), CallerTerminalPath(system)};
}

SysopTerminal OpenSysopTerminal(System& system, int callerFd, const std::string& callerPath) {
  SysopTerminal terminal = OpenTerminal(system, Caller{callerFd, callerPath});
  if (const auto snapshot = system.GetEnv("TAMARACK_SNAPSHOT"); snapshot && !snapshot->empty()) {
    terminal.view = std::make_unique<SnapshotView>(*snapshot, std::move(terminal.view));
  }
  return terminal;
}

}  // namespace tamarack::platform
