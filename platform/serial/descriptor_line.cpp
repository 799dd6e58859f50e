// The shared working of the Linux line backends.
#include "platform/serial/descriptor_line.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "platform/signals.h"

namespace tamarack::platform {
namespace {

constexpr std::size_t kReadChunk = 4096;
constexpr std::size_t kReceiveCap = 64 * 1024;  // past this the kernel holds the rest
constexpr std::size_t kReplyCap = 64 * 1024;    // answers to a caller who never reads
constexpr int kReadsPerPump = 16;
// While Transmit waits for room it looks at the modem lines this often.
constexpr int kWritableCheckMs = 250;

bool WouldBlock(int e) {
  return e == EAGAIN || e == EWOULDBLOCK;
}

}  // namespace

bool DescribeEnd(int fd, LineEnd& end) {
  const int flags = fd >= 0 ? fcntl(fd, F_GETFL) : -1;
  struct stat st {};
  if (flags < 0 || fstat(fd, &st) != 0) return false;
  end.fd = fd;
  end.socket = S_ISSOCK(st.st_mode);
  end.blocking = (flags & O_NONBLOCK) == 0;
  return true;
}

void DescriptorLine::Open(const LineSettings& settings) {
  if (open_) Close();
  open_ = true;
  // From now on SIGPIPE is ignored and SIGHUP and SIGTERM mark the line lost, for the rest of
  // the run: a signal during a line reset must still end the door through its ordinary path.
  signals::Install();
  signals::SetLineWatching(true);
  if (dropped_) {
    NoteLost();
    return;
  }
  lost_ = false;
  lossReported_ = false;
  const std::string problem = Attach(settings, in_, out_);
  if (!problem.empty()) {
    if (!complained_) system_.ErrorOutput("Tamarack: the caller's line: " + problem + "\n");
    complained_ = true;
    NoteLost();
    return;
  }
  attached_ = true;
  replies_ += Greeting();
  if (signals::HangupRequested()) {
    NoteLost();
    return;
  }
  FlushReplies();
}

void DescriptorLine::Close() {
  if (!open_) return;
  if (attached_) Detach();
  attached_ = false;
  open_ = false;
}

int DescriptorLine::ReadChar() {
  if (rxPos_ == rx_.size()) Pump();
  if (rxPos_ == rx_.size()) return 0;
  const int c = static_cast<unsigned char>(rx_[rxPos_++]);
  if (rxPos_ == rx_.size()) {
    rx_.clear();
    rxPos_ = 0;
  }
  return c;
}

bool DescriptorLine::CarrierLost() {
  if (!open_) return true;
  if (!lost_ && signals::HangupRequested()) NoteLost();
  if (!lost_ && ModemCarrierLost()) NoteLost();
  if (!lost_) Pump();
  if (lost_) lossReported_ = true;
  return lost_;
}

bool DescriptorLine::InputReady() {
  if (rxPos_ < rx_.size()) return true;
  if (open_ && !lost_ && ModemCarrierLost()) NoteLost();
  Pump();
  if (rxPos_ < rx_.size()) return true;
  if (lost_ && !lossReported_) {
    lossReported_ = true;
    return true;
  }
  return false;
}

int DescriptorLine::PollFd() const {
  return open_ && attached_ && !lost_ ? in_.fd : -1;
}

void DescriptorLine::Transmit(std::string_view bytes) {
  if (!open_) return;
  if (!lost_ && (signals::HangupRequested() || ModemCarrierLost())) NoteLost();
  if (lost_) {
    Event().Raise();
    return;
  }
  // Protocol answers still waiting go first and whole: a half-sent one must not be split.
  std::string wire;
  wire.swap(replies_);
  Encode(bytes, wire);
  if (!Send(wire)) Event().Raise();
}

void DescriptorLine::SetDtr(int level) {
  if (!open_ || !attached_) return;
  if (SetModemDtr(level) || level != 0) return;
  // No modem lines: dropping DTR lets go of the caller, which cannot be undone.
  Detach();
  attached_ = false;
  HangUp(in_, out_);
  dropped_ = true;
  NoteLost();
}

void DescriptorLine::HangUp(const LineEnd& in, const LineEnd& out) {
  for (const LineEnd* end : {&in, &out}) {
    if (end->fd < 0) continue;
    if (end->socket) {
      shutdown(end->fd, SHUT_RDWR);
      continue;
    }
    // The descriptor stays valid (its number may be the door's standard input or output) but
    // no longer holds the caller's line.
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) continue;
    if (null != end->fd) {
      dup2(null, end->fd);
      close(null);
    }
  }
}

void DescriptorLine::Decode(std::string_view wire, std::string& data, std::string&) {
  data.append(wire);
}

void DescriptorLine::Encode(std::string_view data, std::string& wire) {
  wire.append(data);
}

void DescriptorLine::NoteLost() {
  if (lost_) return;
  lost_ = true;
  lossReported_ = false;
  Event().Raise();
}

void DescriptorLine::Pump() {
  if (!open_ || !attached_ || lost_) return;
  if (signals::HangupRequested()) {
    NoteLost();
    return;
  }
  FlushReplies();
  // Bytes already handed out go once they are half the buffer, so a caller who types as fast
  // as the door reads cannot make it grow.
  if (rxPos_ > 0 && rxPos_ >= rx_.size() / 2) {
    rx_.erase(0, rxPos_);
    rxPos_ = 0;
  }
  // Reads on until nothing more waits, so that a hang-up right behind the data is seen too.
  std::string data;
  for (int i = 0; i < kReadsPerPump && rx_.size() - rxPos_ < kReceiveCap; ++i) {
    char buf[kReadChunk];
    const long n = ReadSome(buf, sizeof buf);
    if (n == 0 || (n < 0 && errno != EINTR && !WouldBlock(errno))) {
      // End of input, EIO, ECONNRESET...: the caller is gone.
      NoteLost();
      return;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    data.clear();
    Decode(std::string_view(buf, static_cast<std::size_t>(n)), data, replies_);
    // A received NUL means nothing to the kit (0 is "no character"), so it is never stored.
    std::copy_if(data.begin(), data.end(), std::back_inserter(rx_), [](char c) { return c != 0; });
    if (replies_.size() > kReplyCap) replies_.clear();
    FlushReplies();
  }
}

// Sends protocol answers as far as the line takes them now, without waiting.
void DescriptorLine::FlushReplies() {
  if (replies_.empty() || lost_) return;
  std::size_t done = 0;
  while (done < replies_.size()) {
    const long n = WriteSome(replies_.data() + done, replies_.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && WouldBlock(errno)) {
      break;  // sent with the next Transmit or receive
    } else {
      NoteLost();
      break;
    }
  }
  replies_.erase(0, done);
}

bool DescriptorLine::Send(std::string_view wire) {
  while (!wire.empty()) {
    const long n = WriteSome(wire.data(), wire.size());
    if (n > 0) {
      wire.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EINTR || WouldBlock(errno))) {
      if (!WaitWritable()) return false;
      continue;
    }
    // EPIPE, EIO, ECONNRESET, or a descriptor that cannot be written at all.
    NoteLost();
    return false;
  }
  return true;
}

// Waits until the line takes more bytes, watching the caller's side for a hang-up, the modem
// lines and the signals meanwhile. False when the carrier is gone.
bool DescriptorLine::WaitWritable() {
  for (;;) {
    if (signals::HangupRequested() || ModemCarrierLost()) {
      NoteLost();
      return false;
    }
    pollfd fds[3] = {{out_.fd, POLLOUT, 0}, {signals::WakeFd(), POLLIN, 0}, {-1, 0, 0}};
    if (in_.fd != out_.fd) fds[2].fd = in_.fd;  // events 0: only hang-up and errors
    const int n = poll(fds, 3, kWritableCheckMs);
    if (n < 0 && errno != EINTR) {
      NoteLost();
      return false;
    }
    if (n <= 0) continue;
    constexpr short kGone = POLLERR | POLLHUP | POLLNVAL;
    if ((fds[0].revents & kGone) != 0 || (fds[2].revents & kGone) != 0) {
      NoteLost();
      return false;
    }
    if ((fds[0].revents & POLLOUT) != 0) return true;
  }
}

long DescriptorLine::ReadSome(char* buf, std::size_t size) {
  if (in_.socket) return recv(in_.fd, buf, size, MSG_DONTWAIT);
  if (in_.blocking) {
    pollfd p{in_.fd, POLLIN, 0};
    const int n = poll(&p, 1, 0);
    if (n < 0) return -1;
    if (n == 0) {
      errno = EAGAIN;
      return -1;
    }
    if ((p.revents & POLLNVAL) != 0) {
      errno = EBADF;
      return -1;
    }
  }
  return read(in_.fd, buf, size);
}

long DescriptorLine::WriteSome(const char* buf, std::size_t size) {
  if (out_.socket) return send(out_.fd, buf, size, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (out_.blocking) {
    // Room was reported: a pipe then takes PIPE_BUF bytes without blocking.
    pollfd p{out_.fd, POLLOUT, 0};
    const int n = poll(&p, 1, 0);
    if (n < 0) return -1;
    if (n == 0) {
      errno = EAGAIN;
      return -1;
    }
    if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      errno = EPIPE;
      return -1;
    }
    size = std::min<std::size_t>(size, PIPE_BUF);
  }
  return write(out_.fd, buf, size);
}

}  // namespace tamarack::platform
