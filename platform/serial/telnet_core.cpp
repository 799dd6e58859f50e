// The telnet protocol core over libtelnet.
#include "platform/serial/telnet_core.h"

#include <libtelnet.h>

#include <new>

namespace tamarack::platform {
namespace {

// What the door agrees to: it will echo (the caller's side must not), both sides suppress
// go-ahead, and both send binary so every byte of the PC character set goes through. None of
// these has a subnegotiation; compression (COMPRESS2) is refused.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

struct Offer {
  unsigned char command;
  unsigned char option;
};
constexpr Offer kOffers[] = {
    {TELNET_WILL, TELNET_TELOPT_ECHO}, {TELNET_WILL, TELNET_TELOPT_SGA},
    {TELNET_DO, TELNET_TELOPT_SGA},    {TELNET_WILL, TELNET_TELOPT_BINARY},
    {TELNET_DO, TELNET_TELOPT_BINARY},
};

constexpr char kIac = static_cast<char>(TELNET_IAC);
// Subnegotiation bytes after which an unended one is given up (libtelnet's own buffer limit).
constexpr std::size_t kSubnegotiationCap = 16384;

}  // namespace

TelnetCore::TelnetCore() {
  telnet_ = telnet_init(kOptions, &TelnetCore::OnEvent, 0, this);
  if (telnet_ == nullptr) throw std::bad_alloc();
}

TelnetCore::~TelnetCore() {
  telnet_free(telnet_);
}

void TelnetCore::Start() {
  // libtelnet keeps the state of each option and sends nothing for one already agreed.
  for (const Offer& o : kOffers) telnet_negotiate(telnet_, o.command, o.option);
}

void TelnetCore::Receive(std::string_view wire, std::string& data) {
  data_ = &data;
  if (wireState_ == Wire::kData && wire.find(kIac) == std::string_view::npos) {
    telnet_recv(telnet_, wire.data(), wire.size());
  } else {
    std::string passed;
    DropSubnegotiations(wire, passed);
    telnet_recv(telnet_, passed.data(), passed.size());
  }
  data_ = nullptr;
}

// libtelnet acts on some subnegotiations whatever was agreed (built with zlib, IAC SB COMPRESS2
// makes it inflate all later input), so none reaches it.
void TelnetCore::DropSubnegotiations(std::string_view wire, std::string& out) {
  for (const char ch : wire) {
    const auto byte = static_cast<unsigned char>(ch);
    switch (wireState_) {
      case Wire::kData:
        if (byte == TELNET_IAC) {
          wireState_ = Wire::kIac;
        } else {
          out.push_back(ch);
        }
        break;
      case Wire::kIac:
        AfterIac(byte, out);
        break;
      case Wire::kOption:  // WILL, WONT, DO or DONT and this option
        out.push_back(ch);
        wireState_ = Wire::kData;
        break;
      case Wire::kSbOption:
        subnegotiated_ = 0;
        wireState_ = Wire::kSb;
        break;
      case Wire::kSb:
        if (byte == TELNET_IAC) {
          wireState_ = Wire::kSbIac;
        } else if (++subnegotiated_ > kSubnegotiationCap) {
          wireState_ = Wire::kData;  // as libtelnet gives up on an endless one
        }
        break;
      case Wire::kSbIac:
        if (byte == TELNET_SE) {
          wireState_ = Wire::kData;
        } else if (byte == TELNET_IAC) {
          wireState_ = Wire::kSb;  // a 0xFF of its data
        } else {
          AfterIac(byte, out);  // IAC and a command end it; the command counts
        }
        break;
    }
  }
}

// The byte after an IAC: SB begins a subnegotiation, dropped whole; anything else goes on with
// its IAC.
void TelnetCore::AfterIac(unsigned char byte, std::string& out) {
  if (byte == TELNET_SB) {
    wireState_ = Wire::kSbOption;
    return;
  }
  out.push_back(static_cast<char>(TELNET_IAC));
  out.push_back(static_cast<char>(byte));
  wireState_ = byte >= TELNET_WILL && byte <= TELNET_DONT ? Wire::kOption : Wire::kData;
}

void TelnetCore::Send(std::string_view data, std::string& wire) {
  wire_ = &wire;
  telnet_send(telnet_, data.data(), data.size());
  wire_ = nullptr;
}

std::string TelnetCore::TakeReplies() {
  std::string out;
  out.swap(replies_);
  return out;
}

// The caller's data as it came: CR NUL and CR LF are folded above every kind of line, with the
// other line ends (CallerKeys).
void TelnetCore::Data(std::string_view bytes) {
  if (data_ != nullptr) data_->append(bytes);
}

void TelnetCore::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
  auto& core = *static_cast<TelnetCore*>(self);
  switch (event->type) {
    case TELNET_EV_DATA:
      core.Data(std::string_view(event->data.buffer, event->data.size));
      break;
    case TELNET_EV_SEND:
      (core.wire_ != nullptr ? *core.wire_ : core.replies_)
          .append(event->data.buffer, event->data.size);
      break;
    default:
      // Commands, agreed options, subnegotiations, warnings and protocol errors: nothing for
      // the door to do; libtelnet has already answered what needs an answer.
      break;
  }
}

}  // namespace tamarack::platform
