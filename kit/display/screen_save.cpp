// The screen save.
#include "kit/display/screen_save.h"

#include <algorithm>

#include "kit/base/failure.h"

namespace tamarack {

static_assert(platform::kScreenRows * platform::kScreenCols == kTextScreenWords);

void CopyTextScreen(Door& door, std::span<std::uint16_t> destination, int, int) {
  if (destination.size() < kTextScreenWords) {
    throw RunTimeFailure(err::kSubscriptOutOfRange, "screen image too small", 0);
  }
  const auto page = door.io.screen.TextPage();
  std::copy(page.begin(), page.end(), destination.begin());
}

void ScreenSave(Door& door, std::span<std::uint16_t> image, int page, int fastCopy) {
  LocationScope scope(door.kit.location, 0);
  CopyTextScreen(door, image, page, fastCopy);
}

}  // namespace tamarack
