// A keyboard for tests: keys arrive at set clock times.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "tamarack/platform/clock.h"
#include "tamarack/platform/keyboard.h"

namespace tamarack::platform {

class ScriptedKeyboard final : public Keyboard {
 public:
  explicit ScriptedKeyboard(Clock& clock) : clock_(clock) {}
  // A key (one character, or NUL + scan code) that arrives `afterMs` after the previous one
  // (or after now, for the first).
  void Press(std::string key, std::int64_t afterMs = 0) {
    const std::int64_t base = keys_.empty() ? clock_.NowMs() : keys_.back().at;
    keys_.push_back({base + afterMs, std::move(key)});
  }
  void PressAt(std::int64_t atMs, std::string key) { keys_.push_back({atMs, std::move(key)}); }
  std::string ReadKey() override {
    if (!InputReady()) return {};
    std::string key = std::move(keys_.front().key);
    keys_.pop_front();
    return key;
  }
  bool InputReady() override { return !keys_.empty() && keys_.front().at <= clock_.NowMs(); }
  std::optional<std::int64_t> NextEventMs() const override {
    if (keys_.empty()) return std::nullopt;
    return keys_.front().at;
  }
  std::size_t Left() const { return keys_.size(); }

 private:
  struct Key {
    std::int64_t at;
    std::string key;
  };
  Clock& clock_;
  std::deque<Key> keys_;
};

}  // namespace tamarack::platform
