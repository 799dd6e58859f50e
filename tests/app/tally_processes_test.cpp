// The tally under many nodes at once and under processes killed in the middle of an update.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/tally.h"
#include "tests/support/fake_door.h"

namespace {

using marigold::TallyStep;
using marigold::UpdateTally;
using tamarack::testing::TempDir;

// Entries with the same name would collapse into one key here, the last one winning, so a size
// check on the result counts distinct names.
std::map<std::string, long long> Counts(const TempDir& dir) {
  std::map<std::string, long long> out;
  for (const auto& e : marigold::ParseTally(dir.Read("MARI!.USR")).entries) out[e.name] = e.calls;
  return out;
}

// Retries until the child is reaped, so a signal that interrupts the wait does no harm. The pid
// must be a child not yet waited for. The result is the raw wait status, to be read with the WIF
// macros.
int WaitExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return status;
}

// Every node counts one name shared by all and one shared by four nodes (32 nodes over 8 names),
// so updates collide on existing entries as well as on new ones.
TEST(TallyProcesses, ThirtyTwoNodesAtOnceLoseNoCount) {
  constexpr int kNodes = 32;
  constexpr int kRuns = 25;
  TempDir dir;
  dir.Write("MARI!.USR", "0\r\n");
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> children;
  for (int node = 0; node < kNodes; ++node) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The read below returns only when every copy of the write end is closed. A child that kept
      // its own would wait on itself for ever.
      close(gate[1]);
      char b;
      while (read(gate[0], &b, 1) < 0) {
      }  // all start when the gate closes
      try {
        for (int i = 0; i < kRuns; ++i) {
          UpdateTally(dir / "MARI!.USR", "Shared Caller");
          UpdateTally(dir / "MARI!.USR", "Node " + std::to_string(node % 8));
        }
      } catch (...) {
        _exit(1);
      }
      // Leaves without unwinding into the test framework or flushing output buffers copied from
      // the parent.
      _exit(0);
    }
    children.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);
  for (pid_t pid : children) {
    const int status = WaitExit(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const auto counts = Counts(dir);
  EXPECT_EQ(counts.size(), 9u);
  // 32 nodes of 25 runs give 800 here. Each "Node" name below gets 4 nodes of 25 runs, so 100.
  EXPECT_EQ(counts.at("Shared Caller"), kNodes * kRuns);
  for (int n = 0; n < 8; ++n) EXPECT_EQ(counts.at("Node " + std::to_string(n)), kNodes / 8 * kRuns);
}

TEST(TallyProcesses, AKillAtAnyStepLeavesTheOldFileOrTheNew) {
  const std::string before = "2\r\n\"Ann\",4\r\n\"Bob\",1\r\n";
  const std::string after = "2\r\n\"Ann\",5\r\n\"Bob\",1\r\n";
  const struct {
    int step;  // -1: after the update returned
    const std::string& expect;
  } cases[] = {{static_cast<int>(TallyStep::kLocked), before},
               {static_cast<int>(TallyStep::kRead), before},
               {static_cast<int>(TallyStep::kBeforeRename), before},
               {-1, after}};
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("MARI!.USR", before);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The callback runs inside the update, so the kill lands at that exact step. SIGKILL cannot
      // be caught: no destructor or handler gets to tidy up.
      UpdateTally(dir / "MARI!.USR", "Ann", [&](TallyStep s) {
        if (static_cast<int>(s) == c.step) raise(SIGKILL);
      });
      raise(SIGKILL);
    }
    const int status = WaitExit(pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(dir.Read("MARI!.USR"), c.expect) << c.step;
    // The dead process's lock went with it: the next node's update goes through.
    EXPECT_EQ(UpdateTally(dir / "MARI!.USR", "Bob").calls, 2);
  }
}

// The child reports each finished update with one byte, and the parent compares the bytes with the
// count in the file. The tally carries over from round to round, so both totals keep growing.
TEST(TallyProcesses, KilledAtArbitraryMomentsTheFileIsAlwaysWhole) {
  TempDir dir;
  dir.Write("MARI!.USR", "1\r\n\"Other\",3\r\n");
  std::mt19937 rng(12345);
  long long completed = 0;
  for (int round = 0; round < 20; ++round) {
    int progress[2];
    ASSERT_EQ(pipe(progress), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(progress[0]);
      for (;;) {
        UpdateTally(dir / "MARI!.USR", "Looping Caller");
        const char b = 1;
        if (write(progress[1], &b, 1) != 1) _exit(1);
      }
    }
    // With the child's copy gone after the kill, this lets the draining read below reach end of
    // file instead of blocking.
    close(progress[1]);
    // Let the child finish a random number of updates, then kill it wherever it is.
    const int target = std::uniform_int_distribution<int>(1, 30)(rng);
    int seen = 0;
    char buf[64];
    while (seen < target) {
      pollfd p{progress[0], POLLIN, 0};
      ASSERT_GT(poll(&p, 1, 20000), 0) << "child stalled";
      const ssize_t n = read(progress[0], buf, 1);
      ASSERT_EQ(n, 1);
      ++seen;
    }
    kill(pid, SIGKILL);
    WaitExit(pid);
    // Collects reports the child sent between the target and the kill: with a target of 5 and 2
    // more bytes in the pipe, seen becomes 7.
    for (ssize_t n; (n = read(progress[0], buf, sizeof buf)) > 0;) seen += static_cast<int>(n);
    close(progress[0]);
    completed += seen;
    const auto counts = Counts(dir);  // throws if the file is not whole
    ASSERT_EQ(counts.at("Other"), 3);
    const long long now = counts.at("Looping Caller");
    // Killed after the rename but before reporting: one more than reported.
    ASSERT_TRUE(now == completed || now == completed + 1) << now << " vs " << completed;
    // Carries on from the file's own count, so an update that was made but not reported is not
    // held against the next round. If 7 were reported and the file says 8, the next round starts
    // from 8.
    completed = now;
  }
}

TEST(TallyProcesses, NodesReachingOneTallyThroughLinksLoseNoCount) {
  // One tally shared by the door directories of eight nodes, each through a link of its own.
  constexpr int kNodes = 8;
  constexpr int kRuns = 20;
  TempDir shared;
  shared.Write("MARI!.USR", "0\r\n");
  std::vector<std::unique_ptr<TempDir>> nodes;
  for (int n = 0; n < kNodes; ++n) {
    nodes.push_back(std::make_unique<TempDir>());
    std::filesystem::create_symlink(shared / "MARI!.USR", *nodes.back() / "MARI!.USR");
  }
  std::vector<pid_t> children;
  for (int n = 0; n < kNodes; ++n) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      try {
        for (int i = 0; i < kRuns; ++i) UpdateTally(*nodes[n] / "MARI!.USR", "Shared Caller");
      } catch (...) {
        _exit(1);
      }
      // Skips destructors, so the child's copies of the TempDir objects do nothing to directories
      // the parent still uses.
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    const int status = WaitExit(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(Counts(shared).at("Shared Caller"), kNodes * kRuns);
  // A rename over the link itself would have left a plain file here and split the tally between
  // nodes.
  for (const auto& node : nodes) EXPECT_TRUE(std::filesystem::is_symlink(*node / "MARI!.USR"));
  // The shared directory holds the tally alone: no temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shared.Path()), {}), 1);
}

}  // namespace
