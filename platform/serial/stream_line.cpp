// Raw and telnet stream backends of the caller's line.
#include "platform/serial/stream_line.h"

#include <utility>

namespace tamarack::platform {

// Carries the caller over descriptors opened elsewhere. Attach describes both ends, or returns a
// message naming the one that is not open. The telnet variant reuses that with one descriptor for
// both ways and passes the bytes through its TelnetCore.
RawLine::RawLine(System& system, int inFd, int outFd, std::string name)
    : DescriptorLine(system), inFd_(inFd), outFd_(outFd), name_(std::move(name)) {}

RawLine::~RawLine() {
  Close();
}

std::string RawLine::Attach(const LineSettings&, LineEnd& in, LineEnd& out) {
  if (!DescribeEnd(inFd_, in))
    return "descriptor " + std::to_string(inFd_) + " (" + name_ + ") is not open";
  if (!DescribeEnd(outFd_, out))
    return "descriptor " + std::to_string(outFd_) + " (" + name_ + ") is not open";
  return {};
}

TelnetLine::TelnetLine(System& system, int fd, std::string name)
    : RawLine(system, fd, fd, std::move(name)) {}

TelnetLine::~TelnetLine() {
  // Needed besides the Close in ~RawLine, which runs when core_ and the telnet overrides are
  // already gone.
  Close();
}

void TelnetLine::Decode(std::string_view wire, std::string& data, std::string& replies) {
  core_.Receive(wire, data);
  replies += core_.TakeReplies();
}

void TelnetLine::Encode(std::string_view data, std::string& wire) {
  core_.Send(data, wire);
}

std::string TelnetLine::Greeting() {
  core_.Start();
  return core_.TakeReplies();
}

}  // namespace tamarack::platform
