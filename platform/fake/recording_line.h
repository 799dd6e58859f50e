// A serial line for tests: records every call and byte sent, delivers scripted input.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/serial/serial_line.h"

namespace tamarack::platform {

class RecordingLine final : public SerialLine {
 public:
  explicit RecordingLine(Clock& clock) : clock_(clock) {}

  void Open(const LineSettings& settings) override {
    calls.push_back("Open");
    settings_ = settings;
    open_ = true;
  }
  void Close() override {
    calls.push_back("Close");
    open_ = false;
  }
  bool IsOpen() const override { return open_; }
  int ReadChar() override {
    if (!InputReady()) return 0;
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
      Event().Raise();
      return;
    }
    sent.append(bytes);
  }
  void SetDtr(int level) override { calls.push_back(level ? "DTR1" : "DTR0"); }
  bool Resettable() const override { return resettable; }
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
  bool carrierLost = false;
  bool resettable = true;  // a line with modem lines

 private:
  struct In {
    std::int64_t at;
    char byte;
  };
  Clock& clock_;
  std::deque<In> input_;
  LineSettings settings_;
  bool open_ = false;
  std::optional<std::int64_t> dropAt_;
};

}  // namespace tamarack::platform
