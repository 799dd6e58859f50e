// The terminal-device backend of the caller's line.
#include "platform/serial/terminal_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/serial/line_choice.h"
#include "platform/signals.h"

namespace tamarack::platform {
namespace {

struct Speed {
  long bits;
  speed_t code;
};
constexpr Speed kSpeeds[] = {
    {110, B110},       {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},
    {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

// How often a waiting line looks at DCD: a carrier drop on a device that ignores it
// (CLOCAL) reaches no descriptor, so only looking finds it.
constexpr int kModemCheckMs = 250;

constexpr tcflag_t kDataBits[] = {CS5, CS6, CS7, CS8};  // 5 to 8 data bits

std::string ErrnoText(std::string_view what) {
  return std::string(what) + ": " + std::strerror(errno);
}

bool SameDevice(int a, int b) {
  struct stat sa {
  }, sb{};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && S_ISCHR(sa.st_mode) &&
         sa.st_rdev == sb.st_rdev;
}

// Raw 8-bit mode: no echo, no line editing, no signals from the caller's keys, no output
// processing. Speed, data bits and parity are left alone here.
void MakeRaw(termios& t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF | IXANY | IMAXBEL | IUCLC);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOPRT | ECHOKE |
                                      ICANON | ISIG | IEXTEN);
  t.c_cflag |= CREAD;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

// Flow control 0 none, 1 XON/XOFF, 2 RTS/CTS, any other value both.
void SetFlowControl(termios& t, int flow) {
  const bool soft = flow != 0 && flow != 2;
  const bool hard = flow != 0 && flow != 1;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
  t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  if (soft) t.c_iflag |= IXON | IXOFF;
  if (hard) t.c_cflag |= CRTSCTS;
}

// Speed, data bits and parity when the kit asks for a speed; "" or what cannot be used.
std::string SetLineFormat(termios& t, const LineSettings& s) {
  if (s.speed == 0) return {};
  const Speed* speed = nullptr;
  for (const Speed& sp : kSpeeds) {
    if (sp.bits == s.speed) speed = &sp;
  }
  if (speed == nullptr) return "a speed of " + std::to_string(s.speed) + " bit/s is not supported";
  if (s.dataBits < 5 || s.dataBits > 8) {
    return std::to_string(s.dataBits) + " data bits are not supported";
  }
  if (s.parity < 0 || s.parity > 2) return "parity " + std::to_string(s.parity) + " is unknown";
  cfsetispeed(&t, speed->code);
  cfsetospeed(&t, speed->code);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD);
  t.c_cflag |= kDataBits[s.dataBits - 5];
  if (s.parity == 1) t.c_cflag |= PARENB | PARODD;  // 1 odd
  if (s.parity == 2) t.c_cflag |= PARENB;           // 2 even
  return {};
}

}  // namespace

TerminalLine::TerminalLine(System& system, Source source)
    : DescriptorLine(system), source_(std::move(source)) {}

TerminalLine::~TerminalLine() {
  Close();
}

std::string TerminalLine::OpenTerminal(const LineSettings& settings) {
  std::string path = source_.path;
  if (source_.kind == Source::Kind::kCom) {
    const auto device = ComDevicePath(settings.port);
    if (!device) {
      return "TAMARACK_LINE=com: port " + std::to_string(settings.port) +
             " is not COM1 to COM4 (an I/O base address cannot be used on Linux); name the "
             "device instead, for example TAMARACK_LINE=/dev/ttyS0";
    }
    path = *device;
  }
  if (source_.kind != Source::Kind::kInherited) {
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return ErrnoText("cannot open " + path);
    if (!isatty(fd_)) {
      close(fd_);
      fd_ = -1;
      return path + " is not a terminal device";
    }
    ownFd_ = true;
    outFd_ = fd_;
    return {};
  }
  if (!isatty(source_.inFd)) return "standard input is not a terminal";
  // A description of our own can be non-blocking without changing the BBS's; a pseudo-
  // terminal's master side is never reopened (that would make a new one). The descriptor's
  // /proc link opens the same device without looking its name up; by name where /proc is not
  // there.
  int ptyNumber = 0;
  if (source_.reopen && ioctl(source_.inFd, TIOCGPTN, &ptyNumber) != 0) {
    const std::string self = "/proc/self/fd/" + std::to_string(source_.inFd);
    char name[256] = {};
    int fd = open(self.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && ttyname_r(source_.inFd, name, sizeof name) == 0 &&
        std::string_view(name).find("ptmx") == std::string_view::npos) {
      fd = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd >= 0 && SameDevice(fd, source_.inFd)) {
      fd_ = outFd_ = fd;
      ownFd_ = true;
      return {};
    }
    if (fd >= 0) close(fd);
  }
  fd_ = source_.inFd;
  outFd_ = fcntl(source_.outFd, F_GETFL) >= 0 ? source_.outFd : source_.inFd;
  ownFd_ = false;
  return {};
}

std::string TerminalLine::Attach(const LineSettings& settings, LineEnd& in, LineEnd& out) {
  std::string problem = OpenTerminal(settings);
  termios raw{};
  if (problem.empty() && tcgetattr(fd_, &found_) != 0) problem = ErrnoText("terminal settings");
  if (problem.empty()) {
    raw = found_;
    MakeRaw(raw);
    SetFlowControl(raw, settings.flowControl);
    problem = SetLineFormat(raw, settings);
  }
  if (problem.empty() && (!DescribeEnd(fd_, in) || !DescribeEnd(outFd_, out))) {
    problem = ErrnoText("the terminal's descriptors");
  }
  if (problem.empty() && tcsetattr(fd_, TCSANOW, &raw) != 0) {
    problem = ErrnoText("cannot set the terminal to raw mode");
  }
  if (!problem.empty()) {
    if (ownFd_ && fd_ >= 0) close(fd_);
    fd_ = outFd_ = -1;
    ownFd_ = false;
    return problem;
  }
  hasModem_ = ModemIoctl(TIOCMGET, &foundModem_) == 0;
  if (hasModem_) {
    int up = TIOCM_DTR | TIOCM_RTS;
    ModemIoctl(TIOCMBIS, &up);
  }
  restoreSlot_ = signals::RegisterTerminalRestore(fd_, RestoreSettings(), {});
  return {};
}

termios TerminalLine::RestoreSettings() const {
  termios restore = found_;
  // Closing a device we opened may be its last close; hang-up-on-close would then drop the
  // caller, so it is left off. The inherited terminal stays open and gets exactly its own.
  if (source_.kind != Source::Kind::kInherited) restore.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  return restore;
}

void TerminalLine::Detach() {
  const termios restore = RestoreSettings();
  tcsetattr(fd_, TCSANOW, &restore);
  if (hasModem_) ModemIoctl(TIOCMSET, &foundModem_);
  signals::UnregisterTerminalRestore(restoreSlot_);
  restoreSlot_ = -1;
  if (ownFd_) close(fd_);
  fd_ = outFd_ = -1;
  ownFd_ = false;
  hasModem_ = false;
}

bool TerminalLine::SetModemDtr(int level) {
  if (!hasModem_ || fd_ < 0) return false;
  int dtr = TIOCM_DTR;
  ModemIoctl(level != 0 ? TIOCMBIS : TIOCMBIC, &dtr);
  return true;
}

void TerminalLine::HangUp(const LineEnd&, const LineEnd&) {
  if (source_.kind != Source::Kind::kInherited) return;  // our own descriptor is closed already
  // The door's standard input and output let go of the caller's terminal.
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) return;
  const bool outIsTerminal = source_.outFd != source_.inFd && isatty(source_.outFd) &&
                             SameDevice(source_.outFd, source_.inFd);
  if (outIsTerminal) dup2(null, source_.outFd);
  dup2(null, source_.inFd);
  close(null);
}

bool TerminalLine::ModemCarrierLost() {
  if (!hasModem_ || fd_ < 0) return false;
  int bits = 0;
  if (ModemIoctl(TIOCMGET, &bits) != 0) return false;  // a hung-up device fails its reads too
  return (bits & TIOCM_CAR) == 0;
}

std::optional<std::int64_t> TerminalLine::NextEventMs() const {
  if (!hasModem_ || fd_ < 0) return std::nullopt;
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000 + kModemCheckMs;
}

int TerminalLine::ModemIoctl(unsigned long request, int* bits) {
  return ioctl(fd_, request, bits);
}

}  // namespace tamarack::platform
