// A program on the caller's line, for real: the relay door runs relay_echo on its
// pseudo-terminal, with its sandbox (through the helper) and without; the caller's bytes reach
// the program, the door's line modes are back afterwards and its prompt answers again, and a
// hang-up ends a program that ignores SIGTERM, and the door.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/app/door_on_pty.h"

namespace {

namespace fs = std::filesystem;
using tamarack::testing::DoorLaunch;
using tamarack::testing::DoorOnPty;
using tamarack::testing::Installation;

fs::path RelayProgram() {
  return tamarack::testing::DoorProgram().parent_path().parent_path() / "tests" / "relay_door";
}

DoorLaunch Relay(bool sandbox) {
  return {.env = {{"RELAY_UNCONFINED", sandbox ? "0" : "1"}}, .program = RelayProgram()};
}

// The caller's terminal modes as the door has them now, read through the slave's name.
std::optional<termios> Modes(DoorOnPty& door) {
  const char* name = ptsname(door.Caller().Fd());
  if (name == nullptr) return std::nullopt;
  const int fd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  termios modes{};
  const bool ok = tcgetattr(fd, &modes) == 0;
  close(fd);
  if (!ok) return std::nullopt;
  return modes;
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The pid relay_echo said it has, after `from` in the output.
pid_t EchoPid(const std::string& out, std::size_t from) {
  const std::size_t at = out.find("ECHO READY pid=", from);
  if (at == std::string::npos) return -1;
  return static_cast<pid_t>(std::atol(out.c_str() + at + 15));
}

TEST(RunProgramOnPty, TheCallersBytesReachTheProgramAndTheLineComesBack) {
  for (const bool sandbox : {false, true}) {
    SCOPED_TRACE(sandbox ? "sandbox on (the helper starts it)" : "sandbox off");
    Installation inst;
    DoorOnPty door(inst.dir, Relay(sandbox));
    ASSERT_TRUE(door.Started());
    ASSERT_TRUE(door.WaitFor("RELAY READY")) << door.Output();
    const std::optional<termios> before = Modes(door);
    ASSERT_TRUE(before);

    const std::size_t start = door.Output().size();
    ASSERT_TRUE(door.Send("E\r"));
    ASSERT_TRUE(door.Caller().WaitForAfter(start, "ECHO READY"))
        << door.Output() << inst.dir.Read("relay.log");
    ASSERT_TRUE(door.Send("hello"));
    ASSERT_TRUE(door.Caller().WaitForAfter(start, "GOT[hello]")) << door.Output();
    ASSERT_TRUE(door.Caller().WaitForAfter(start, "BACK exit=7")) << door.Output();
    // The program left the terminal in line mode with echo: the door's modes are back.
    const std::optional<termios> after = Modes(door);
    ASSERT_TRUE(after);
    EXPECT_TRUE(SameModes(*before, *after));

    const std::size_t back = door.Output().size();
    ASSERT_TRUE(door.Send("P\r"));
    ASSERT_TRUE(door.Caller().WaitForAfter(back, "PONG")) << door.Output();
    ASSERT_TRUE(door.Send("Q\r"));
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_EQ(door.Output().find("P\r\n", back), std::string::npos);  // nothing echoed by the tty
  }
}

TEST(RunProgramOnPty, AHangUpEndsAProgramThatIgnoresSigtermAndTheDoor) {
  for (const bool sandbox : {true, false}) {
    SCOPED_TRACE(sandbox ? "sandbox on (the helper starts it)" : "sandbox off");
    Installation inst;
    DoorOnPty door(inst.dir, Relay(sandbox));
    ASSERT_TRUE(door.Started());
    ASSERT_TRUE(door.WaitFor("RELAY READY")) << door.Output();
    const std::size_t start = door.Output().size();
    ASSERT_TRUE(door.Send("S\r"));
    ASSERT_TRUE(door.Caller().WaitForAfter(start, "ECHO READY"))
        << door.Output() << inst.dir.Read("relay.log");
    const pid_t echo = EchoPid(door.Output(), start);
    ASSERT_GT(echo, 0);
    door.HangUp();
    EXPECT_GE(door.Wait(5000, false), 0);  // the door ended, within the grace and a margin
    errno = 0;
    EXPECT_NE(kill(echo, 0), 0);  // and the program with it
    EXPECT_EQ(errno, ESRCH);
  }
}

}  // namespace
