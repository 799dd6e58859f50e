// The sysop's terminal (first cut: none).
#include "platform/screen/sysop_terminal.h"

namespace tamarack::platform {

SysopTerminal OpenSysopTerminal(System&, int) {
  return SysopTerminal{std::make_unique<NoView>(), std::make_unique<NoKeyboard>()};
}

}  // namespace tamarack::platform
