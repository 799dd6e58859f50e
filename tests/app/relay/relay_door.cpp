// A door that hands the caller to another program and takes the line back, for RunProgram's
// tests on a pseudo-terminal: "E" runs relay_echo on the caller's line, "S" runs it stubborn
// (it ignores SIGTERM and waits for ever), "P" answers PONG, "Q" quits. RELAY_UNCONFINED=1
// turns the sandbox off, so that the door starts the program itself.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tamarack/core/door_exit.h"
#include "tamarack/core/door_start.h"
#include "tamarack/core/run_program.h"
#include "tamarack/core/run_real_door.h"
#include "tamarack/display/output.h"
#include "tamarack/input/get_key.h"

namespace {

std::string EchoProgram() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "relay_echo").string();
}

void Say(tamarack::Door& door, const std::string& text) {
  tamarack::PrintAt(door, text, {.fg = 7, .newline = true});
}

}  // namespace

int main(int argc, char** argv) {
  const std::string echo = EchoProgram();
  auto body = [&](tamarack::Door& door) {
    door.record.doorName = "Relay";
    tamarack::DoorStart(door);
    Say(door, "RELAY READY");
    for (;;) {
      const std::string& word = tamarack::GetKey(door, {.maxLength = 20, .echo = false});
      if (word == "E" || word == "S") {
        const std::optional<int> status = tamarack::RunProgram(
            door, {echo, word == "S" ? "--stubborn" : "--once"}, {.graceMs = 300});
        Say(door, "BACK exit=" + (status ? std::to_string(*status) : std::string("none")));
      }
      if (word == "P") Say(door, "PONG");
      if (word == "Q") tamarack::DoorExit(door, tamarack::Ending::kQuiet);
    }
  };
  const char* unconfined = std::getenv("RELAY_UNCONFINED");
  const bool sandbox = unconfined == nullptr || std::string(unconfined) != "1";
  return tamarack::RunRealDoor(argc, argv, body,
                               {.program = "relay",
                                .summary = "A door that runs a program on the caller's line.",
                                .sandbox = {.enabled = sandbox, .programs = {echo}}});
}
