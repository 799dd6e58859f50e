// Choosing the caller's line from TAMARACK_LINE, the --line= word or the DOOR32.SYS handle.
#include "platform/serial/line_factory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <utility>
#include <vector>

#include "platform/serial/charset_line.h"
#include "platform/serial/connect_line.h"
#include "platform/serial/line_choice.h"
#include "platform/serial/line_wrapper.h"
#include "platform/serial/stream_line.h"
#include "platform/serial/terminal_line.h"

namespace tamarack::platform {
namespace {

// A line that cannot be used: Open gives the message once and the carrier is lost at once.
class UnusableLine final : public DescriptorLine {
 public:
  UnusableLine(System& system, std::string problem)
      : DescriptorLine(system), problem_(std::move(problem)) {}
  ~UnusableLine() override { Close(); }

 protected:
  std::string Attach(const LineSettings&, LineEnd&, LineEnd&) override { return problem_; }
  void Detach() override {}

 private:
  std::string problem_;
};

constexpr const char* kHandleName = "the DOOR32.SYS handle";

// What a DOOR32.SYS handle is: a socket or a terminal to use, or why it cannot be the caller's.
struct HandleCheck {
  enum class Use { kSocket, kTerminal, kNone };
  Use use = Use::kNone;
  std::string problem;  // kNone: "is not open", "is a listening socket"...
};

HandleCheck CheckHandle(int fd, const std::function<bool(int)>& inherited) {
  struct stat st {};
  if (fcntl(fd, F_GETFD) < 0 || fstat(fd, &st) != 0) {
    return {HandleCheck::Use::kNone, "is not open"};
  }
  if (inherited && !inherited(fd)) {
    return {HandleCheck::Use::kNone, "was not open when the door started (it is the door's own)"};
  }
  if (S_ISSOCK(st.st_mode)) {
    std::string problem = SocketProblem(fd);
    if (!problem.empty()) return {HandleCheck::Use::kNone, std::move(problem)};
    return {HandleCheck::Use::kSocket, {}};
  }
  if (isatty(fd)) return {HandleCheck::Use::kTerminal, {}};
  return {HandleCheck::Use::kNone, "is not a socket or a terminal"};
}

// Whether descriptor `fd` can carry the caller on its own: a terminal, a pipe, or a connected
// stream socket.
bool CarriesCaller(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  if (S_ISSOCK(st.st_mode)) return SocketProblem(fd).empty();
  return S_ISFIFO(st.st_mode) || isatty(fd);
}

// The door's standard input and output can be the caller's line: a terminal on standard input
// (the line writes to it as well), or each of them a pipe or a connected socket.
bool StandardIoCarriesCaller() {
  if (isatty(STDIN_FILENO)) return true;
  return CarriesCaller(STDIN_FILENO) && CarriesCaller(STDOUT_FILENO);
}

// The line when the sysop named none: the door's standard I/O, or the DOOR32.SYS handle the
// kit hands over before the first Open. Every call goes to the line in use.
class DefaultLine final : public LineWrapper {
 public:
  DefaultLine(System& system, std::unique_ptr<SerialLine> standardIo,
              std::function<bool(int)> inherited)
      : LineWrapper(std::move(standardIo)), system_(system), inherited_(std::move(inherited)) {}

  bool AdoptHandle(int fd) override {
    if (opened_ || fd < 0) return false;
    struct stat st {};
    const bool socket = fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
    if (fd == STDIN_FILENO && !socket) return false;  // standard input: in use already
    const HandleCheck handle = CheckHandle(fd, inherited_);
    if (handle.use == HandleCheck::Use::kSocket) {
      const std::optional<std::string> mode = system_.GetEnv("TAMARACK_HANDLE");
      switch (ParseHandleMode(mode ? std::optional<std::string_view>(*mode) : std::nullopt)) {
        case HandleMode::kRaw:
          Replace(std::make_unique<RawLine>(system_, fd, fd, kHandleName));
          break;
        case HandleMode::kTelnet:
          Replace(std::make_unique<TelnetLine>(system_, fd, kHandleName));
          break;
        case HandleMode::kInvalid:
          Replace(std::make_unique<UnusableLine>(
              system_, "TAMARACK_HANDLE=" + *mode + " is not understood; use raw or telnet"));
          break;
      }
      return true;
    }
    if (handle.use == HandleCheck::Use::kTerminal) {
      using Source = TerminalLine::Source;
      Replace(
          std::make_unique<TerminalLine>(system_, Source{Source::Kind::kInherited, {}, fd, fd}));
      return true;
    }
    // A handle that is not there: a board that runs the door on its standard I/O may still
    // write one (WWIV's STDIO mode, Maximus-NG's xtern_run), so standard I/O is the line when
    // it can be.
    const std::string name =
        "descriptor " + std::to_string(fd) + " (" + kHandleName + ") " + handle.problem;
    if (StandardIoCarriesCaller()) {
      TellAboutLine(system_, notices_,
                    "the caller's line: " + name + "; the caller is taken to be on standard I/O");
      return false;
    }
    Replace(std::make_unique<UnusableLine>(
        system_, name + ", and standard I/O is not a terminal, a pipe or a connected socket: the "
                        "door has no line to the caller"));
    return true;
  }

  void Open(const LineSettings& settings) override {
    opened_ = true;
    line_->Open(settings);
  }
  std::vector<std::string> TakeNotices() override {
    std::vector<std::string> notices = std::exchange(notices_, {});
    for (std::string& notice : line_->TakeNotices()) notices.push_back(std::move(notice));
    return notices;
  }

 private:
  System& system_;
  std::function<bool(int)> inherited_;  // the process was started with the descriptor
  std::vector<std::string> notices_;
  bool opened_ = false;
};

LineChoice ChoiceOf(System& system) {
  const std::optional<NamedLine> named = system.LineSetting();
  if (!named) return LineChoice{};
  return ParseLineChoice(named->value, named->origin);
}

// How the sysop gave the line, for messages: "TAMARACK_LINE=fd:5", "--line=unix:/run/x".
std::string NameOf(System& system) {
  const std::optional<NamedLine> named = system.LineSetting();
  return named ? named->origin + "=" + named->value : std::string("TAMARACK_LINE");
}

// The standard descriptor (0, 1 or 2) that is the terminal at `path`, or -1.
int StandardFdOf(const std::string& path) {
  struct stat device {};
  if (stat(path.c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) return -1;
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat st {};
    if (isatty(fd) && fstat(fd, &st) == 0 && st.st_rdev == device.st_rdev) return fd;
  }
  return -1;
}

std::unique_ptr<SerialLine> StandardIoLine(System& system) {
  using Source = TerminalLine::Source;
  if (isatty(STDIN_FILENO)) {
    return std::make_unique<TerminalLine>(system, Source{Source::Kind::kInherited, {}, 0, 1});
  }
  return std::make_unique<RawLine>(system, STDIN_FILENO, STDOUT_FILENO, "standard I/O");
}

}  // namespace

namespace {

std::unique_ptr<SerialLine> BareCallerLine(System& system,
                                           const std::function<bool(int)>& inherited) {
  if (!system.LineSetting()) {
    return std::make_unique<DefaultLine>(system, StandardIoLine(system), inherited);
  }
  const LineChoice choice = ChoiceOf(system);
  using Source = TerminalLine::Source;
  const bool allowRemote = system.GetEnv("TAMARACK_ALLOW_REMOTE").value_or("") == "1";
  switch (choice.kind) {
    case LineKind::kStdio:
      return StandardIoLine(system);
    case LineKind::kCom:
      return std::make_unique<TerminalLine>(system, Source{Source::Kind::kCom, {}});
    case LineKind::kDevice:
      return std::make_unique<TerminalLine>(system, Source{Source::Kind::kPath, choice.path});
    case LineKind::kRaw:
      return std::make_unique<RawLine>(system, choice.inFd, choice.outFd, NameOf(system));
    case LineKind::kTelnet:
      return std::make_unique<TelnetLine>(system, choice.inFd, NameOf(system));
    case LineKind::kTcp:
    case LineKind::kTelnetTcp:
      return std::make_unique<ConnectLine>(
          system, ConnectTarget{false, choice.host, choice.port, {}},
          choice.kind == LineKind::kTelnetTcp, allowRemote, NameOf(system));
    case LineKind::kUnix:
      return std::make_unique<ConnectLine>(system, ConnectTarget{true, {}, 0, choice.path}, false,
                                           allowRemote, NameOf(system));
    case LineKind::kInvalid:
      break;
  }
  return std::make_unique<UnusableLine>(system, choice.problem);
}

}  // namespace

// Every line in the caller's conventions: their character set (TAMARACK_CHARSET) and their
// line ends.
std::unique_ptr<SerialLine> MakeCallerLine(System& system, std::function<bool(int)> inherited) {
  return WithCharset(system, BareCallerLine(system, inherited));
}

int CallerTerminalFd(System& system) {
  const LineChoice choice = ChoiceOf(system);
  switch (choice.kind) {
    case LineKind::kStdio:
      return isatty(STDIN_FILENO) ? STDIN_FILENO : -1;
    case LineKind::kDevice:
      return StandardFdOf(choice.path);
    case LineKind::kRaw:
    case LineKind::kTelnet:
      return isatty(choice.inFd) ? choice.inFd : -1;
    default:
      break;
  }
  return -1;
}

std::string CallerTerminalPath(System& system) {
  const LineChoice choice = ChoiceOf(system);
  return choice.kind == LineKind::kDevice ? choice.path : std::string();
}

}  // namespace tamarack::platform
