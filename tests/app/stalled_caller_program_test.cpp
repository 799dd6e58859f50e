// The built door with a caller who never reads, on a pseudo-terminal and on an inherited
// socket: the persuasion screen fills every buffer and the door's write stalls, yet the door's
// time limit still ends it through its ordinary ending, the drop file written back. DOOR.SYS
// gives one minute, so the limit is reached from the start and the test needs no waiting for
// the clock; the kit's part for the keyboard timeout runs on fakes (tests/core).
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <string>

#include "platform/files.h"
#include "tests/app/door_on_pty.h"

namespace {

using tamarack::testing::DoorLaunch;
using tamarack::testing::DoorOnPty;
using tamarack::testing::Installation;
using tamarack::testing::MsSince;

// A cursor-control screen far larger than any buffer between the door and the caller.
std::string LongScreen() {
  std::string text = "\x1b[s";
  while (text.size() < (4u << 20)) text += "\x1b[1;32mMarigold\x1b[A\x1b[B\r\n";
  return text;
}

// DOOR.SYS with `minutes` left (line 19).
void GiveMinutes(const Installation& inst, int minutes) {
  auto lines = tamarack::platform::SplitTextLines(inst.dir.Read("DOOR.SYS"));
  ASSERT_GT(lines.size(), 19u);
  lines[18] = std::to_string(minutes);
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  inst.dir.Write("DOOR.SYS", text);
}

TEST(StalledCallerProgram, ACallerWhoNeverReadsIsEndedByTheTimeLimit) {
  for (bool socket : {false, true}) {
    SCOPED_TRACE(socket ? "inherited socket" : "pseudo-terminal");
    Installation inst;
    inst.dir.Write("mari!.scr", LongScreen());
    GiveMinutes(inst, 1);
    DoorLaunch launch;
    int sv[2] = {-1, -1};
    if (socket) {
      // The door's end is inherited (no close-on-exec); the caller's end stays here, unread.
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
      fcntl(sv[1], F_SETFD, FD_CLOEXEC);
      launch.env.push_back({"TAMARACK_LINE", "fd:" + std::to_string(sv[0])});
    }
    const auto start = std::chrono::steady_clock::now();
    DoorOnPty caller(inst.dir, launch);
    ASSERT_TRUE(caller.Started());
    if (socket) close(sv[0]);
    const int code = caller.Wait(20000, false);
    const auto elapsed = MsSince(start);
    EXPECT_EQ(code, 0);
    EXPECT_LT(elapsed, 10000);
    // Written back: DOOR.SYS's 52 lines, the date in the writer's form, the minute or none left.
    const auto lines = tamarack::platform::SplitTextLines(inst.dir.Read("DOOR.SYS"));
    ASSERT_EQ(lines.size(), 52u);
    EXPECT_EQ(lines[16], "01-15-94");
    EXPECT_TRUE(lines[18] == "1" || lines[18] == "0") << lines[18];
    EXPECT_TRUE(caller.SettingsAsBefore());
    // The caller's side holds the start of the screen, never all of it.
    std::string seen;
    if (socket) {
      char buf[65536];
      for (pollfd p{sv[1], POLLIN, 0}; poll(&p, 1, 200) > 0;) {
        const ssize_t n = read(sv[1], buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, static_cast<std::size_t>(n));
      }
      close(sv[1]);
    } else {
      caller.Drain(200);
      seen = caller.Output();
    }
    EXPECT_NE(seen.find("Marigold"), std::string::npos);
    EXPECT_LT(seen.size(), 4u << 20);
  }
}

}  // namespace
