// TAMARACK_CHARSET=auto in the built door: on a pseudo-terminal whose far end answers the
// cursor question or stays silent, and in a real terminal emulator (tmux), which answers as a
// UTF-8 terminal does. The caller never sees the answer, and waits no longer than the bound.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/app/door_on_pty.h"

namespace {

using tamarack::testing::DoorLaunch;
using tamarack::testing::DoorOnPty;
using tamarack::testing::Installation;
using tamarack::testing::MsSince;

// A carriage return, two é of two bytes each, then the request for a cursor position report. A
// terminal that decodes UTF-8 draws two cells and reports column 3; one that draws a cell per byte
// has moved four and reports column 5.
constexpr char kQuestion[] = "\r\xC3\xA9\xC3\xA9\x1B[6n";
// One of the screen's box characters (205, ═), as each character set sends it.
constexpr char kBoxPc[] = "\xCD\xCD\xCD";
constexpr char kBoxUtf8[] = "\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90";

// Returns the text from the first match of start up to, not including, its newline, or to the end
// of the log if there is none. An empty result means no match.
std::string Line(const std::string& log, const std::string& start) {
  const std::size_t at = log.find(start);
  return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
}

TEST(DetectTerminalProgram, TheAnswerDecidesTheCharacterSetAndTheSilenceCostsTheBound) {
  const struct {
    const char* name;
    const char* answer;  // nullptr: the terminal stays silent
    const char* box;
    const char* logged;
  } cases[] = {
      {"a UTF-8 terminal", "\x1B[1;3R", kBoxUtf8, "terminal: answered in "},
      {"a cell per byte", "\x1B[1;5R", kBoxPc, "terminal: answered in "},
      {"silent", nullptr, kBoxPc, "terminal: no answer within 1000 ms: no ANSI"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Installation inst;
    // Taken before the launch, so the door's whole wait falls inside the measured time; the upper
    // limit below leaves 2000 ms for starting and drawing.
    const auto start = std::chrono::steady_clock::now();
    DoorOnPty door(inst.dir, DoorLaunch{.env = {{"TAMARACK_CHARSET", "auto"}}});
    ASSERT_TRUE(door.Started());
    ASSERT_TRUE(door.Caller().WaitFor(kQuestion)) << door.Caller().Output();
    EXPECT_EQ(door.Caller().Output().find(kQuestion), 0u) << "the question comes first";
    if (c.answer != nullptr) {
      ASSERT_TRUE(door.Send(c.answer));
    }
    ASSERT_TRUE(door.WaitFor("ENTER")) << door.Output();
    const std::int64_t ms = MsSince(start);
    EXPECT_NE(door.Output().find(c.box), std::string::npos) << c.name;
    if (c.answer == nullptr) {
      EXPECT_GE(ms, 1000);
      EXPECT_LT(ms, 1000 + 2000) << "the silent terminal held the first screen past its bound";
    }
    ASSERT_TRUE(door.Send("\r"));
    EXPECT_EQ(door.Wait(), 0);
    const std::string log = inst.dir.Read("marigold.log");
    EXPECT_NE(Line(log, c.logged), "") << log;
    EXPECT_EQ(inst.dir.Read("MARI!.USR"), "1\r\n\"Joe Caller\",1\r\n")
        << "the answer typed nothing: the prompt waited for the Enter";
  }
}

// tmux as the caller's terminal emulator.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  // Stops at end of output or on a read error. The exit status is dropped, so a failed command
  // shows only as missing output.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

bool Have(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(DetectTerminalProgram, TmuxAnswersAsAUtf8Terminal) {
  if (!Have("command -v tmux")) GTEST_SKIP() << "tmux is not installed";
  if (!Have("infocmp tmux-256color")) GTEST_SKIP() << "no tmux-256color terminal description";
  Installation inst;
  // A server socket named after this process keeps the test apart from any tmux already running,
  // so kill-server below ends only this one.
  const std::string socket = "tamarack-detect-" + std::to_string(getpid());
  const auto tmux = [&](const std::string& args) {
    return RunCommand("tmux -u -L " + socket + " -f /dev/null " + args + " 2>/dev/null");
  };
  const std::string d = inst.dir.Path().string();
  // The exit code is written to rc.tmp and then renamed, so once rc exists its content is
  // complete. The final cat keeps the pane open after the door has ended.
  inst.dir.Write("pane.sh", "cd '" + d + "'\n" +
                                "env -u TMUX TERM=tmux-256color LC_ALL=C.UTF-8 " +
                                (geteuid() == 0 ? "TAMARACK_USER=root " : "") +
                                "TAMARACK_CHARSET=auto TAMARACK_CONSOLE=none '" +
                                tamarack::testing::DoorProgram().string() + "' '" + d +
                                "/MARIGOLD.CFG' 2>/dev/null\n" + "echo $? > '" + d +
                                "/rc.tmp'\nmv '" + d + "/rc.tmp' '" + d + "/rc'\nexec cat\n");
  tmux("new-session -d -x 80 -y 25 \"sh '" + d + "/pane.sh'\"");
  // Checks about every 20 ms for up to 10 seconds, then once more for the result, so done may run
  // again after it has succeeded.
  const auto waitFor = [&](const auto& done) {
    const auto start = std::chrono::steady_clock::now();
    while (!done() && MsSince(start) < 10000) poll(nullptr, 0, 20);
    return done();
  };
  std::string pane;
  const bool drawn = waitFor([&] {
    // Each poll overwrites pane; the last capture, taken before Enter is sent, is what the checks
    // at the end examine.
    pane = tmux("capture-pane -p");
    return pane.find("ENTER") != std::string::npos;
  });
  if (drawn) tmux("send-keys Enter");
  const bool ended = waitFor([&] { return std::filesystem::exists(inst.dir / "rc"); });
  // Comes before the assertions, because a failed ASSERT returns at once and would leave the
  // server running.
  tmux("kill-server");
  ASSERT_TRUE(drawn) << pane;
  ASSERT_TRUE(ended);
  EXPECT_EQ(inst.dir.Read("rc"), "0\n");
  const std::string log = inst.dir.Read("marigold.log");
  // A missing log line fails here too: Line gives an empty string, in which nothing is found.
  EXPECT_NE(Line(log, "terminal: answered in ").find("ANSI, UTF-8"), std::string::npos) << log;
  // The screen in UTF-8; neither the question nor the answer on it.
  EXPECT_NE(pane.find("\xE2\x95\x90"), std::string::npos) << pane;
  EXPECT_EQ(pane.find("\xC3\xA9"), std::string::npos) << pane;
  EXPECT_EQ(pane.find("R\n"), std::string::npos) << pane;
  EXPECT_EQ(pane.find("[6n"), std::string::npos) << pane;
}

}  // namespace
