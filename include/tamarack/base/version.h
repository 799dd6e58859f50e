// The kit's version (kept equal to the project's version in CMakeLists.txt; a test checks it).
#pragma once

#include <string_view>

namespace tamarack {

inline constexpr std::string_view kKitVersion = "1.10";

}  // namespace tamarack
