// Work left for the door's next pause: done once, when it first presents its output, waits or
// ends, with what it held back already sent to the caller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tamarack/core/door_exit.h"
#include "tamarack/platform/serial/serial_line.h"
#include "tests/support/fake_door.h"

namespace {

using tamarack::Door;
using tamarack::testing::FakeDoor;

struct PausingDoor {
  PausingDoor() {
    tamarack::testing::SetRemoteCallerRecord(f.door.record);
    f.line.Open({});
    // What the caller had when the work ran, once per run of it.
    f.door.AtNextPause([this] { seen.push_back(f.line.sent); });
  }
  // Sends `bytes` as a kit routine does, held back, then pauses as `pause` does.
  template <typename F>
  void HeldThen(const char* bytes, F&& pause) {
    const tamarack::platform::LineHold hold(f.line);
    f.line.Transmit(bytes);
    EXPECT_EQ(f.line.sent, "");  // still held
    pause(f.door);
  }
  FakeDoor f;
  std::vector<std::string> seen;
};

TEST(PauseWork, RunsOnceAtTheFirstPauseAfterTheHeldOutput) {
  const std::vector<std::pair<const char*, void (*)(Door&)>> pauses = {
      {"Present", [](Door& d) { d.Present(); }},
      {"Wait", [](Door& d) { d.Wait(10); }},
  };
  for (const auto& [name, pause] : pauses) {
    PausingDoor p;
    p.HeldThen("prompt", pause);
    EXPECT_EQ(p.seen, std::vector<std::string>{"prompt"}) << name;
    // Done: later pauses do nothing more.
    p.f.door.Present();
    p.f.door.Wait(10);
    EXPECT_EQ(p.seen.size(), 1u) << name;
  }
  // Dropped before a pause: never done.
  PausingDoor dropped;
  dropped.f.door.AtNextPause(nullptr);
  dropped.f.door.Wait(10);
  EXPECT_TRUE(dropped.seen.empty());
}

TEST(PauseWork, AnEndingWithoutAPauseDoesItBeforeAnythingOfTheEnding) {
  PausingDoor p;
  p.f.door.record.dropFileType = 5;  // CHAIN.TXT: nothing is written back
  p.f.door.record.dropFilePath = (p.f.dir / "CHAIN.TXT").string();
  EXPECT_EQ(p.f.Run([](Door& d) { tamarack::DoorExit(d, "Y"); }), 0);
  ASSERT_EQ(p.seen.size(), 1u);
  EXPECT_EQ(p.seen[0].find("Thank you"), std::string::npos);  // before the farewell
  EXPECT_NE(p.f.line.sent.find("Thank you for using"), std::string::npos);
}

}  // namespace
