// Marigold!: the door's executable on the real Linux platform.
#include "app/marigold.h"
#include "tamarack/core/run_real_door.h"

int main(int argc, char** argv) {
  return tamarack::RunRealDoor(argc, argv, marigold::MarigoldMain,
                               {.program = "marigold",
                                .version = "1.10",
                                .summary = "Marigold!, a BBS door: counts each caller's visits "
                                           "and shows them a screen on the sysop's schedule.",
                                .manual = "marigold(1)",
                                .docs = "the recipes per board in the documentation\n"
                                        "(/usr/share/doc/marigold/boards/README.md when "
                                        "installed from the package)",
                                // The tally may be a link to one shared by door directories.
                                .sandbox = {.writable = {"MARI!.USR"}}});
}
