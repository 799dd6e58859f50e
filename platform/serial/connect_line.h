// The caller's line as a connection the door makes to a listener the board opened
// (TAMARACK_LINE=tcp:HOST:PORT, telnet-tcp:HOST:PORT, unix:PATH): raw bytes, or telnet. Only
// this machine is connected to unless the sysop allows another; a connect is given up after a
// bounded wait.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/serial/descriptor_line.h"
#include "platform/serial/telnet_core.h"

namespace tamarack::platform {

// How long a listener has to take the connection.
inline constexpr std::int64_t kConnectTimeoutMs = 5000;

struct ConnectTarget {
  bool unixSocket = false;  // a unix-domain socket at `path`; otherwise TCP to host:port
  std::string host;
  int port = 0;
  std::string path;
};

// What a host written on the line is, before any name is looked up.
enum class HostClass {
  kLoopbackAddress,  // an IPv4 address in 127.0.0.0/8, or ::1 (also as ::ffff:127.x.y.z)
  kLocalhostName,    // the name localhost, in any letter case: 127.0.0.1, then ::1 (no lookup)
  kOther,            // any other address or name
};
HostClass ClassifyHost(std::string_view host);

// Whether `address` is a loopback address (127.0.0.0/8, ::1, ::ffff:127.0.0.0/104).
bool IsLoopback(const sockaddr* address);

// A connected socket (close-on-exec), or -1 and the reason in `problem`.
struct Connection {
  int fd = -1;
  std::string problem;
};

// Connects to `target` within `timeoutMs`, trying each address of the host in turn. Without
// `allowRemote` a TCP host must be loopback (ClassifyHost; localhost's every address loopback)
// and other names are refused without a lookup. A SIGHUP or SIGTERM ends the wait.
Connection ConnectTo(const ConnectTarget& target, bool allowRemote, std::int64_t timeoutMs);

// The line over the connection: made at the first Open and kept, like an inherited line, until
// the line goes away; a connection that failed is not tried again.
class ConnectLine final : public DescriptorLine {
 public:
  // `name` is how the sysop gave the line ("TAMARACK_LINE=tcp:..."), for messages.
  ConnectLine(System& system, ConnectTarget target, bool telnet, bool allowRemote,
              std::string name);
  ~ConnectLine() override;

 protected:
  std::string Attach(const LineSettings& settings, LineEnd& in, LineEnd& out) override;
  void Detach() override {}
  void Decode(std::string_view wire, std::string& data, std::string& replies) override;
  void Encode(std::string_view data, std::string& wire) override;
  std::string Greeting() override;

 private:
  ConnectTarget target_;
  bool telnet_;
  bool allowRemote_;
  std::string name_;
  int fd_ = -1;
  std::string failure_;  // why the connection could not be made
  TelnetCore core_;      // telnet only; what was agreed stays for the connection's life
};

}  // namespace tamarack::platform
