// Marigold!: the door's executable on the real Linux platform.
#include "app/marigold.h"
#include "kit/base/run_door.h"
#include "platform/real_platform.h"

int main(int argc, char** argv) {
  tamarack::platform::RealPlatform p(argc, argv);
  tamarack::Door door(
      tamarack::Services{p.clock, p.screen, p.console, *p.view, *p.keyboard, *p.line, p.system});
  return tamarack::RunDoor(door, [](tamarack::Door& d) { marigold::MarigoldMain(d); });
}
