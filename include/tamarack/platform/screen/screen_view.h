// Where the emulated screen is shown: the sysop's terminal, or nowhere.
#pragma once

#include "tamarack/platform/screen/text_screen.h"

namespace tamarack::platform {

class ScreenView {
 public:
  virtual ~ScreenView() = default;
  // Draws what changed since the last call.
  virtual void Refresh(const TextScreen& screen) = 0;
  // Puts the terminal back as it was found: on every ending, and before the sysop's shell.
  // A later Refresh takes the terminal again and redraws the whole screen.
  virtual void Restore() {}
};

class NoView final : public ScreenView {
 public:
  void Refresh(const TextScreen&) override {}
};

}  // namespace tamarack::platform
