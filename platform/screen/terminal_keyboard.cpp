// Reading and decoding the sysop's keys from a terminal.
#include "platform/screen/terminal_keyboard.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/screen/key_decoder.h"

namespace tamarack::platform {
namespace {

// Bounds on what is held: bytes not yet decoded, keys not yet taken. Past them, typing waits
// in the terminal's own buffer.
constexpr std::size_t kMaxPending = 1024;
constexpr std::size_t kMaxKeys = 256;

std::int64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

}  // namespace

TerminalKeyboard::TerminalKeyboard(std::shared_ptr<TerminalFd> fd, bool utf8, NowMs now)
    : fd_(std::move(fd)), utf8_(utf8), now_(now ? std::move(now) : NowMs(MonotonicMs)) {
  // One descriptor to poll for both the terminal and the ESC timer.
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (epoll_ >= 0) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd_->Get();
    epoll_ctl(epoll_, EPOLL_CTL_ADD, fd_->Get(), &ev);
    if (timer_ >= 0) {
      ev.data.fd = timer_;
      epoll_ctl(epoll_, EPOLL_CTL_ADD, timer_, &ev);
    }
  }
}

TerminalKeyboard::~TerminalKeyboard() {
  if (timer_ >= 0) close(timer_);
  if (epoll_ >= 0) close(epoll_);
}

void TerminalKeyboard::MarkClosed() {
  if (closed_) return;
  closed_ = true;
  // A hung-up terminal stays "ready" for ever; it must not keep waking the door's waits.
  if (epoll_ >= 0) epoll_ctl(epoll_, EPOLL_CTL_DEL, fd_->Get(), nullptr);
}

void TerminalKeyboard::ArmTimer(std::int64_t ms) {
  if (timer_ < 0) return;
  itimerspec when{};
  if (ms > 0) {
    when.it_value.tv_sec = static_cast<time_t>(ms / 1000);
    when.it_value.tv_nsec = static_cast<long>(ms % 1000 * 1000000);
  }
  timerfd_settime(timer_, 0, &when, nullptr);  // 0 disarms
}

void TerminalKeyboard::Pump() {
  if (timer_ >= 0) {
    std::uint64_t expirations = 0;
    ssize_t ignored = read(timer_, &expirations, sizeof expirations);
    (void)ignored;
  }
  // What waited before is decided first, so that a lone ESC is not joined to a later key.
  Decode();
  while (!closed_ && pending_.size() < kMaxPending) {
    pollfd p{fd_->Get(), POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) break;
    if ((p.revents & POLLIN) == 0) {
      if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) MarkClosed();
      break;
    }
    char buf[256];
    const std::size_t room = kMaxPending - pending_.size();
    const ssize_t n = read(fd_->Get(), buf, room < sizeof buf ? room : sizeof buf);
    if (n > 0) {
      if (pending_.empty()) pendingSince_ = now_();
      pending_.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      MarkClosed();
    }
  }
  Decode();
}

void TerminalKeyboard::Decode() {
  const std::int64_t now = now_();
  while (!pending_.empty() && keys_.size() < kMaxKeys) {
    // When the terminal is gone, nothing more can complete a sequence.
    const std::int64_t waited = closed_ ? kEscapeWaitMs : now - pendingSince_;
    KeyDecode d = DecodeKey(pending_, waited, utf8_);
    if (d.match == KeyMatch::kPartial) {
      ArmTimer(kEscapeWaitMs - waited > 0 ? kEscapeWaitMs - waited : 1);
      return;
    }
    pending_.erase(0, d.used > 0 ? d.used : 1);
    if (d.match == KeyMatch::kComplete && !d.key.empty()) keys_.push_back(std::move(d.key));
  }
  ArmTimer(0);
}

bool TerminalKeyboard::InputReady() {
  Pump();
  return !keys_.empty();
}

std::string TerminalKeyboard::ReadKey() {
  Pump();
  if (keys_.empty()) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

}  // namespace tamarack::platform
