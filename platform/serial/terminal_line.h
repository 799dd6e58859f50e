// The caller on a terminal device: a serial device, or the pseudo-terminal a BBS hands over as
// the door's standard input. Raw 8-bit mode while open; settings and modem lines put back as
// found at Close.
#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/serial/descriptor_line.h"

namespace tamarack::platform {

class TerminalLine : public DescriptorLine {
 public:
  // Where the terminal is found at Open.
  struct Source {
    enum class Kind { kPath, kCom, kInherited };
    Kind kind = Kind::kInherited;
    std::string path;  // kPath
    int inFd = 0;      // kInherited: the terminal the door was given (its standard input) ...
    int outFd = 1;     // ... and where to write when it cannot be opened afresh
    // kInherited: open the terminal afresh (a description of our own, non-blocking) when it
    // can be; otherwise the inherited descriptors are used as they are.
    bool reopen = true;
  };

  TerminalLine(System& system, Source source);
  ~TerminalLine() override;

  // The settings found at the last Open (for tests and the sysop's terminal).
  const termios& FoundSettings() const { return found_; }
  bool HasModemLines() const { return hasModem_; }
  bool Resettable() const override { return hasModem_; }
  // With modem lines: a little later than now, on the real clock's scale, so that a waiting
  // door looks at DCD again.
  std::optional<std::int64_t> NextEventMs() const override;

 protected:
  std::string Attach(const LineSettings& settings, LineEnd& in, LineEnd& out) override;
  void Detach() override;
  bool SetModemDtr(int level) override;
  void HangUp(const LineEnd& in, const LineEnd& out) override;
  bool ModemCarrierLost() override;
  // The modem-line ioctls (TIOCMGET, TIOCMSET, TIOCMBIS, TIOCMBIC) on the open terminal;
  // returns what ioctl returns.
  virtual int ModemIoctl(unsigned long request, int* bits);
  int TerminalFd() const { return fd_; }

 private:
  std::string OpenTerminal(const LineSettings& settings);
  termios RestoreSettings() const;

  Source source_;
  int fd_ = -1;         // the terminal while attached
  bool ownFd_ = false;  // fd_ was opened here and is closed at Detach
  int outFd_ = -1;      // where output goes
  termios found_{};     // as found at Open
  int foundModem_ = 0;  // modem lines as found at Open
  bool hasModem_ = false;
  int restoreSlot_ = -1;  // the signal handler's copy of found_
};

}  // namespace tamarack::platform
