// Raw and telnet stream backends of the caller's line.
#include "platform/serial/stream_line.h"

#include <utility>

namespace tamarack::platform {

RawLine::RawLine(System& system, int inFd, int outFd, std::string name)
    : DescriptorLine(system), inFd_(inFd), outFd_(outFd), name_(std::move(name)) {}

RawLine::~RawLine() {
  Close();
}

// Returns the first problem found, input end before output, such as "descriptor 5 (name) is not
// open", or an empty string when both ends will do.
std::string RawLine::Attach(const LineSettings&, LineEnd& in, LineEnd& out) {
  const auto named = [this](int fd) {
    return "descriptor " + std::to_string(fd) + " (" + name_ + ") ";
  };
  if (!DescribeEnd(inFd_, in)) return named(inFd_) + "is not open";
  if (!DescribeEnd(outFd_, out)) return named(outFd_) + "is not open";
  // A listening or unconnected socket would look like a caller who hung up at once.
  for (const LineEnd* end : {&in, &out}) {
    // An end that is no socket, such as a pipe, has no connection to check.
    if (!end->socket) continue;
    if (std::string problem = SocketProblem(end->fd); !problem.empty()) {
      return named(end->fd) + problem;
    }
  }
  return {};
}

TelnetLine::TelnetLine(System& system, int fd, std::string name)
    : RawLine(system, fd, fd, std::move(name)) {}

TelnetLine::~TelnetLine() {
  // Closes while core_ still exists; once ~RawLine runs, virtual calls no longer reach Encode or
  // Decode here.
  Close();
}

void TelnetLine::Decode(std::string_view wire, std::string& data, std::string& replies) {
  core_.Receive(wire, data);
  // Receive queues its answers in core_, so they are taken after it.
  replies += core_.TakeReplies();
}

void TelnetLine::Encode(std::string_view data, std::string& wire) {
  core_.Send(data, wire);
}

std::string TelnetLine::Greeting() {
  // Start only queues the offers; on a reopened line those already agreed are left out, so the
  // greeting may be empty.
  core_.Start();
  return core_.TakeReplies();
}

}  // namespace tamarack::platform
