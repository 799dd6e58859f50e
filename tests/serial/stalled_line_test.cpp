// Real lines with a caller who stops reading, while the kit's event handler is there: a write
// hands the wait over to the kit after a second and loses nothing; once the door is ending,
// what the caller does not take is dropped instead of waited for.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/serial/stream_line.h"
#include "platform/serial/terminal_line.h"
#include "tamarack/platform/fake/fake_system.h"
#include "tests/serial/line_fixtures.h"

namespace {

using tamarack::platform::FakeSystem;
using tamarack::platform::SerialLine;
using tamarack::testing::Fd;
using tamarack::testing::ReadPending;
using tamarack::testing::ReadSome;

constexpr std::int64_t kStallMs = 1000;  // the line's patience with a caller who takes nothing

std::int64_t MsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t)
      .count();
}

// Far more than any kernel buffer between the door and the caller; each byte told apart.
std::string Big() {
  std::string text;
  for (int i = 0; text.size() < (4u << 20); ++i) text += std::to_string(i) + ",";
  return text;
}

// The door's line and the caller's end of it, which the test reads or leaves unread.
struct Connection {
  FakeSystem system;
  Fd door, doorOut, caller, callerOut;
  tamarack::testing::Pty pty;
  std::unique_ptr<SerialLine> line;
  int handled = 0;  // runs of the event's handler
};

struct Kind {
  const char* name;
  void (*make)(Connection&);
};
const Kind kKinds[] = {
    {"socket pair",
     [](Connection& c) {
       auto p = tamarack::testing::SocketPair();
       c.door = std::move(p.a);
       c.caller = std::move(p.b);
       c.line = std::make_unique<tamarack::platform::RawLine>(c.system, c.door.get(), c.door.get(),
                                                              "test");
     }},
    {"pipe pair",
     [](Connection& c) {
       auto toDoor = tamarack::testing::Pipe();
       auto toCaller = tamarack::testing::Pipe();
       c.door = std::move(toDoor.a);
       c.callerOut = std::move(toDoor.b);
       c.caller = std::move(toCaller.a);
       c.doorOut = std::move(toCaller.b);
       c.line = std::make_unique<tamarack::platform::RawLine>(c.system, c.door.get(),
                                                              c.doorOut.get(), "test");
     }},
    {"pseudo-terminal",
     [](Connection& c) {
       c.caller = Fd(dup(c.pty.master.get()));
       c.line = std::make_unique<tamarack::platform::TerminalLine>(
           c.system, tamarack::platform::TerminalLine::Source{
                         tamarack::platform::TerminalLine::Source::Kind::kPath, c.pty.name});
     }},
};

// The line open with the kit's handler installed and enabled, as start-up leaves it.
std::unique_ptr<Connection> Open(const Kind& kind) {
  auto c = std::make_unique<Connection>();
  kind.make(*c);
  c->line->Open({1, 0, 8, 0, 0, 0});
  c->line->Event().Install([raw = c.get()] { ++raw->handled; });
  c->line->Event().Enable();
  return c;
}

TEST(StalledLine, AStalledWriteIsHandedToTheKitAndLosesNothing) {
  const std::string big = Big();
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    auto c = Open(kind);
    SerialLine& line = *c->line;
    auto start = std::chrono::steady_clock::now();
    line.Transmit(big);
    EXPECT_GE(MsSince(start), kStallMs - 50);
    EXPECT_LT(MsSince(start), 3 * kStallMs);
    const std::size_t unsent = line.Unsent();
    EXPECT_GT(unsent, 0u);
    EXPECT_TRUE(line.Event().StallPending());
    EXPECT_FALSE(line.Event().Pending());
    // Later writes queue behind at once; the kit's wait is bounded by what it asks for.
    start = std::chrono::steady_clock::now();
    line.Transmit("tail");
    EXPECT_EQ(line.Unsent(), unsent + 4);
    EXPECT_FALSE(line.Flush(50));
    EXPECT_LT(MsSince(start), 500);
    // The caller reads again: the kit's waits send it all, in order.
    std::string got;
    std::thread reader([&] { got = ReadSome(c->caller.get(), big.size() + 4); });
    for (int i = 0; i < 20 && !line.Flush(tamarack::testing::kPatienceMs); ++i) {
    }
    reader.join();
    EXPECT_EQ(line.Unsent(), 0u);
    EXPECT_EQ(got.size(), big.size() + 4);
    EXPECT_TRUE(got == big + "tail");
    EXPECT_FALSE(line.Event().Pending());
    line.Event().RunIfPending();
    EXPECT_EQ(c->handled, 1);
    line.Close();
  }
}

TEST(StalledLine, WhatTheCallerDoesNotTakeCannotHoldAnEndingDoor) {
  const std::string big = Big();
  const struct {
    const char* name;
    bool stalledFirst;  // output already waits for the caller
    void (*act)(SerialLine&, const std::string&);
    std::int64_t fromMs, toMs;  // how long the act takes
  } cases[] = {
      {"ending while output waits: dropped at once", true,
       [](SerialLine& line, const std::string&) { line.Ending(); }, 0, 200},
      {"ending first: a write is given up after a second", false,
       [](SerialLine& line, const std::string& bytes) {
         line.Ending();
         line.Transmit(bytes);
       },
       kStallMs - 50, 3 * kStallMs},
      {"closed while output waits: a second for the caller", true,
       [](SerialLine& line, const std::string&) { line.Close(); }, kStallMs - 50, 3 * kStallMs},
  };
  for (const Kind& kind : kKinds) {
    for (const auto& k : cases) {
      SCOPED_TRACE(std::string(kind.name) + ", " + k.name);
      auto c = Open(kind);
      SerialLine& line = *c->line;
      if (k.stalledFirst) {
        line.Transmit(big);
        ASSERT_GT(line.Unsent(), 0u);
      }
      const auto start = std::chrono::steady_clock::now();
      k.act(line, big);
      EXPECT_GE(MsSince(start), k.fromMs);
      EXPECT_LT(MsSince(start), k.toMs);
      EXPECT_EQ(line.Unsent(), 0u);
      // Everything after is dropped at once, and the line closes at once.
      const auto after = std::chrono::steady_clock::now();
      line.Transmit(big);
      line.Transmit("Thank you for using");
      line.Close();
      EXPECT_LT(MsSince(after), 200);
      const std::string got = ReadPending(c->caller.get(), 200);
      EXPECT_LT(got.size(), big.size());
      EXPECT_TRUE(big.starts_with(got)) << "the caller saw only a beginning of the screen";
      EXPECT_FALSE(line.Event().Pending());
    }
  }
}

}  // namespace
