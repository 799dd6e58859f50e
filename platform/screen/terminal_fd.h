// An open terminal descriptor shared by the sysop's view and keyboard; closed with the last.
#pragma once

#include <unistd.h>

namespace tamarack::platform {

class TerminalFd {
 public:
  explicit TerminalFd(int fd) : fd_(fd) {}
  ~TerminalFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  TerminalFd(const TerminalFd&) = delete;
  TerminalFd& operator=(const TerminalFd&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace tamarack::platform
