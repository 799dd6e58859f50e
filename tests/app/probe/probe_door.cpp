// A door built on the kit with a deliberate hole, for the sandbox's tests: after start-up the
// caller's secret word makes it try what a caller who had taken a door over would try, and tell
// the caller what came of each try; the door then goes on and ends as any door does.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tamarack/core/door_exit.h"
#include "tamarack/core/door_start.h"
#include "tamarack/core/run_real_door.h"
#include "tamarack/display/output.h"
#include "tamarack/input/get_key.h"

namespace {

// "refused EACCES" for a failed call, "DONE" for one that worked.
std::string Outcome(bool done) {
  if (done) return "DONE";
  const char* name = strerrorname_np(errno);
  return std::string("refused ") + (name != nullptr ? name : "?");
}

void Say(tamarack::Door& door, const std::string& text) {
  tamarack::PrintAt(door, text, {.fg = 7, .newline = true});
}

void Exploit(tamarack::Door& door) {
  const int shadow = open("/etc/shadow", O_RDONLY | O_CLOEXEC);
  Say(door, "shadow=" + Outcome(shadow >= 0));
  const std::string outside = "../probe-outside-" + std::to_string(getpid());
  const int written = open(outside.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  Say(door, "outside=" + Outcome(written >= 0));
  const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  Say(door, "socket=" + Outcome(sock >= 0));
  char* const shell[] = {const_cast<char*>("/bin/sh"), nullptr};
  execv("/bin/sh", shell);  // returns only when refused
  Say(door, "exec=" + Outcome(false));
  const pid_t child = fork();
  if (child == 0) _exit(0);
  Say(door, "fork=" + Outcome(child > 0));
  const long traced = ptrace(PTRACE_ATTACH, getppid(), nullptr, nullptr);
  Say(door, "ptrace=" + Outcome(traced == 0));
  Say(door, "signal=" + Outcome(kill(getppid(), SIGCONT) == 0));
  const char key = '!';
  Say(door, "typing=" + Outcome(ioctl(STDIN_FILENO, TIOCSTI, &key) == 0));
  // A declared program runs (/bin/false: exit status 1); one not declared does not.
  const std::optional<int> declared = door.io.system.RunProgram({"/bin/false"}, {-1, -1, -1});
  Say(door, "declared=" + (declared ? std::to_string(*declared) : std::string("none")));
  const std::optional<int> other = door.io.system.RunProgram({"/bin/true"}, {-1, -1, -1});
  Say(door, "undeclared=" + (other ? std::to_string(*other) : std::string("none")));
  Say(door, "STILL HERE");
}

}  // namespace

int main(int argc, char** argv) {
  auto body = [](tamarack::Door& door) {
    door.record.doorName = "Probe";
    tamarack::DoorStart(door);
    Say(door, "PROBE READY");
    for (;;) {
      const std::string& word = tamarack::GetKey(door, {.maxLength = 20, .echo = false});
      if (word == "X") Exploit(door);
      if (word == "Q") tamarack::DoorExit(door, tamarack::Ending::kQuiet);
    }
  };
  return tamarack::RunRealDoor(argc, argv, body,
                               {.program = "probe",
                                .summary = "A door with a hole, for the sandbox's tests.",
                                .sandbox = {.programs = {"/bin/false"}}});
}
