// The built door and a caller on a modern terminal: keys typed before the door took the line,
// a UTF-8 terminal, a LF for Enter. The caller is on the door's pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>

#include "platform/serial/charset_line.h"
#include "tests/app/door_on_pty.h"

namespace {

using tamarack::testing::DoorLaunch;
using tamarack::testing::DoorOnPty;
using tamarack::testing::Installation;
using tamarack::testing::MsSince;

// The door's process has stopped itself (before its exec), within `ms`.
bool StoppedWithin(pid_t pid, int ms) {
  const auto start = std::chrono::steady_clock::now();
  while (MsSince(start) < ms) {
    int status = 0;
    if (waitpid(pid, &status, WUNTRACED | WNOHANG) == pid) return WIFSTOPPED(status);
    poll(nullptr, 0, 5);
  }
  return false;
}

// Well-formed UTF-8 from end to end.
bool IsUtf8(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t size = lead < 0x80    ? 1
                             : lead >= 0xF0 ? 4
                             : lead >= 0xE0 ? 3
                             : lead >= 0xC2 ? 2
                                            : 0;
    if (size == 0 || i + size > bytes.size()) return false;
    for (std::size_t k = 1; k < size; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    i += size;
  }
  return true;
}

// Keys waiting in the terminal's input queue when the door starts (the door is held before its
// exec while they are typed) do not answer its "Press ENTER" prompt.
TEST(ModernTerminal, KeysTypedBeforeTheDoorStartedDoNotAnswerThePrompt) {
  Installation inst;
  DoorOnPty door(inst.dir, DoorLaunch{.pendingSignal = SIGSTOP});
  ASSERT_TRUE(door.Started());
  ASSERT_TRUE(StoppedWithin(door.Pid(), 10000));
  ASSERT_TRUE(door.Send("x\r"));
  door.Signal(SIGCONT);
  ASSERT_TRUE(door.WaitFor("ENTER")) << door.Output();
  EXPECT_EQ(door.Wait(300), -1) << "the keys typed before the door started answered the prompt";
  ASSERT_TRUE(door.Send("\r"));
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(inst.dir.Read("MARI!.USR"), "1\r\n\"Joe Caller\",1\r\n");
}

// A UTF-8 caller gets the screen a PC caller gets, translated, with the cursor positioning and
// colours as they are; a character typed in UTF-8 does not answer the prompt, and a LF alone
// is an Enter.
TEST(ModernTerminal, AUtf8CallerSeesTheScreenInUnicodeAndEntersWithALineFeed) {
  std::string pcScreen;
  {
    Installation inst;
    DoorOnPty pc(inst.dir);
    ASSERT_TRUE(pc.Started());
    ASSERT_TRUE(pc.WaitFor("ENTER")) << pc.Output();
    pcScreen = pc.Output().substr(0, pc.Output().find("ENTER"));
    pc.Send("\r");
    EXPECT_EQ(pc.Wait(), 0);
  }
  Installation inst;
  DoorOnPty door(inst.dir, DoorLaunch{.env = {{"TAMARACK_CHARSET", "utf-8"}}});
  ASSERT_TRUE(door.Started());
  ASSERT_TRUE(door.WaitFor("ENTER")) << door.Output();
  const std::string screen = door.Output().substr(0, door.Output().find("ENTER"));
  EXPECT_EQ(screen, tamarack::platform::PcToUtf8(pcScreen));
  EXPECT_TRUE(IsUtf8(door.Output()));
  EXPECT_NE(screen.find("\x1b[1;33;44m\xE2\x95\x94\xE2\x95\x90\xE2\x95\x90"), std::string::npos);
  EXPECT_NE(screen.find("\x1b[6;14f\x1b[1;37;40mJoe Caller\x1b[0m"), std::string::npos);
  ASSERT_TRUE(door.Send("\xC3\xA9"));  // é: a PC character, which the prompt does not take
  EXPECT_EQ(door.Wait(300), -1);
  ASSERT_TRUE(door.Send("\n"));
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(IsUtf8(door.Output()));
}

}  // namespace
