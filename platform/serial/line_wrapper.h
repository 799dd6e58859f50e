// A caller's line on top of another: every call goes to the line beneath unless the wrapper
// says otherwise, so a wrapper writes only what it changes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tamarack/platform/serial/serial_line.h"

namespace tamarack::platform {

class LineWrapper : public SerialLine {
 public:
  void Open(const LineSettings& settings) override { line_->Open(settings); }
  void Close() override { line_->Close(); }
  bool IsOpen() const override { return line_->IsOpen(); }
  int ReadChar() override { return line_->ReadChar(); }
  bool CarrierLost() override { return line_->CarrierLost(); }
  void Transmit(std::string_view bytes) override { line_->Transmit(bytes); }
  std::size_t Unsent() const override { return line_->Unsent(); }
  bool Flush(std::int64_t ms) override { return line_->Flush(ms); }
  void Ending() override { line_->Ending(); }
  // Holds are counted here as well, so that Replace can hand them over.
  void Hold() override {
    SerialLine::Hold();
    line_->Hold();
  }
  void Release() override {
    if (Holds() == 0) return;  // none of ours: the line beneath keeps its own
    line_->Release();
    SerialLine::Release();
  }
  void SendHeld() override { line_->SendHeld(); }
  void SetDtr(int level) override { line_->SetDtr(level); }
  bool Resettable() const override { return line_->Resettable(); }
  bool AdoptHandle(int fd) override { return line_->AdoptHandle(fd); }
  std::vector<std::string> TakeNotices() override { return line_->TakeNotices(); }
  CarrierEvent& Event() override { return line_->Event(); }
  int PollFd() const override { return line_->PollFd(); }
  bool InputReady() override { return line_->InputReady(); }
  std::optional<std::int64_t> NextEventMs() const override { return line_->NextEventMs(); }
  bool Utf8() const override { return line_->Utf8(); }
  std::array<int, 2> Descriptors() const override { return line_->Descriptors(); }

  SerialLine& Inner() { return *line_; }

 protected:
  explicit LineWrapper(std::unique_ptr<SerialLine> line) : line_(std::move(line)) {}

  // `line` is the line beneath from now on. The event goes over to it as it stands (a handler
  // may be installed already), and so do the holds in force: the old line sends what it held,
  // and the releases to come go to the new one.
  void Replace(std::unique_ptr<SerialLine> line) {
    line->Event() = line_->Event();
    for (int i = 0; i < Holds(); ++i) {
      line_->Release();
      line->Hold();
    }
    line_ = std::move(line);
  }

  std::unique_ptr<SerialLine> line_;  // the line beneath
};

}  // namespace tamarack::platform
