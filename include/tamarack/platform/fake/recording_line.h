// A serial line for tests: records every call and byte sent, delivers scripted input, and plays
// a caller who stops reading as the real lines meet one: a write waits a second on the clock,
// then the rest stays unsent for the kit to wait for. It batches under holds as the real lines
// do, and counts the writes (what went to the caller in one piece) and the holds.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tamarack/platform/clock.h"
#include "tamarack/platform/serial/serial_line.h"

namespace tamarack::platform {

class RecordingLine final : public SerialLine {
 public:
  explicit RecordingLine(Clock& clock) : clock_(clock) {}

  void Open(const LineSettings& settings) override {
    calls.push_back("Open");
    settings_ = settings;
    open_ = true;
    ending_ = dropping_ = false;
    unsent_.clear();
    held_.clear();
  }
  void Close() override {
    calls.push_back("Close");
    // Held output is unsent output now, as the real lines see it at Close.
    if (!held_.empty() && !CarrierLost() && !dropping_) {
      ++writes;
      unsent_ += held_;
      Take();
    }
    held_.clear();
    if (!unsent_.empty() && !dropping_) WaitForCaller(kStallMs);
    unsent_.clear();
    open_ = false;
  }
  bool IsOpen() const override { return open_; }
  int ReadChar() override {
    // A hang-up waiting to be noticed makes InputReady true with no byte to read.
    if (input_.empty() || input_.front().at > clock_.NowMs()) return 0;
    const int c = static_cast<unsigned char>(input_.front().byte);
    input_.pop_front();
    return c;
  }
  bool CarrierLost() override {
    if (dropAt_ && clock_.NowMs() >= *dropAt_) carrierLost = true;
    return carrierLost;
  }
  void Transmit(std::string_view bytes) override {
    if (!open_) return;  // as the real lines: nothing goes out on a closed line
    if (CarrierLost()) {
      held_.clear();
      Event().Raise();
      return;
    }
    if (dropping_) return;
    if (Holds() > 0 && batches) {
      held_.append(bytes);
      if (held_.size() >= kHoldCap) SendHeld();  // as the real lines keep back no more
      return;
    }
    Write(bytes);
  }
  std::size_t Unsent() const override { return unsent_.size() + held_.size(); }
  bool Flush(std::int64_t ms) override {
    SendHeld();
    if (!unsent_.empty()) WaitForCaller(ms);
    return unsent_.empty();
  }
  void Ending() override {
    if (!open_) return;
    SendHeld();
    ending_ = true;
    Take();
    if (!unsent_.empty()) {
      dropping_ = true;
      unsent_.clear();
    }
  }
  void Hold() override {
    ++holds;
    SerialLine::Hold();
  }
  void SendHeld() override {
    if (held_.empty()) return;
    std::string bytes;
    bytes.swap(held_);
    Write(bytes);
  }
  void SetDtr(int level) override {
    SendHeld();
    calls.push_back(level ? "DTR1" : "DTR0");
  }
  bool Resettable() const override { return resettable; }
  bool AdoptHandle(int fd) override {
    calls.push_back("AdoptHandle " + std::to_string(fd));
    return adoptsHandle;
  }
  bool Utf8() const override { return utf8; }
  std::array<int, 2> Descriptors() const override { return descriptors; }
  bool InputReady() override {
    return (!input_.empty() && input_.front().at <= clock_.NowMs()) ||
           (dropAt_ && !carrierLost && clock_.NowMs() >= *dropAt_);
  }
  std::optional<std::int64_t> NextEventMs() const override {
    std::optional<std::int64_t> next;
    if (!input_.empty()) next = input_.front().at;
    if (dropAt_ && !carrierLost && (!next || *dropAt_ < *next)) next = dropAt_;
    return next;
  }
  // The carrier drops `afterMs` from now (the caller hangs up while the door runs).
  void LoseCarrierAfter(std::int64_t afterMs) { dropAt_ = clock_.NowMs() + afterMs; }
  // The caller takes `bytes` more of the door's output, then nothing ...
  void StopReadingAfter(std::size_t bytes) { takes_ = bytes; }
  // ... until `afterMs` from now, when it takes `bytes` more (none given: everything).
  void ReadAgainAfter(std::int64_t afterMs, std::optional<std::size_t> bytes = std::nullopt) {
    readsAgainAt_ = clock_.NowMs() + afterMs;
    takesAgain_ = bytes;
  }
  bool EndingSeen() const { return ending_; }
  // Bytes a hold keeps back now.
  std::size_t Held() const { return held_.size(); }

  // Caller's bytes arriving `afterMs` after the previous scripted input (or now).
  void Receive(std::string_view bytes, std::int64_t afterMs = 0) {
    std::int64_t at = (input_.empty() ? clock_.NowMs() : input_.back().at) + afterMs;
    for (char c : bytes) input_.push_back({at, c});
  }
  const LineSettings& Settings() const { return settings_; }
  // Bytes sent since the last call.
  std::string TakeSent() {
    std::string out;
    out.swap(sent);
    return out;
  }

  std::string sent;
  std::vector<std::string> calls;
  // Output handed to the caller's side in one piece (a write of a real line), and Hold() calls.
  int writes = 0;
  int holds = 0;
  bool batches = true;  // false: holds are counted but keep nothing back, each Transmit a write
  bool carrierLost = false;
  bool resettable = true;     // a line with modem lines
  bool adoptsHandle = false;  // what AdoptHandle answers (the sysop named no line)
  bool utf8 = false;          // what Utf8 answers: the caller's terminal takes UTF-8
  std::array<int, 2> descriptors{-1, -1};  // what Descriptors answers

 private:
  static constexpr std::int64_t kStallMs = 1000;      // as the real lines wait for a caller
  static constexpr std::size_t kHoldCap = 64 * 1024;  // as the real lines hold at most

  // What Transmit does with bytes no hold keeps back.
  void Write(std::string_view bytes) {
    if (CarrierLost()) {
      Event().Raise();
      return;
    }
    if (dropping_) return;
    ++writes;
    const bool behind = !unsent_.empty();
    if (!behind && !takes_ && !readsAgainAt_) {
      sent.append(bytes);  // a caller who reads everything
      return;
    }
    unsent_.append(bytes);
    Take();
    const bool handOver = Event().Handled() && !ending_;
    if (unsent_.empty() || (behind && handOver)) return;
    WaitForCaller(kStallMs);
    if (unsent_.empty() || carrierLost) return;
    if (ending_) {
      dropping_ = true;
      unsent_.clear();
    } else if (handOver) {
      Event().RaiseStalled();
    }
    // Otherwise a real line would wait on; the bytes stay unsent for Flush.
  }
  // Moves what the caller takes from unsent_ to sent.
  void Take() {
    if (readsAgainAt_ && clock_.NowMs() >= *readsAgainAt_) {
      takes_ = takesAgain_;
      readsAgainAt_.reset();
    }
    const std::size_t n = takes_ ? std::min(*takes_, unsent_.size()) : unsent_.size();
    sent.append(unsent_, 0, n);
    unsent_.erase(0, n);
    if (takes_) *takes_ -= n;
  }
  // Waits up to `ms` on the clock for the caller to take the unsent bytes or to hang up.
  void WaitForCaller(std::int64_t ms) {
    std::int64_t until = clock_.NowMs() + ms;
    if (readsAgainAt_ && *readsAgainAt_ < until) until = *readsAgainAt_;
    if (dropAt_ && !carrierLost && *dropAt_ < until) until = *dropAt_;
    if (until > clock_.NowMs()) clock_.Wait(until - clock_.NowMs(), {});
    if (CarrierLost()) {
      unsent_.clear();
      Event().Raise();
      return;
    }
    Take();
  }

  struct In {
    std::int64_t at;
    char byte;
  };
  Clock& clock_;
  std::deque<In> input_;
  LineSettings settings_;
  bool open_ = false;
  std::optional<std::int64_t> dropAt_;
  std::string unsent_;                // written, not yet taken by the caller
  std::optional<std::size_t> takes_;  // none: the caller takes everything
  std::optional<std::int64_t> readsAgainAt_;
  std::optional<std::size_t> takesAgain_;
  bool ending_ = false, dropping_ = false;
  std::string held_;  // kept back by a hold
};

}  // namespace tamarack::platform
