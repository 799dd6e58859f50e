// The whole chain on a real terminal emulator: a demo program draws a known screen in a tmux
// pane; capture-pane must show the PC glyphs, the 16 colours and blink, and the terminal must
// be back to normal after the program ends, by a key or by SIGTERM. Skips without tmux.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fake_door.h"

namespace tamarack {
namespace {

// The PC numbers its colours with blue in bit 0 and red in bit 2, ANSI the other way round, so the
// table swaps those two bits: PC 1 (blue) gives 4 and PC 4 (red) gives 1.
constexpr int kAnsi[] = {0, 4, 2, 6, 1, 5, 3, 7};  // PC colour -> ANSI colour

// Only standard output comes back. The exit status is dropped, so a caller cannot tell a command
// that failed from one that printed nothing.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

bool Have(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Empty lines are kept, so an index into the result is the row of the pane. Text after the last
// newline is dropped.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
    lines.push_back(text.substr(at, nl - at));
  }
  return lines;
}

// The SGR codes in force just before `pos` in a captured line: the run of "ESC [ ... m"
// sequences that directly precedes it, as ";"-separated codes.
std::vector<int> SgrBefore(const std::string& line, std::size_t pos) {
  std::vector<int> codes;
  std::size_t end = pos;
  // Walks backwards one sequence at a time, so the codes of the nearest sequence come first:
  // ESC[1m followed by ESC[93;44m gives 93, 44, 1.
  while (end > 0 && line[end - 1] == 'm') {
    const std::size_t start = line.rfind("\x1B[", end - 1);
    if (start == std::string::npos) break;
    std::string body = line.substr(start + 2, end - 1 - (start + 2));
    std::size_t from = 0;
    // The comparison is <= so that an empty body still gets one round: ESC[m yields code 0, the
    // reset. For "93;44" the start goes 0, 3, 6 and the loop ends.
    while (from <= body.size()) {
      const std::size_t semi = std::min(body.find(';', from), body.size());
      codes.push_back(std::atoi(body.substr(from, semi - from).c_str()));
      from = semi + 1;
    }
    end = start;
  }
  return codes;
}

bool Contains(const std::vector<int>& codes, int code) {
  for (int c : codes) {
    if (c == code) return true;
  }
  return false;
}

// Runs the demo in a detached tmux session and follows it through a FIFO: SetUp waits for the
// "drawn " line, and ExpectTerminalBack for the "after" line that the pane script sends once the
// demo has ended.
class TmuxCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip returns from SetUp, but TearDown still runs, so it tests the socket name and both
    // descriptors before using them.
    if (!Have("command -v tmux")) GTEST_SKIP() << "tmux is not installed";
    if (!Have("infocmp tmux-256color")) GTEST_SKIP() << "no tmux-256color terminal description";
    demo_ = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "screen_demo";
    if (!std::filesystem::exists(demo_)) GTEST_SKIP() << "screen_demo was not built";
    fifo_ = dir_ / "fifo";
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    // The reading end must come first, because a non-blocking open for writing fails on a FIFO
    // that has no reader. Without the spare writer, poll would report a hang-up at once whenever
    // the last writer closed, and WaitFor would spin.
    reader_ = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    keepOpen_ = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);  // no end-of-file
    ASSERT_GE(reader_, 0);
    // The process id gives each run a tmux server of its own, so kill-server in TearDown ends no
    // other session.
    socket_ = "tamarack-check-" + std::to_string(getpid());
    const std::string d = dir_.Path().string();
    // The order matters: "after" goes into the FIFO only when the rc and after files are written,
    // so the test can read them as soon as it sees that word. The final cat keeps the pane alive
    // for the queries that follow.
    dir_.Write("pane.sh", "stty -g > '" + d + "/before'\n" +
                              "env -u TMUX TERM=tmux-256color LC_ALL=C.UTF-8 '" + demo_.string() +
                              "' '" + fifo_.string() + "'\n" + "echo $? > '" + d + "/rc'\n" +
                              "stty -g > '" + d + "/after'\n" + "echo after > '" + fifo_.string() +
                              "'\n" + "exec cat\n");
    Tmux("new-session -d -x 100 -y 30 \"sh '" + d + "/pane.sh'\"");
    drawn_ = WaitFor("drawn ");
  }
  void TearDown() override {
    if (!socket_.empty()) Tmux("kill-server");
    if (reader_ >= 0) close(reader_);
    if (keepOpen_ >= 0) close(keepOpen_);
  }
  std::string Tmux(const std::string& args) {
    return RunCommand("tmux -u -L " + socket_ + " -f /dev/null " + args + " 2>/dev/null");
  }
  // Reads the FIFO until a line starting with `word` arrives (at most 10 seconds).
  std::string WaitFor(const std::string& word) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      const std::size_t at = fifoText_.find(word);
      // Waits for the newline too, or a process id cut by a short read would be returned as a
      // whole one. Text before the match is thrown away with the line, so waits must follow the
      // order of arrival.
      if (at != std::string::npos && fifoText_.find('\n', at) != std::string::npos) {
        const std::size_t nl = fifoText_.find('\n', at);
        std::string line = fifoText_.substr(at, nl - at);
        fifoText_.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return {};
      pollfd p{reader_, POLLIN, 0};
      // A timeout or an interrupted poll goes round again, where the remaining time is worked out
      // afresh; the deadline ends the loop with an empty string.
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[256];
      const ssize_t n = read(reader_, buf, sizeof buf);
      if (n > 0) fifoText_.append(buf, static_cast<std::size_t>(n));
    }
  }
  void ExpectTerminalBack(const std::string& rc) {
    ASSERT_EQ(WaitFor("after"), "after");
    EXPECT_EQ(dir_.Read("rc"), rc + "\n");
    EXPECT_EQ(dir_.Read("after"), dir_.Read("before"));  // the same terminal settings
    EXPECT_EQ(Tmux("display -p '#{alternate_on} #{cursor_flag}'"), "0 1\n");
  }

  testing::TempDir dir_;
  std::filesystem::path demo_, fifo_;
  std::string socket_, fifoText_, drawn_;
  int reader_ = -1, keepOpen_ = -1;
};

TEST_F(TmuxCheck, ShowsGlyphsColoursAndBlinkThenRestoresAfterAKey) {
  ASSERT_FALSE(drawn_.empty()) << "the demo did not draw";
  const std::vector<std::string> lines = Lines(Tmux("capture-pane -e -p"));
  ASSERT_GE(lines.size(), 3u);

  std::string frame = "\xE2\x95\x94";  // the double-line box of the top row
  for (int i = 0; i < 30; ++i) frame += "\xE2\x95\x90";
  frame += "\xE2\x95\x97";
  const std::size_t box = lines[0].find(frame);
  ASSERT_NE(box, std::string::npos) << lines[0];
  const std::vector<int> boxSgr = SgrBefore(lines[0], box);
  EXPECT_TRUE(Contains(boxSgr, 93) && Contains(boxSgr, 44)) << lines[0];  // yellow on blue

  for (int c = 0; c < 16; ++c) {
    SCOPED_TRACE(c);
    const std::string letters(2, static_cast<char>('A' + c));
    const std::size_t at = lines[1].find(letters);
    ASSERT_NE(at, std::string::npos) << lines[1];
    // The dark colours are codes 30 to 37 and the bright ones 90 to 97: PC 1 gives 30 + 4 = 34, PC
    // 12 gives 90 + 1 = 91.
    const int code = (c < 8 ? 30 : 90) + kAnsi[c & 7];
    EXPECT_TRUE(Contains(SgrBefore(lines[1], at), code)) << ::testing::PrintToString(lines[1]);
  }

  const std::size_t blink = lines[2].find("BLINK");
  ASSERT_NE(blink, std::string::npos);
  const std::vector<int> blinkSgr = SgrBefore(lines[2], blink);
  EXPECT_TRUE(Contains(blinkSgr, 5) && Contains(blinkSgr, 41)) << lines[2];
  EXPECT_NE(lines[2].find("\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93\xE2\x96\x88"), std::string::npos);
  // Checked while the demo still runs, so that the 0 expected after its end shows a real change
  // back.
  EXPECT_EQ(Tmux("display -p '#{alternate_on}'"), "1\n");

  Tmux("send-keys q");
  ExpectTerminalBack("0");
}

TEST_F(TmuxCheck, RestoresTheTerminalWhenKilledWithSigterm) {
  ASSERT_FALSE(drawn_.empty()) << "the demo did not draw";
  // The process id follows the six characters of "drawn ". It must be above 0, since kill with 0
  // would signal the test's own process group.
  const pid_t pid = std::atoi(drawn_.substr(6).c_str());
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  // The shell reports a child ended by a signal as 128 plus the signal number, here 128 + 15 =
  // 143.
  ExpectTerminalBack(std::to_string(128 + SIGTERM));
}

}  // namespace
}  // namespace tamarack
