// The built door on a pseudo-terminal that is its controlling terminal, as under a BBS: signals
// at the prompt and in the middle of a long screen, the caller hanging up, control keys and
// floods of noise from the caller. Every wait is bounded; idle CPU is measured.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "tests/app/door_on_pty.h"

namespace {

using tamarack::testing::DoorOnPty;
using tamarack::testing::Installation;
using tamarack::testing::MsSince;

// A cursor-control screen far larger than a terminal's buffer: the door is still writing it
// when a caller who does not read is signalled away or hangs up.
std::string LongScreen() {
  std::string text = "\x1b[s";
  while (text.size() < (4u << 20)) text += "\x1b[1;32mMarigold\x1b[A\x1b[B\r\n";
  return text;
}

TEST(AdversaryProgram, SignalsAtThePromptEndTheDoorThroughItsOrdinaryPath) {
  for (int sig : {SIGTERM, SIGHUP}) {
    Installation inst;
    DoorOnPty caller(inst.dir);
    ASSERT_TRUE(caller.Started());
    ASSERT_TRUE(caller.WaitFor("ENTER")) << caller.Output();
    inst.ForgetDropFile();
    caller.Signal(sig);
    SCOPED_TRACE(sig);
    EXPECT_EQ(caller.Wait(), 0);
    EXPECT_TRUE(caller.SettingsAsBefore());
    EXPECT_TRUE(inst.DropFileWrittenBack());
  }
}

TEST(AdversaryProgram, AHangUpInTheMiddleOfALongScreenEndsTheDoorAtOnce) {
  const struct {
    const char* name;
    int sig;  // 0: the caller's side of the terminal is closed
  } cases[] = {{"SIGHUP", SIGHUP}, {"SIGTERM", SIGTERM}, {"the caller hangs up", 0}};
  for (const auto& c : cases) {
    Installation inst;
    inst.dir.Write("mari!.scr", LongScreen());
    DoorOnPty caller(inst.dir);
    ASSERT_TRUE(caller.Started());
    ASSERT_TRUE(caller.WaitFor("Marigold")) << caller.Output().substr(0, 200);
    // Not reading any more: the door blocks in the middle of the screen.
    EXPECT_EQ(caller.Wait(300, false), -1);
    inst.ForgetDropFile();
    if (c.sig != 0) {
      caller.Signal(c.sig);
    } else {
      caller.HangUp();
    }
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(caller.Wait(5000, false), 0);
    EXPECT_LT(MsSince(start), 3000);
    EXPECT_TRUE(inst.DropFileWrittenBack());
    EXPECT_LT(caller.Output().size(), 4u << 20);  // the rest of the screen was never sent
  }
}

TEST(AdversaryProgram, TheCallersControlKeysAndNoiseAreOnlyBytes) {
  std::string noise("\x03\x1a\x1c\x13\x04\x7f\x00\x1b\x15\x17\x12\x16\x0f", 13);
  noise.push_back('\0');
  for (int c = 128; c < 256; ++c) noise += static_cast<char>(c);
  Installation inst;
  DoorOnPty caller(inst.dir);
  ASSERT_TRUE(caller.Started());
  ASSERT_TRUE(caller.WaitFor("ENTER")) << caller.Output();
  ASSERT_TRUE(caller.Send(noise));
  caller.Drain(200);
  // Ctrl-C, Ctrl-Z, Ctrl-\, Ctrl-S raised no signal and stopped no output: Enter still ends it.
  ASSERT_TRUE(caller.Send("\r"));
  EXPECT_EQ(caller.Wait(), 0);
  EXPECT_TRUE(caller.SettingsAsBefore());
  EXPECT_EQ(inst.dir.Read("MARI!.USR"), "1\r\n\"Joe Caller\",1\r\n");
}

TEST(AdversaryProgram, TheDoorSleepsWhileItWaitsAndWhileNoiseFloodsIn) {
  Installation inst;
  DoorOnPty caller(inst.dir);
  ASSERT_TRUE(caller.Started());
  ASSERT_TRUE(caller.WaitFor("ENTER")) << caller.Output();
  const long before = caller.CpuMs();
  caller.Drain(600);
  const long idle = caller.CpuMs() - before;
  EXPECT_LT(idle, 150) << "busy while waiting for the caller";
  // A megabyte of bytes that answer nothing, then Enter.
  std::string flood;
  for (int i = 0; i < (1 << 20); ++i) flood += static_cast<char>(128 + i % 128);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(caller.Send(flood, 20000));
  ASSERT_TRUE(caller.Send("\r"));
  EXPECT_EQ(caller.Wait(10000), 0);
  EXPECT_LT(MsSince(start), 15000);
}

// Nobody types for 50 seconds: the door resets the line. The caller's terminal must stay raw
// through it, or a Ctrl-C in those seconds kills the door before the drop file goes back.
// Runs about a minute on the real clock (the reset comes 50 seconds after the last key).
// Takes a minute of real time (the reset comes after 50 idle seconds), so it is left out of the
// ordinary run: --gtest_also_run_disabled_tests runs it.
TEST(AdversaryProgram, DISABLED_TheLineResetNeverHandsTheCallersKeysToTheTerminal) {
  Installation inst;
  DoorOnPty caller(inst.dir);
  ASSERT_TRUE(caller.Started());
  ASSERT_TRUE(caller.WaitFor("ENTER")) << caller.Output();
  inst.ForgetDropFile();
  const auto start = std::chrono::steady_clock::now();
  bool cooked = false;
  // Past the first reset window (50 to 55 seconds idle, then a 2-second close).
  while (MsSince(start) < 59000 && caller.Running()) {
    if (!cooked && caller.CallerKeysRaiseSignals()) {
      cooked = true;
      caller.Send("\x03");
    }
    caller.Drain(20);
  }
  EXPECT_FALSE(cooked);
  ASSERT_TRUE(caller.Running()) << "the door ended during the line reset";
  ASSERT_TRUE(caller.Send("\r"));
  EXPECT_EQ(caller.Wait(), 0);
  EXPECT_TRUE(inst.DropFileWrittenBack());
}

}  // namespace
