// The carrier event: the line driver only marks it pending; the kit runs its handler at its
// next check between steps, never inside the driver or the output routines.
#pragma once

#include <functional>
#include <utility>

namespace tamarack::platform {

class CarrierEvent {
 public:
  void Install(std::function<void()> handler) { handler_ = std::move(handler); }
  void Enable() { enabled_ = true; }
  void Disable() { enabled_ = false; }
  bool Enabled() const { return enabled_; }
  // Called by the driver when it finds the carrier gone.
  void Raise() { pending_ = true; }
  bool Pending() const { return pending_; }
  // The kit's check point: runs the handler once when the event is on and pending.
  void RunIfPending() {
    if (!enabled_ || !pending_ || !handler_) return;
    pending_ = false;
    handler_();
  }

 private:
  std::function<void()> handler_;
  bool enabled_ = false;
  bool pending_ = false;
};

}  // namespace tamarack::platform
