// Marigold! with its sandbox turned off, linked as the door is: bench/run.sh times the door
// against it for what the sandbox costs.
#include "app/marigold.h"
#include "tamarack/core/run_real_door.h"

int main(int argc, char** argv) {
  return tamarack::RunRealDoor(argc, argv, marigold::MarigoldMain,
                               {.program = "marigold",
                                .version = "1.10",
                                .sandbox = {.enabled = false, .writable = {"MARI!.USR"}}});
}
