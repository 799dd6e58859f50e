// The shared working of the Linux line backends.
#include "platform/serial/descriptor_line.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <utility>

#include "platform/signals.h"

namespace tamarack::platform {
namespace {

constexpr std::size_t kReadChunk = 4096;
constexpr std::size_t kReceiveCap = 64 * 1024;  // past this the kernel holds the rest
constexpr std::size_t kReplyCap = 64 * 1024;    // answers to a caller who never reads
constexpr int kReadsPerPump = 16;
// While Transmit waits for room it looks at the modem lines this often.
constexpr int kWritableCheckMs = 250;
// A write still going after this long is handed over to the kit's wait; once the door is
// ending, one the caller takes nothing of for this long is given up.
constexpr std::int64_t kStallMs = 1000;
// Past this much unsent output the door has run too far ahead of the caller: Transmit waits.
constexpr std::size_t kUnsentCap = 16u << 20;
// Past this much held output a hold keeps nothing back: a long output goes out as it comes,
// in writes the caller's side can take, and holding costs no more memory than this.
constexpr std::size_t kHoldCap = 64 * 1024;

std::int64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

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

std::string SocketProblem(int fd) {
  int type = 0, listening = 0;
  socklen_t size = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0) return "is not a socket";
  size = sizeof listening;
  if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening != 0) {
    return "is a listening socket";
  }
  if (type == SOCK_DGRAM) return "is a datagram socket";
  if (type != SOCK_STREAM && type != SOCK_SEQPACKET) return "is not a stream socket";
  sockaddr_storage peer{};
  size = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 && errno == ENOTCONN) {
    return "is a socket with no connection";
  }
  return {};
}

void TellAboutLine(System& system, std::vector<std::string>& notices, std::string text) {
  system.ErrorOutput("Tamarack: " + text + "\n");
  notices.push_back(std::move(text));
}

std::vector<std::string> DescriptorLine::TakeNotices() {
  return std::exchange(notices_, {});
}

void DescriptorLine::Open(const LineSettings& settings) {
  if (IsOpen()) Close();
  phase_ = Phase::kCalling;
  // From now on SIGPIPE is ignored and SIGHUP and SIGTERM mark the line lost, for the rest of
  // the run: a signal during a line reset must still end the door through its ordinary path.
  signals::Install();
  signals::SetLineWatching(true);
  if (state_ == State::kLetGoClosed) {
    state_ = State::kLetGo;  // lost already, and told of as before
    return;
  }
  lossUntold_ = false;
  const std::string problem = Attach(settings, in_, out_);
  if (!problem.empty()) {
    if (!complained_) TellAboutLine(system_, notices_, "the caller's line: " + problem);
    complained_ = true;
    Lose(State::kUnusable);
    return;
  }
  state_ = State::kUp;
  // Whatever the descriptors' numbers, nothing for the sysop may go to these files now.
  system_.NoteCallerDescriptor(in_.fd);
  if (out_.fd != in_.fd) system_.NoteCallerDescriptor(out_.fd);
  replies_ += Greeting();
  if (signals::HangupRequested()) {
    NoteLost();
    return;
  }
  FlushReplies();
}

void DescriptorLine::Close() {
  if (!IsOpen()) return;
  // What the caller still takes goes out, held output too (the kit's handler may be off by
  // now, so it is not sent as Transmit would); a caller who takes nothing for a second loses it.
  held_ = 0;
  if (state_ == State::kUp && phase_ != Phase::kDropping && Unsent() > 0) Drain(kStallMs, true);
  DropUnsent();
  if (Attached()) Detach();
  state_ = state_ == State::kLetGo ? State::kLetGoClosed : State::kClosed;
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
  if (!IsOpen()) return true;
  if (!Lost() && signals::HangupRequested()) NoteHangUpSignal();
  if (!Lost() && ModemCarrierLost()) NoteLost();
  if (!Lost()) Pump();
  if (Lost()) lossUntold_ = false;
  return Lost();
}

bool DescriptorLine::InputReady() {
  if (rxPos_ < rx_.size()) return true;
  if (state_ == State::kUp && ModemCarrierLost()) NoteLost();
  Pump();
  if (rxPos_ < rx_.size()) return true;
  if (lossUntold_) {
    lossUntold_ = false;
    return true;
  }
  return false;
}

int DescriptorLine::PollFd() const {
  return state_ == State::kUp ? in_.fd : -1;
}

std::array<int, 2> DescriptorLine::Descriptors() const {
  if (state_ != State::kUp) return {-1, -1};
  return {in_.fd, out_.fd};
}

void DescriptorLine::Transmit(std::string_view bytes) {
  if (!IsOpen()) return;
  // Held or not, every Transmit looks for a hang-up: the kit's check after it must see one.
  if (!Lost() && signals::HangupRequested()) NoteHangUpSignal();
  if (!Lost() && ModemCarrierLost()) NoteLost();
  if (Lost()) {
    Event().Raise();
    return;
  }
  if (phase_ == Phase::kDropping) return;  // the door is ending and the caller takes nothing
  // Protocol answers still waiting go first and whole: a half-sent one must not be split.
  const std::size_t before = Unsent();
  unsent_ += replies_;
  replies_.clear();
  Encode(bytes, unsent_);
  held_ += Unsent() - before;
  if (Holds() > 0 && held_ < kHoldCap) return;
  Send();
}

// Sends the bytes not tried yet (held_, at the end of unsent_) as Transmit always has.
void DescriptorLine::Send() {
  const bool behind = Unsent() > held_;  // earlier output already waits for a stalled caller
  held_ = 0;
  // The kit takes over the wait for a stalled caller, unless the door is ending or the door
  // has run far ahead of the caller.
  const bool ending = phase_ != Phase::kCalling;
  const bool handOver = Event().Handled() && !ending && Unsent() <= kUnsentCap;
  if (behind && handOver) {
    // Already waiting for a stalled caller: the kit's next check waits for the rest.
    if (!Drain(0, false)) {
      Event().Raise();
    } else if (Unsent() == 0) {
      FlushReplies();
    }
    return;
  }
  // Handed over, the write stays here a second at most, so that a caller who takes a trickle
  // cannot keep the kit's watches away; ending, it waits while the caller takes something.
  const bool sent = handOver ? Drain(kStallMs, false) : Drain(ending ? kStallMs : -1, true);
  if (!sent) {
    Event().Raise();
    return;
  }
  if (Unsent() == 0) {
    FlushReplies();  // answers to what arrived while the output was held
    return;
  }
  if (ending) {
    phase_ = Phase::kDropping;
    DropUnsent();
    return;
  }
  Event().RaiseStalled();
}

void DescriptorLine::SendHeld() {
  if (held_ > 0) Send();
}

bool DescriptorLine::Flush(std::int64_t ms) {
  SendHeld();
  if (Unsent() == 0) return true;
  if (Drain(ms < 0 ? 0 : ms, false)) FlushReplies();
  return Unsent() == 0;
}

void DescriptorLine::Ending() {
  if (!IsOpen()) return;
  SendHeld();
  if (phase_ == Phase::kCalling) phase_ = Phase::kEnding;
  // Output already waiting: the caller stopped taking it; what the line takes now still goes.
  if (Unsent() > 0 && Drain(0, false) && Unsent() > 0) {
    phase_ = Phase::kDropping;
    DropUnsent();
  }
}

void DescriptorLine::SetDtr(int level) {
  if (!IsOpen() || !Attached()) return;
  SendHeld();
  if (SetModemDtr(level) || level != 0) return;
  // No modem lines: dropping DTR lets go of the caller, which cannot be undone.
  Detach();
  HangUp(in_, out_);
  NoteLost();
  state_ = State::kLetGo;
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
  if (state_ == State::kUp) Lose(State::kLost);
}

void DescriptorLine::NoteHangUpSignal() {
  if (state_ != State::kUp) return;
  // Held output was given before the signal, and without the hold it would have gone out then:
  // it goes now as far as the line takes it at once (unless it waits behind a stalled caller).
  if (held_ > 0 && Unsent() == held_) {
    held_ = 0;
    Drain(0, false);
  }
  NoteLost();
}

void DescriptorLine::Lose(State to) {
  state_ = to;
  DropUnsent();  // nobody is left to take it
  lossUntold_ = true;
  Event().Raise();
}

void DescriptorLine::Pump() {
  if (state_ != State::kUp) return;
  if (signals::HangupRequested()) {
    NoteHangUpSignal();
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

void DescriptorLine::DropUnsent() {
  unsent_.clear();
  unsentHead_ = 0;
  held_ = 0;
}

// Sends protocol answers as far as the line takes them now, without waiting. Behind unsent
// output they wait for the next Transmit, which puts them after it.
void DescriptorLine::FlushReplies() {
  if (replies_.empty() || state_ != State::kUp || Unsent() > 0) return;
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

// Writes unsent bytes until none is left (true), the carrier is gone (false), or the wait is
// over with bytes left (true). The wait is `waitMs` from the first time the line is full (no
// end when negative); with `untilStall` every byte the caller takes starts it anew.
bool DescriptorLine::Drain(std::int64_t waitMs, bool untilStall) {
  std::int64_t deadline = -1;
  bool progressed = true;  // since the deadline was set
  while (Unsent() > 0) {
    const long n = WriteSome(unsent_.data() + unsentHead_, Unsent());
    if (n > 0) {
      unsentHead_ += static_cast<std::size_t>(n);
      progressed = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && WouldBlock(errno)) {
      if (waitMs >= 0 && (deadline < 0 || (untilStall && progressed))) {
        deadline = MonotonicMs() + waitMs;
        progressed = false;
      }
      const Room room = WaitWritable(deadline);
      if (room == Room::kLost) return false;
      if (room == Room::kLater) break;
      continue;
    }
    // EPIPE, EIO, ECONNRESET, or a descriptor that cannot be written at all.
    NoteLost();
    return false;
  }
  if (Unsent() == 0) {
    DropUnsent();
  } else if (unsentHead_ >= unsent_.size() / 2) {
    unsent_.erase(0, unsentHead_);
    unsentHead_ = 0;
  }
  return true;
}

// Waits until the line takes more bytes (kRoom) or `deadlineMs` on the monotonic clock has
// passed (kLater; never when negative), watching the caller's side for a hang-up, the modem
// lines and the signals meanwhile (kLost).
DescriptorLine::Room DescriptorLine::WaitWritable(std::int64_t deadlineMs) {
  for (;;) {
    if (signals::HangupRequested() || ModemCarrierLost()) {
      NoteLost();
      return Room::kLost;
    }
    int timeout = kWritableCheckMs;
    if (deadlineMs >= 0) {
      const std::int64_t left = deadlineMs - MonotonicMs();
      if (left <= 0) return Room::kLater;
      if (left < timeout) timeout = static_cast<int>(left);
    }
    pollfd fds[3] = {{out_.fd, POLLOUT, 0}, {signals::WakeFd(), POLLIN, 0}, {-1, 0, 0}};
    if (in_.fd != out_.fd) fds[2].fd = in_.fd;  // events 0: only hang-up and errors
    const int n = poll(fds, 3, timeout);
    if (n < 0 && errno != EINTR) {
      NoteLost();
      return Room::kLost;
    }
    if (n <= 0) continue;
    constexpr short kGone = POLLERR | POLLHUP | POLLNVAL;
    if ((fds[0].revents & kGone) != 0 || (fds[2].revents & kGone) != 0) {
      NoteLost();
      return Room::kLost;
    }
    if ((fds[0].revents & POLLOUT) != 0) return Room::kRoom;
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
