// Assembling the real platform.
#include "platform/real_platform.h"

namespace tamarack::platform {

RealPlatform::RealPlatform(int argc, char** argv)
    : system(argc, argv),
      view(std::make_unique<NoView>()),
      keyboard(std::make_unique<NoKeyboard>()),
      line(std::make_unique<NoLine>()) {}

RealPlatform::~RealPlatform() = default;

}  // namespace tamarack::platform
