// Snapshots of the local screen: plain text and coloured HTML, and a view that writes them
// when the door ends, so that a run without a terminal still shows what the sysop would see.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "tamarack/platform/screen/screen_view.h"
#include "tamarack/platform/screen/text_screen.h"

namespace tamarack::platform {

// 25 lines, each ended by "\n": the glyphs in UTF-8, blanks at the end of a line left out.
std::string SnapshotText(const TextScreen& screen);
// A small HTML page: the screen in a <pre> with the PC's 16 colours; blinking cells blink.
std::string SnapshotHtml(const TextScreen& screen);

// Wraps another view (or none); on Restore it puts that view's terminal back first and then
// writes the last screen it was shown to `path` as text and to `path` + ".html" as HTML.
class SnapshotView final : public ScreenView {
 public:
  SnapshotView(std::filesystem::path path, std::unique_ptr<ScreenView> inner);
  void Refresh(const TextScreen& screen) override;
  void Restore() override;

 private:
  std::filesystem::path path_;
  std::unique_ptr<ScreenView> inner_;
  const TextScreen* last_ = nullptr;
};

}  // namespace tamarack::platform
