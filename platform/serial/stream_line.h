// The caller on inherited descriptors that carry a byte stream: a socket or a pipe pair,
// either raw (the BBS has already cleaned the stream) or speaking telnet.
#pragma once

#include <memory>
#include <string>

#include "platform/serial/descriptor_line.h"
#include "platform/serial/telnet_core.h"

namespace tamarack::platform {

// Raw bytes both ways. The carrier is lost when the peer hangs up or the connection resets;
// DTR 0 closes our side. The descriptors themselves stay the BBS's: Close leaves them open.
class RawLine : public DescriptorLine {
 public:
  // `name` is how TAMARACK_LINE gave the descriptors, for messages.
  RawLine(System& system, int inFd, int outFd, std::string name);
  ~RawLine() override;

 protected:
  std::string Attach(const LineSettings& settings, LineEnd& in, LineEnd& out) override;
  void Detach() override {}

 private:
  int inFd_, outFd_;
  std::string name_;
};

// A telnet connection: the door's options are offered at Open, commands and subnegotiations
// are taken out of the input, 0xFF is doubled on output.
class TelnetLine final : public RawLine {
 public:
  TelnetLine(System& system, int fd, std::string name);
  ~TelnetLine() override;

 protected:
  void Decode(std::string_view wire, std::string& data, std::string& replies) override;
  void Encode(std::string_view data, std::string& wire) override;
  std::string Greeting() override;

 private:
  // Kept across Close and Open: the connection, and so what was agreed, stays the same.
  TelnetCore core_;
};

}  // namespace tamarack::platform
