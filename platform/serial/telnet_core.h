// The telnet protocol for a door's caller, without I/O: wire bytes in, the caller's data and
// the protocol's own replies out; the door's data in, wire bytes out. Built on libtelnet.
#pragma once

#include <string>
#include <string_view>

struct telnet_t;
union telnet_event_t;

namespace tamarack::platform {

class TelnetCore {
 public:
  TelnetCore();
  ~TelnetCore();
  TelnetCore(const TelnetCore&) = delete;
  TelnetCore& operator=(const TelnetCore&) = delete;

  // The door's offer, queued as replies: it echoes, go-ahead is suppressed, binary both ways.
  // Options already agreed are not offered again.
  void Start();
  // Wire bytes from the caller: the caller's data is appended to `data` (commands and
  // subnegotiations taken out, CR NUL and CR LF left to the caller's keys above the line);
  // answers are queued. The door agrees to no option that has subnegotiations, so every
  // subnegotiation is ignored, and no input is ever decompressed.
  void Receive(std::string_view wire, std::string& data);
  // The door's data as wire bytes (0xFF doubled), appended to `wire`.
  void Send(std::string_view data, std::string& wire);
  // Bytes the protocol itself must send (negotiation), taken from the queue.
  std::string TakeReplies();
  bool HasReplies() const { return !replies_.empty(); }

 private:
  // Where the caller's stream stands, as libtelnet would parse it.
  enum class Wire { kData, kIac, kOption, kSbOption, kSb, kSbIac };

  static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  void Data(std::string_view bytes);
  // Takes the subnegotiations out of `wire` before libtelnet sees it; the rest is appended
  // to `out` unchanged.
  void DropSubnegotiations(std::string_view wire, std::string& out);
  void AfterIac(unsigned char byte, std::string& out);

  telnet_t* telnet_ = nullptr;
  std::string* data_ = nullptr;  // where received data goes during Receive
  std::string* wire_ = nullptr;  // where sent bytes go during Send (else the reply queue)
  std::string replies_;
  Wire wireState_ = Wire::kData;
  std::size_t subnegotiated_ = 0;  // bytes of the subnegotiation being dropped
};

}  // namespace tamarack::platform
