// A pseudo-terminal pair for tests of the real terminal code: the test holds the master side
// (what a terminal emulator would), the code under test gets the slave.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace tamarack::testing {

class Pty {
 public:
  Pty(int rows = 25, int cols = 80) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const char* name = ptsname(master_);
    if (name == nullptr) return;
    slaveName_ = name;
    slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    Resize(rows, cols);
  }
  ~Pty() {
    CloseMaster();
    if (slave_ >= 0) close(slave_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool Ok() const { return master_ >= 0 && slave_ >= 0; }
  int Master() const { return master_; }
  int Slave() const { return slave_; }
  // A descriptor of the slave side for the code under test to own.
  int OpenSlave() const { return open(slaveName_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC); }
  const std::string& SlaveName() const { return slaveName_; }

  void Resize(int rows, int cols) const {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  void MakeRaw() const {
    termios t{};
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
  }
  // Bytes typed at the terminal.
  void Type(std::string_view bytes) const {
    ssize_t ignored = write(master_, bytes.data(), bytes.size());
    (void)ignored;
  }
  // What the code wrote up to now: a marker is written behind it on the slave side and the
  // master is read until the marker comes out (bounded by `timeoutMs`).
  std::string Drain(int timeoutMs = 5000) const {
    static constexpr std::string_view kMarker = "\x1B[5n";
    ssize_t ignored = write(slave_, kMarker.data(), kMarker.size());
    (void)ignored;
    std::string out;
    while (out.size() < kMarker.size() ||
           out.compare(out.size() - kMarker.size(), kMarker.size(), kMarker) != 0) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, timeoutMs) <= 0 || (p.revents & POLLIN) == 0) return out;
      char buf[4096];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return out;
      out.append(buf, static_cast<std::size_t>(n));
    }
    out.resize(out.size() - kMarker.size());
    return out;
  }
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slaveName_;
};

}  // namespace tamarack::testing
