// The serial line driver interface the kit calls. Backends: a terminal device, a raw
// descriptor, a telnet socket; the fakes record what the kit did.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tamarack/platform/serial/carrier_event.h"
#include "tamarack/platform/waitable.h"

namespace tamarack::platform {

struct LineSettings {
  int port = 1;  // 1-4 = COM1-COM4; any other value names an I/O base address
  int irq = 0;   // 0 = the port's standard IRQ (no effect on Linux)
  int dataBits = 8;
  int parity = 0;       // 0 = none
  long speed = 0;       // bit/s; 0 = leave the line settings as found
  int flowControl = 2;  // 0 none, 1 XON/XOFF, 2 RTS/CTS, other = both
};

class SerialLine : public Waitable {
 public:
  virtual void Open(const LineSettings& settings) = 0;
  // Puts the line back as found at Open; the caller stays connected.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // The next received byte, or 0 when nothing waits (a received NUL is never seen).
  virtual int ReadChar() = 0;
  // Non-zero when the carrier is gone.
  virtual bool CarrierLost() = 0;
  // Sends every byte in order; stops and raises the carrier event when the carrier is gone.
  // A write the caller has not taken within a second, while the event has a handler, does not
  // hold the door: the rest waits in the line (Unsent), later bytes queue behind it, the event
  // is raised as stalled, and the kit waits for the caller at its next check (Flush), watching
  // its limits. Without a handler the write waits for room for as long as the carrier lasts.
  virtual void Transmit(std::string_view bytes) = 0;
  // Bytes given to Transmit that the caller has not taken yet (held ones included).
  virtual std::size_t Unsent() const { return 0; }
  // Sends unsent bytes, waiting at most `ms` for the caller to take them (watching for a
  // hang-up and the signals meanwhile). True when nothing is left unsent. Held output goes
  // first, as Transmit would have sent it.
  virtual bool Flush(std::int64_t) { return true; }
  // The door is ending: from now on a write the caller takes nothing of for a second is given
  // up, and it and everything sent after it is dropped, so the closing output cannot hold the
  // door. Output already waiting for a stalled caller is dropped at once. Until the next Open.
  // Held output goes first, as it would have gone before.
  virtual void Ending() {}
  // A hold, so that what many Transmit calls give goes out in few writes: while any hold lasts
  // (they nest), a line that batches keeps the encoded bytes back instead of writing them,
  // still watching for a hang-up at each Transmit, and writes as ever once it keeps back more
  // than it should. The last Release sends what is held as Transmit would have; so do Flush,
  // Ending and SetDtr; Close sends it with what else is unsent. The door must never wait for
  // input or time with output held: its waits call SendHeld first (Door::Wait). Lines that do
  // not batch ignore holds. The holds are counted here; a line that batches keeps its bytes
  // back while Holds() > 0 and sends them in SendHeld.
  virtual void Hold() { ++holds_; }
  virtual void Release() {
    if (holds_ > 0 && --holds_ == 0) SendHeld();
  }
  // Sends what is held now, as Transmit would have sent it; the hold goes on.
  virtual void SendHeld() {}
  // 1 raises DTR, 0 drops it (after what is held has gone).
  virtual void SetDtr(int level) = 0;
  // Whether closing and reopening the line can do anything for the caller (a line with modem
  // lines). A pseudo-terminal, a socket or a pipe has nothing to reset; closing one only hands
  // the caller's terminal back to line editing for the time it stays closed.
  virtual bool Resettable() const { return true; }
  // Before the first Open: use descriptor `fd`, inherited from the board (the DOOR32.SYS
  // handle), as the caller's line instead, unless the sysop named the line. True when the
  // handle decides the line: it is now that descriptor, or nothing (a handle that cannot be
  // used while standard I/O is no line either, reported at Open). False when the line stays
  // as it was (a handle that is not there, with the caller on standard I/O, is told of).
  virtual bool AdoptHandle(int) { return false; }
  // What the line has told the sysop on standard error since the last call, one line each
  // with neither "Tamarack: " in front nor the line end: why it cannot be used, a DOOR32.SYS
  // handle it did not take. The kit copies them to the door log and the local screen.
  virtual std::vector<std::string> TakeNotices() { return {}; }
  // True when the caller's terminal takes UTF-8 (TAMARACK_CHARSET): the line translates the
  // door's PC bytes for it.
  virtual bool Utf8() const { return false; }
  // The descriptors of the caller's line (input, output) while the caller is there, for a
  // program the door runs on it; -1 each when it has none (a fake line, a lost carrier).
  virtual std::array<int, 2> Descriptors() const { return {-1, -1}; }

  // Virtual so that a line wrapping another hands out the inner line's event.
  virtual CarrierEvent& Event() { return event_; }

 protected:
  // Hold calls not released yet.
  int Holds() const { return holds_; }

 private:
  CarrierEvent event_;
  int holds_ = 0;
};

// A hold on `line` for a scope (SerialLine::Hold): released on every way out, unwinding too,
// so output before an ending still goes out, in order.
class LineHold {
 public:
  explicit LineHold(SerialLine& line) : line_(line) { line_.Hold(); }
  ~LineHold() { line_.Release(); }
  LineHold(const LineHold&) = delete;
  LineHold& operator=(const LineHold&) = delete;

 private:
  SerialLine& line_;
};

// No line at all: nothing is received and the carrier is always absent.
class NoLine final : public SerialLine {
 public:
  void Open(const LineSettings&) override { open_ = true; }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  int ReadChar() override { return 0; }
  bool CarrierLost() override { return true; }
  void Transmit(std::string_view) override {
    if (open_) Event().Raise();
  }
  void SetDtr(int) override {}
  bool InputReady() override { return false; }

 private:
  bool open_ = false;
};

}  // namespace tamarack::platform
