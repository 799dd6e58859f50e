// Linux system services.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/launcher.h"
#include "platform/screen/terminal_fd.h"
#include "platform/signals.h"
#include "tamarack/platform/system.h"

namespace tamarack::platform {
namespace {

// The command-line word that names the caller's line.
constexpr std::string_view kLineWord = "--line=";

// An empty string counts as blank too, since nothing is found in it. Only spaces and tabs are
// skipped: a line feed makes the value non-blank.
bool Blank(std::string_view s) {
  return s.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

// Starts at 1 to leave out the program's own name. Every `--line=` word is dropped wherever it
// stands, so the line setting never reaches the door's command tail.
std::vector<std::string> ArgumentWords(int argc, char** argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    if (!std::string_view(argv[i]).starts_with(kLineWord)) words.emplace_back(argv[i]);
  }
  return words;
}

// The flag, not an empty `tail`, decides about the space, so an empty first argument still counts:
// "" and "A" give " A".
std::string CommandTail(int argc, char** argv) {
  std::string tail;
  bool first = true;
  for (const std::string& word : ArgumentWords(argc, argv)) {
    if (!first) tail += ' ';
    tail += word;
    first = false;
  }
  return tail;
}

// Splits the joined command line again, at spaces only. An argument that held a space comes back
// as several words, and an empty one vanishes: "A  B" gives A and B, because the second space
// yields a word of length zero.
std::vector<std::string> System::Arguments() {
  std::vector<std::string> words;
  const std::string line = CommandLine();
  for (std::size_t start = 0; start < line.size();) {
    // The last word has no space after it, so `find` gives npos. Without the min, `end + 1` would
    // wrap to 0 and the loop would start over without end.
    const std::size_t end = std::min(line.find(' ', start), line.size());
    if (end > start) words.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// The last `--line=` word wins. A bare `--line=` gives an empty string rather than nothing;
// RealSystem::LineSetting treats that as no line named.
std::optional<std::string> LineWord(int argc, char** argv) {
  std::optional<std::string> value;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word.starts_with(kLineWord)) value = std::string(word.substr(kLineWord.size()));
  }
  return value;
}

// A blank variable counts as unset, but a value that has other characters is passed on untrimmed.
std::optional<NamedLine> System::LineSetting() {
  const std::optional<std::string> value = GetEnv("TAMARACK_LINE");
  if (!value || Blank(*value)) return std::nullopt;
  return NamedLine{"TAMARACK_LINE", *value};
}

// The environment comes before the command line. The base class is named in the call because an
// unqualified one would call this override again without end.
std::optional<NamedLine> RealSystem::LineSetting() {
  if (std::optional<NamedLine> named = System::LineSetting()) return named;
  if (!lineWord_ || Blank(*lineWord_)) return std::nullopt;
  return NamedLine{"--line", *lineWord_};
}

// A variable set to nothing gives an empty string, not nullopt, so callers must test for both.
std::optional<std::string> RealSystem::GetEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// Gives 0, 0 when uname fails, and a minor of 0 when no number follows the first dot. For
// "6.1.0-18-amd64" the first parse stops at the dot with 6, the second at the next dot with 1.
std::pair<int, int> RealSystem::OsVersion() {
  utsname u{};
  if (uname(&u) != 0) return {0, 0};
  // "6.1.0-18-amd64": the leading numbers (from_chars, not scanf's large machinery at start-up).
  int major = 0, minor = 0;
  const char* end = u.release + std::strlen(u.release);
  const auto [afterMajor, ec] = std::from_chars(u.release, end, major);
  if (ec == std::errc() && afterMajor < end && *afterMajor == '.') {
    std::from_chars(afterMajor + 1, end, minor);
  }
  return {major, minor};
}

// Returns nullopt when there is no terminal to run a shell on, and -1 when the helper gives no
// status. The terminal's foreground group and blocking mode are put back before returning.
std::optional<int> RealSystem::RunShell() {
  if (!shellTerminal_ || shellTerminal_->Get() < 0) return std::nullopt;
  const int tty = shellTerminal_->Get();
  const pid_t session = getsid(0);
  // tcgetsid gives -1 for a terminal that controls no session of ours, so the test on `session`
  // keeps two failures from looking like a match.
  const bool controlling = session > 0 && tcgetsid(tty) == session;
  const pid_t foreground = controlling ? tcgetpgrp(tty) : -1;
  // The shell reads its terminal blocking, whatever the door's descriptor was set to.
  const int flags = fcntl(tty, F_GETFL);
  // O_NONBLOCK belongs to the open file, which duplicated and inherited descriptors share, so
  // clearing it here also reaches a child's copy. The old flags must therefore be restored
  // afterwards.
  if (flags >= 0 && (flags & O_NONBLOCK) != 0) fcntl(tty, F_SETFL, flags & ~O_NONBLOCK);
  // A confined door's shell comes from its helper, which has the same terminal.
  const int status =
      launcher_ ? launcher_->RunShell().value_or(-1) : RunShellOn(ShellProgram(), tty, controlling);
  if (foreground > 0) GiveTerminal(tty, foreground);
  if (flags >= 0 && (flags & O_NONBLOCK) != 0) fcntl(tty, F_SETFL, flags);
  return status;
}

void RealSystem::NoteLocalRun() {
  signals::EndWithoutLine();
}

// Text held back while standard error may be the caller's line is dropped here, not shown.
// Emptying the buffer makes a second call, such as the destructor's, do nothing.
void RealSystem::FlushErrorOutput() {
  if (pendingErrors_.empty()) return;
  if (!errorsToStderr_) {
    pendingErrors_.clear();
    return;
  }
  std::fwrite(pendingErrors_.data(), 1, pendingErrors_.size(), stderr);
  std::fflush(stderr);
  pendingErrors_.clear();
}

}  // namespace tamarack::platform

namespace tamarack::platform {

// syslog(3) would block the door when the log daemon stalls; this client never waits: the
// datagram is sent without blocking, and dropped when the daemon's queue is full or no daemon
// listens.
void RealSystem::ConnectSystemLog() {
  if (systemLogTried_) return;
  // Set before the attempt, so a failed connection is not tried again.
  systemLogTried_ = true;
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "/dev/log");
  if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    systemLog_ = fd;
  } else if (fd >= 0) {
    close(fd);
  }
}

void RealSystem::SystemLog(std::string_view text) {
  ConnectSystemLog();
  if (systemLog_ < 0) return;
  // "<13>Jan  4 19:40:12 marigold[123]: text": the user facility, notice level.
  char stamp[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // If the local time cannot be had, the stamp stays empty and the message still goes out.
  if (localtime_r(&now, &local) != nullptr) std::strftime(stamp, sizeof stamp, "%b %e %T", &local);
  std::string datagram = "<13>";
  datagram += stamp;
  datagram += ' ';
  datagram += logIdentity_;
  datagram += '[' + std::to_string(getpid()) + "]: ";
  // At most 2048 bytes of text are sent; a shorter text is taken whole.
  datagram.append(text.substr(0, 2048));
  (void)send(systemLog_, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

RealSystem::~RealSystem() {
  FlushErrorOutput();
  if (systemLog_ >= 0) close(systemLog_);
}

}  // namespace tamarack::platform
