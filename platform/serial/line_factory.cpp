// Choosing the caller's line from TAMARACK_LINE.
#include "platform/serial/line_factory.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/serial/line_choice.h"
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

LineChoice ChoiceOf(System& system) {
  const std::optional<std::string> value = system.GetEnv("TAMARACK_LINE");
  return ParseLineChoice(value ? std::optional<std::string_view>(*value) : std::nullopt);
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

}  // namespace

std::unique_ptr<SerialLine> MakeCallerLine(System& system) {
  const LineChoice choice = ChoiceOf(system);
  using Source = TerminalLine::Source;
  switch (choice.kind) {
    case LineKind::kStdio:
      if (isatty(STDIN_FILENO)) {
        return std::make_unique<TerminalLine>(system, Source{Source::Kind::kInherited, {}, 0, 1});
      }
      return std::make_unique<RawLine>(system, STDIN_FILENO, STDOUT_FILENO, "standard I/O");
    case LineKind::kCom:
      return std::make_unique<TerminalLine>(system, Source{Source::Kind::kCom, {}});
    case LineKind::kDevice:
      return std::make_unique<TerminalLine>(system, Source{Source::Kind::kPath, choice.path});
    case LineKind::kRaw:
      return std::make_unique<RawLine>(system, choice.inFd, choice.outFd,
                                       "TAMARACK_LINE=fd:" + std::to_string(choice.inFd));
    case LineKind::kTelnet:
      return std::make_unique<TelnetLine>(system, choice.inFd,
                                          "TAMARACK_LINE=telnet:" + std::to_string(choice.inFd));
    case LineKind::kInvalid:
      break;
  }
  return std::make_unique<UnusableLine>(system, choice.problem);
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
    case LineKind::kCom:
    case LineKind::kInvalid:
      break;
  }
  return -1;
}

std::string CallerTerminalPath(System& system) {
  const LineChoice choice = ChoiceOf(system);
  return choice.kind == LineKind::kDevice ? choice.path : std::string();
}

}  // namespace tamarack::platform
