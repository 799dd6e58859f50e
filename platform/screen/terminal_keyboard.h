// The sysop's keyboard on a real terminal: bytes are read without waiting and decoded into
// the kit's keys. Its PollFd wakes the clock's wait when a key arrives, and also when a lone
// ESC has waited long enough to count as a key of its own.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/screen/terminal_fd.h"
#include "tamarack/platform/keyboard.h"

namespace tamarack::platform {

class TerminalKeyboard final : public Keyboard {
 public:
  using NowMs = std::function<std::int64_t()>;
  // `now` tells the time on a steady scale (the monotonic clock when empty).
  TerminalKeyboard(std::shared_ptr<TerminalFd> fd, bool utf8, NowMs now = {});
  ~TerminalKeyboard() override;
  TerminalKeyboard(const TerminalKeyboard&) = delete;
  TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;

  std::string ReadKey() override;
  bool InputReady() override;
  int PollFd() const override { return epoll_; }
  // The terminal has gone away (hung up or closed): no more keys.
  bool Closed() const { return closed_; }

 private:
  void Pump();
  void Decode();
  void MarkClosed();
  void ArmTimer(std::int64_t ms);

  std::shared_ptr<TerminalFd> fd_;
  bool utf8_;
  NowMs now_;
  int epoll_ = -1;
  int timer_ = -1;
  bool closed_ = false;
  std::string pending_;
  std::int64_t pendingSince_ = 0;
  std::deque<std::string> keys_;
};

}  // namespace tamarack::platform
