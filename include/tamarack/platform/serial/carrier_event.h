// The line's event: the line driver only marks it pending, when the carrier is gone or when a
// write left output the caller has not taken; the kit runs its handler at its next check
// between steps, never inside the driver or the output routines.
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
  // An enabled handler is there to run at the kit's next check.
  bool Handled() const { return enabled_ && static_cast<bool>(handler_); }
  // Called by the driver when it finds the carrier gone.
  void Raise() { pending_ = true; }
  // Called by the driver when a write gave up waiting and left output unsent (see
  // SerialLine::Transmit): the handler must wait for the caller.
  void RaiseStalled() { stalled_ = true; }
  // The carrier is gone and the handler has not run for it yet.
  bool Pending() const { return pending_; }
  bool StallPending() const { return stalled_; }
  // While the handler runs: true when it runs for unsent output only, not for a lost carrier
  // (false as well when the handler is called directly).
  bool ForStall() const { return forStall_; }
  // The kit's check point: runs the handler once when the event is on and pending; a lost
  // carrier takes the place of a stall raised before it.
  void RunIfPending() {
    if (!enabled_ || !handler_ || (!pending_ && !stalled_)) return;
    const bool outer = forStall_;
    forStall_ = !pending_;
    pending_ = false;
    stalled_ = false;
    struct Restore {
      bool& flag;
      bool value;
      ~Restore() { flag = value; }
    } restore{forStall_, outer};
    handler_();
  }

 private:
  std::function<void()> handler_;
  bool enabled_ = false;
  bool pending_ = false;
  bool stalled_ = false;
  bool forStall_ = false;
};

}  // namespace tamarack::platform
