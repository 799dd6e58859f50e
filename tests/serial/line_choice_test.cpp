// Which line TAMARACK_LINE names, and what the factory makes of it.
#include "platform/serial/line_choice.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "platform/fake/fake_system.h"
#include "platform/serial/line_factory.h"
#include "tests/serial/line_fixtures.h"

namespace {

using tamarack::platform::LineKind;

struct ChoiceCase {
  const char* value;  // nullptr = unset
  LineKind kind;
  const char* path;
  int inFd, outFd;
};

const ChoiceCase kChoices[] = {
    {nullptr, LineKind::kStdio, "", -1, -1},
    {"", LineKind::kStdio, "", -1, -1},
    {"  STDIO ", LineKind::kStdio, "", -1, -1},
    {"com", LineKind::kCom, "", -1, -1},
    {"Com", LineKind::kCom, "", -1, -1},
    {"/dev/ttyUSB0", LineKind::kDevice, "/dev/ttyUSB0", -1, -1},
    {"./ttyFake", LineKind::kDevice, "./ttyFake", -1, -1},
    {"fd:3", LineKind::kRaw, "", 3, 3},
    {"FD:0,1", LineKind::kRaw, "", 0, 1},
    {"telnet:7", LineKind::kTelnet, "", 7, 7},
    {"fd:", LineKind::kInvalid, "", -1, -1},
    {"fd:-1", LineKind::kInvalid, "", -1, -1},
    {"fd:3x", LineKind::kInvalid, "", -1, -1},
    {"fd:3,", LineKind::kInvalid, "", -1, -1},
    {"fd:99999999999", LineKind::kInvalid, "", -1, -1},
    {"telnet:", LineKind::kInvalid, "", -1, -1},
    {"telnet:4,5", LineKind::kInvalid, "", -1, -1},
    {"COM1", LineKind::kInvalid, "", -1, -1},
    {"modem", LineKind::kInvalid, "", -1, -1},
};

TEST(LineChoice, ParsesEveryForm) {
  for (const ChoiceCase& c : kChoices) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    const auto choice = tamarack::platform::ParseLineChoice(
        c.value ? std::optional<std::string_view>(c.value) : std::nullopt);
    EXPECT_EQ(choice.kind, c.kind);
    if (c.kind == LineKind::kInvalid) {
      EXPECT_NE(choice.problem.find(c.value), std::string::npos) << choice.problem;
      continue;
    }
    EXPECT_EQ(choice.path, c.path);
    if (c.inFd >= 0) {
      EXPECT_EQ(choice.inFd, c.inFd);
      EXPECT_EQ(choice.outFd, c.outFd);
    }
  }
}

TEST(LineChoice, ComPortsOneToFourOnly) {
  using tamarack::platform::ComDevicePath;
  EXPECT_EQ(ComDevicePath(1), "/dev/ttyS0");
  EXPECT_EQ(ComDevicePath(4), "/dev/ttyS3");
  for (int port : {0, -1, 5, 0x3F8, 0x2E8}) EXPECT_FALSE(ComDevicePath(port)) << port;
}

// Every way of naming a line that cannot be used gives one message on standard error and
// ends the door as a lost line would: the carrier is gone and the event is pending.
TEST(LineFactory, UnusableLineReportsOnceAndLooksHungUp) {
  struct Case {
    const char* env;
    int port;
    const char* inMessage;
  };
  const Case cases[] = {
      {"bogus", 1, "TAMARACK_LINE=bogus is not understood"},
      {"com", 0x3F8, "port 1016 is not COM1 to COM4"},
      {"com", 0, "port 0 is not COM1 to COM4"},
      {"/nonexistent/ttyX", 1, "cannot open /nonexistent/ttyX"},
      {"/dev/null", 1, "/dev/null is not a terminal device"},
      {"fd:987", 1, "descriptor 987 (TAMARACK_LINE=fd:987) is not open"},
      {"telnet:986", 1, "descriptor 986 (TAMARACK_LINE=telnet:986) is not open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env);
    tamarack::platform::FakeSystem system;
    system.env["TAMARACK_LINE"] = c.env;
    auto line = tamarack::platform::MakeCallerLine(system);
    EXPECT_EQ(system.errors, "") << "nothing is said before Open";
    tamarack::platform::LineSettings settings;
    settings.port = c.port;
    line->Open(settings);
    EXPECT_NE(system.errors.find(c.inMessage), std::string::npos) << system.errors;
    EXPECT_EQ(system.errors.back(), '\n');
    EXPECT_TRUE(line->Event().Pending());
    EXPECT_TRUE(line->CarrierLost());
    EXPECT_EQ(line->ReadChar(), 0);
    EXPECT_EQ(line->PollFd(), -1);
    // A line reset says nothing more.
    const std::string first = system.errors;
    line->Close();
    line->Open(settings);
    EXPECT_EQ(system.errors, first);
    EXPECT_TRUE(line->CarrierLost());
    line->Close();
  }
}

TEST(LineFactory, FdLineCarriesBytesAndTheCallerTerminalIsKnown) {
  auto pair = tamarack::testing::SocketPair();
  tamarack::platform::FakeSystem system;
  system.env["TAMARACK_LINE"] = "fd:" + std::to_string(pair.a.get());
  EXPECT_EQ(tamarack::platform::CallerTerminalFd(system), -1) << "a socket is no terminal";
  auto line = tamarack::platform::MakeCallerLine(system);
  line->Open({});
  line->Transmit("hi");
  EXPECT_EQ(tamarack::testing::ReadSome(pair.b.get(), 2), "hi");
  line->Close();

  tamarack::testing::Pty pty;
  ASSERT_GE(pty.slave.get(), 0);
  system.env["TAMARACK_LINE"] = "fd:" + std::to_string(pty.slave.get());
  EXPECT_EQ(tamarack::platform::CallerTerminalFd(system), pty.slave.get());
  EXPECT_EQ(tamarack::platform::CallerTerminalPath(system), "") << "no path names it";
  system.env["TAMARACK_LINE"] = "com";
  EXPECT_EQ(tamarack::platform::CallerTerminalFd(system), -1);
  // A line named by its device path is known by that path before it is opened.
  system.env["TAMARACK_LINE"] = pty.name;
  EXPECT_EQ(tamarack::platform::CallerTerminalPath(system), pty.name);
}

}  // namespace

namespace {

// Starts `body` in a child whose standard input and output are `in` and `out`; the child's
// exit code is body's result (0 = every check held, else the number of the failed check).
template <typename Body>
pid_t StartWithStandardIo(int in, int out, Body body) {
  const pid_t child = fork();
  if (child == 0) {
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    _exit(body());
  }
  return child;
}

int ExitCodeOf(pid_t child) {
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LineFactory, StdioOnAPseudoTerminalIsATerminalLine) {
  tamarack::testing::Pty pty;
  const termios before = tamarack::testing::SettingsOf(pty.slave.get());
  const pid_t child = StartWithStandardIo(pty.slave.get(), pty.slave.get(), [&] {
    tamarack::platform::FakeSystem system;  // TAMARACK_LINE unset
    if (tamarack::platform::CallerTerminalFd(system) != STDIN_FILENO) return 1;
    auto line = tamarack::platform::MakeCallerLine(system);
    line->Open({1, 0, 8, 0, 0, 2});
    if ((tamarack::testing::SettingsOf(STDIN_FILENO).c_lflag & ECHO) != 0) return 2;
    line->Transmit("ready\n");
    if (tamarack::testing::ReadLine(*line, 2) != "ok") return 3;
    line->Close();
    return tamarack::testing::SameSettings(tamarack::testing::SettingsOf(STDIN_FILENO), before) ? 0
                                                                                                : 4;
  });
  // The parent plays the caller.
  EXPECT_EQ(tamarack::testing::ReadSome(pty.master.get(), 6), "ready\n");
  tamarack::testing::WriteAll(pty.master.get(), "ok");
  EXPECT_EQ(ExitCodeOf(child), 0);
}

TEST(LineFactory, StdioOnASocketIsARawLine) {
  auto pair = tamarack::testing::SocketPair();
  tamarack::testing::WriteAll(pair.b.get(), "in");
  const pid_t child = StartWithStandardIo(pair.a.get(), pair.a.get(), [] {
    tamarack::platform::FakeSystem system;
    system.env["TAMARACK_LINE"] = "stdio";
    if (tamarack::platform::CallerTerminalFd(system) != -1) return 1;
    auto line = tamarack::platform::MakeCallerLine(system);
    line->Open({});
    if (tamarack::testing::ReadLine(*line, 2) != "in") return 2;
    line->Transmit("out");
    line->Close();
    return 0;
  });
  EXPECT_EQ(tamarack::testing::ReadSome(pair.b.get(), 3), "out");
  EXPECT_EQ(ExitCodeOf(child), 0);
}

}  // namespace
