// What every Linux backend of the caller's line shares: received bytes read when polled and
// buffered, hang-up noted once and never polled again, Transmit that waits for room while
// watching for hang-up and hands a stalled caller over to the kit, holds that batch the writes,
// and the signals that mark the carrier lost. Backends attach the descriptors at Open and put
// back what they changed at Close.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tamarack/platform/serial/serial_line.h"
#include "tamarack/platform/system.h"

namespace tamarack::platform {

// One direction of the line: a descriptor and how to use it without blocking.
struct LineEnd {
  int fd = -1;
  bool socket = false;   // recv/send with MSG_DONTWAIT (never changes the descriptor's flags)
  bool blocking = true;  // not O_NONBLOCK: poll before each read or write
};

// Describes `fd` for a LineEnd; false when it is not an open descriptor.
bool DescribeEnd(int fd, LineEnd& end);

// Why the socket on `fd` carries no caller: "is a listening socket", "is a datagram socket",
// "is a socket with no connection"...; "" for a connected stream (or sequenced-packet) socket.
std::string SocketProblem(int fd);

// Tells the sysop `text` about the caller's line: one line on standard error, "Tamarack: " in
// front, and the same text among `notices` (SerialLine::TakeNotices).
void TellAboutLine(System& system, std::vector<std::string>& notices, std::string text);

class DescriptorLine : public SerialLine {
 public:
  // Each backend calls Close() in its own destructor, while its Detach can still run.
  ~DescriptorLine() override = default;
  DescriptorLine(const DescriptorLine&) = delete;
  DescriptorLine& operator=(const DescriptorLine&) = delete;

  void Open(const LineSettings& settings) final;
  void Close() final;
  bool IsOpen() const final { return state_ != State::kClosed && state_ != State::kLetGoClosed; }
  int ReadChar() final;
  bool CarrierLost() final;
  void Transmit(std::string_view bytes) final;
  std::size_t Unsent() const final { return unsent_.size() - unsentHead_; }
  bool Flush(std::int64_t ms) final;
  void Ending() final;
  void SendHeld() final;
  void SetDtr(int level) final;
  int PollFd() const final;
  std::array<int, 2> Descriptors() const final;
  bool InputReady() final;
  bool Resettable() const override { return false; }
  std::vector<std::string> TakeNotices() final;

 protected:
  explicit DescriptorLine(System& system) : system_(system) {}

  // Takes hold of the line for `settings`: fills `in` and `out`, or returns the message that
  // says why the line cannot be used.
  virtual std::string Attach(const LineSettings& settings, LineEnd& in, LineEnd& out) = 0;
  // Puts back what Attach changed.
  virtual void Detach() = 0;
  // DTR through modem lines; false when the line has none.
  virtual bool SetModemDtr(int) { return false; }
  // DTR 0 on a line without modem lines, after Detach: let go of the caller.
  virtual void HangUp(const LineEnd& in, const LineEnd& out);
  // True when modem lines show the carrier gone.
  virtual bool ModemCarrierLost() { return false; }
  // Received wire bytes into the caller's data; `replies` get what must be answered.
  virtual void Decode(std::string_view wire, std::string& data, std::string& replies);
  // The door's data into wire bytes.
  virtual void Encode(std::string_view data, std::string& wire);
  // Bytes to send right after each Open.
  virtual std::string Greeting() { return {}; }

 private:
  enum class Room { kRoom, kLost, kLater };

  // Where the line stands between the door and the caller.
  enum class State {
    kClosed,       // before the first Open, or Close since
    kUp,           // open, Attach succeeded, the caller there
    kLost,         // open and attached, the carrier gone (until the next Open); Detach is due
    kUnusable,     // open, Attach failed: nothing attached, the carrier lost from the start
    kLetGo,        // open, DTR 0 let go of a line without modem lines: nothing attached
    kLetGoClosed,  // closed after kLetGo: the caller is gone for good, every Open finds it lost
  };
  // What becomes of the output of an open line, from Open on.
  enum class Phase {
    kCalling,   // as ever
    kEnding,    // Ending() was called
    kDropping,  // ending, and the caller took nothing: output is dropped
  };

  bool Attached() const { return state_ == State::kUp || state_ == State::kLost; }
  // Of an open line: the carrier is gone.
  bool Lost() const { return state_ != State::kUp; }
  // The carrier is found gone: a line that was up is lost from now on.
  void NoteLost();
  // SIGHUP or SIGTERM came: the line is lost, after what was held before it has gone.
  void NoteHangUpSignal();
  // The line goes to `to`, a state without the caller: unsent output dropped, the loss to tell.
  void Lose(State to);
  // Sends the bytes not tried yet as Transmit always has: a stalled caller handed over to the
  // kit, what the caller of an ending door does not take dropped.
  void Send();
  void Pump();
  bool Drain(std::int64_t waitMs, bool untilStall);
  Room WaitWritable(std::int64_t deadlineMs);
  void DropUnsent();
  void FlushReplies();
  long ReadSome(char* buf, std::size_t size);
  long WriteSome(const char* buf, std::size_t size);

  System& system_;
  LineEnd in_, out_;
  std::string rx_;         // received data not yet read
  std::size_t rxPos_ = 0;  // next byte of rx_ to hand out
  std::string replies_;    // protocol answers not yet sent
  std::string unsent_;     // wire bytes the caller has not taken, from unsentHead_ on
  std::size_t unsentHead_ = 0;
  std::size_t held_ = 0;  // the last bytes of unsent_, kept back by a hold and not tried yet
  State state_ = State::kClosed;
  Phase phase_ = Phase::kCalling;
  bool lossUntold_ = false;  // a loss neither InputReady nor CarrierLost has told of yet
  bool complained_ = false;  // the message of an unusable line was given
  std::vector<std::string> notices_;  // told on standard error, not taken by the kit yet
};

}  // namespace tamarack::platform
