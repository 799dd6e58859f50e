// The screen save.
#include "tamarack/display/screen_save.h"

#include <algorithm>

#include "tamarack/base/failure.h"
#include "tamarack/base/locations.h"

namespace tamarack {

static_assert(platform::kScreenRows * platform::kScreenCols == kTextScreenWords);

void ScreenSave(Door& door, std::span<std::uint16_t> image) {
  LocationScope scope(door.kit.location, loc::kScreenSave);
  if (image.size() < kTextScreenWords) {
    throw RunTimeFailure(err::kSubscriptOutOfRange, "screen image too small", loc::kScreenSave);
  }
  // With the local display off, the screen as it would be shown.
  const auto page = door.Local().screen.TextPage();
  std::copy(page.begin(), page.end(), image.begin());
}

// The one page is copied in one block, whatever the page and the kind of copy asked for.
void ScreenSave(Door& door, std::span<std::uint16_t> image, int, int) {
  ScreenSave(door, image);
}

}  // namespace tamarack
