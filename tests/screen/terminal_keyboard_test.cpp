// The terminal keyboard on a pseudo-terminal: keys typed at the master side come out as the
// kit's keys; its poll descriptor wakes a wait; a hung-up terminal stops giving keys.
#include "platform/screen/terminal_keyboard.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <memory>

#include "platform/screen/key_decoder.h"
#include "tamarack/platform/screen/pc_keys.h"
#include "tests/screen/pty.h"

namespace tamarack::platform {
namespace {

bool Readable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLIN) != 0;
}

class TerminalKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.Ok());
    pty_.MakeRaw();
    keyboard_ = std::make_unique<TerminalKeyboard>(std::make_shared<TerminalFd>(pty_.OpenSlave()),
                                                   true, [this] { return now_; });
  }
  // Waits (bounded) until the keyboard's descriptor says there is something, then asks it.
  bool ReadyAfterWake() { return Readable(keyboard_->PollFd(), 5000) && keyboard_->InputReady(); }

  testing::Pty pty_;
  std::int64_t now_ = 1000;
  std::unique_ptr<TerminalKeyboard> keyboard_;
};

TEST_F(TerminalKeyboardTest, TypedBytesBecomeKeys) {
  EXPECT_FALSE(keyboard_->InputReady());
  EXPECT_EQ(keyboard_->ReadKey(), "");
  pty_.Type("a\x1B[A\x1B[21~\x7F\r\xC3\xA9");
  ASSERT_TRUE(ReadyAfterWake());
  EXPECT_EQ(keyboard_->ReadKey(), "a");
  EXPECT_EQ(keyboard_->ReadKey(), keys::KeyText(keys::kUp));
  EXPECT_EQ(keyboard_->ReadKey(), keys::KeyText(keys::kF10));
  EXPECT_EQ(keyboard_->ReadKey(), keys::KeyText(keys::kBackspace));
  EXPECT_EQ(keyboard_->ReadKey(), "\r");
  EXPECT_EQ(keyboard_->ReadKey(), "\x82");
  EXPECT_EQ(keyboard_->ReadKey(), "");
  EXPECT_FALSE(keyboard_->InputReady());
}

TEST_F(TerminalKeyboardTest, LoneEscapeWaitsForItsTime) {
  pty_.Type("\x1B");
  ASSERT_TRUE(Readable(keyboard_->PollFd(), 5000));
  EXPECT_FALSE(keyboard_->InputReady());  // could still be the start of a sequence
  now_ += kEscapeWaitMs;
  ASSERT_TRUE(keyboard_->InputReady());
  EXPECT_EQ(keyboard_->ReadKey(), "\x1B");
  // A sequence whose bytes arrive apart, but within the wait, is still one key.
  pty_.Type("\x1B[");
  ASSERT_TRUE(Readable(keyboard_->PollFd(), 5000));
  EXPECT_FALSE(keyboard_->InputReady());
  now_ += kEscapeWaitMs / 2;
  pty_.Type("B");
  ASSERT_TRUE(ReadyAfterWake());
  EXPECT_EQ(keyboard_->ReadKey(), keys::KeyText(keys::kDown));
  // An ESC that has waited its time is not joined to a letter typed later (no Alt-X).
  pty_.Type("\x1B");
  ASSERT_TRUE(Readable(keyboard_->PollFd(), 5000));
  EXPECT_FALSE(keyboard_->InputReady());
  now_ += kEscapeWaitMs;
  pty_.Type("x");
  ASSERT_TRUE(ReadyAfterWake());
  EXPECT_EQ(keyboard_->ReadKey(), "\x1B");
  EXPECT_EQ(keyboard_->ReadKey(), "x");
}

TEST(TerminalKeyboard, EscapeTimerWakesTheWaitOnTheRealClock) {
  testing::Pty pty;
  ASSERT_TRUE(pty.Ok());
  pty.MakeRaw();
  TerminalKeyboard keyboard(std::make_shared<TerminalFd>(pty.OpenSlave()), true);
  pty.Type("\x1B");
  ASSERT_TRUE(Readable(keyboard.PollFd(), 5000));
  EXPECT_FALSE(keyboard.InputReady());
  // Nothing more is typed: the descriptor becomes readable again when the ESC's time is up.
  ASSERT_TRUE(Readable(keyboard.PollFd(), 5000));
  EXPECT_TRUE(keyboard.InputReady());
  EXPECT_EQ(keyboard.ReadKey(), "\x1B");
}

TEST_F(TerminalKeyboardTest, HungUpTerminalGivesNoKeysAndDoesNotWakeWaits) {
  pty_.Type("q");
  pty_.CloseMaster();
  // What arrived before the hang-up may or may not still be read; after it, nothing is.
  for (int i = 0; i < 3; ++i) keyboard_->ReadKey();
  EXPECT_TRUE(keyboard_->Closed());
  EXPECT_FALSE(keyboard_->InputReady());
  EXPECT_FALSE(Readable(keyboard_->PollFd(), 0));
}

}  // namespace
}  // namespace tamarack::platform
