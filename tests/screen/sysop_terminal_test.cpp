// Choosing the sysop's terminal from TAMARACK_CONSOLE, never the caller's line, and the
// snapshot writer from TAMARACK_SNAPSHOT.
#include "platform/screen/sysop_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/screen/snapshot.h"
#include "platform/screen/terminal_keyboard.h"
#include "platform/screen/terminal_view.h"
#include "tamarack/platform/fake/fake_system.h"
#include "tests/screen/pty.h"
#include "tests/support/fake_door.h"

namespace tamarack::platform {
namespace {

// A pointer dynamic_cast gives null for another type, so all three parts must be the empty ones. A
// NoView wrapped in a SnapshotView does not count as none.
bool IsNone(const SysopTerminal& t) {
  return dynamic_cast<NoView*>(t.view.get()) != nullptr &&
         dynamic_cast<NoKeyboard*>(t.keyboard.get()) != nullptr && t.terminal == nullptr;
}

TEST(SysopTerminal, NoneMeansNoTerminal) {
  FakeSystem system;
  system.env["TAMARACK_CONSOLE"] = "none";
  EXPECT_TRUE(IsNone(OpenSysopTerminal(system, -1)));
  EXPECT_EQ(system.errors, "");
}

TEST(SysopTerminal, DevicesThatCannotServeGiveNoTerminalAndSaySo) {
  // The first path cannot be opened at all; the second opens but is no terminal. Both must end in
  // the same empty result, with the path named in the error text.
  for (const char* path : {"/nonexistent/tty", "/dev/null"}) {
    SCOPED_TRACE(path);
    FakeSystem system;
    system.env["TAMARACK_CONSOLE"] = path;
    EXPECT_TRUE(IsNone(OpenSysopTerminal(system, -1)));
    EXPECT_NE(system.errors.find(path), std::string::npos) << system.errors;
  }
}

TEST(SysopTerminal, NamedDeviceBecomesTheView) {
  testing::Pty pty;
  ASSERT_TRUE(pty.Ok());
  FakeSystem system;
  system.env["TAMARACK_CONSOLE"] = pty.SlaveName();
  system.env["TERM"] = "vt100";
  SysopTerminal t = OpenSysopTerminal(system, -1);
  EXPECT_NE(dynamic_cast<TerminalView*>(t.view.get()), nullptr) << system.errors;
  EXPECT_NE(dynamic_cast<TerminalKeyboard*>(t.keyboard.get()), nullptr);
  EXPECT_GE(t.keyboard->PollFd(), 0);
  ASSERT_NE(t.terminal, nullptr);  // for the sysop's shell
  // ttyname gives null when it fails, and a std::string must not be built from null, hence the
  // empty string in the comparison below.
  const char* name = ttyname(t.terminal->Get());
  EXPECT_EQ(std::string(name != nullptr ? name : ""), pty.SlaveName());
  t.view->Restore();
}

TEST(SysopTerminal, NeverTheCallersLine) {
  testing::Pty pty;
  ASSERT_TRUE(pty.Ok());
  {
    FakeSystem system;
    system.env["TAMARACK_CONSOLE"] = pty.SlaveName();
    // This descriptor has another number than the pty's own slave, so the match has to be found by
    // device and not by descriptor number. The test closes it itself afterwards.
    const int caller = pty.OpenSlave();  // the same device through a descriptor of its own
    EXPECT_TRUE(IsNone(OpenSysopTerminal(system, caller)));
    EXPECT_NE(system.errors.find("caller"), std::string::npos);
    close(caller);
  }
  {
    // The caller's line named by its device path (not yet open), the console by the same one.
    FakeSystem system;
    system.env["TAMARACK_CONSOLE"] = pty.SlaveName();
    // With -1 for the descriptor, only the path can show that the console is the caller's line.
    EXPECT_TRUE(IsNone(OpenSysopTerminal(system, -1, pty.SlaveName())));
    EXPECT_NE(system.errors.find("caller"), std::string::npos);
  }
}

TEST(SysopTerminal, UnsetUsesTheDoorsOwnTerminalUnlessItIsTheCallers) {
  FakeSystem system;  // no TAMARACK_CONSOLE
  system.env["TERM"] = "vt100";
  // Checked only when none of the three standard descriptors is a terminal; in a run from an
  // interactive shell this part is skipped.
  if (isatty(STDOUT_FILENO) == 0 && isatty(STDIN_FILENO) == 0 && isatty(STDERR_FILENO) == 0) {
    EXPECT_TRUE(IsNone(OpenSysopTerminal(system, -1)));  // no terminal at all
  }
  // The caller's line is the door's own terminal: no local terminal.
  testing::Pty pty;
  // A failed ASSERT returns from the test at once, so it stands before the standard descriptors
  // are replaced; after that point an early return would leave them on the pty.
  ASSERT_TRUE(pty.Ok());
  const int saved = dup(STDOUT_FILENO);
  const int savedIn = dup(STDIN_FILENO);
  dup2(pty.Slave(), STDOUT_FILENO);
  dup2(pty.Slave(), STDIN_FILENO);
  // Standard input and output are now the slave, and the caller is given as that same device, so
  // nothing is left for the sysop. The second call names no caller and must take the terminal.
  // Both results are kept in variables and checked once standard output is back, because a failed
  // expectation prints there.
  SysopTerminal own = OpenSysopTerminal(system, pty.Slave());
  const bool none = IsNone(own);
  SysopTerminal other = OpenSysopTerminal(system, -1);
  const bool terminal = dynamic_cast<TerminalView*>(other.view.get()) != nullptr;
  // The view is restored while the pty is still in place, before the saved descriptors return.
  other.view->Restore();
  dup2(saved, STDOUT_FILENO);
  dup2(savedIn, STDIN_FILENO);
  close(saved);
  close(savedIn);
  EXPECT_TRUE(none);
  EXPECT_TRUE(terminal);
}

// The door's own terminal is the caller's line in the board's arrangement: only a local run
// started without TAMARACK_LINE takes it for the sysop's, whatever TAMARACK_LINE says.
TEST(SysopTerminal, ALocalRunTakesTheDoorsTerminalOnlyWhenNoLineIsNamed) {
  testing::Pty pty;
  ASSERT_TRUE(pty.Ok());
  struct Case {
    bool localRun;
    std::optional<std::string> line;
    bool callersTerminal;  // the door's terminal is the caller's, and no sysop's
  };
  // Only the first row, a local run with no line named, leaves the terminal to the sysop. Naming a
  // line, even by the pty's own path, or running remotely makes it the caller's.
  const Case cases[] = {
      {true, std::nullopt, false}, {true, "stdio", true},  {true, pty.SlaveName(), true},
      {false, std::nullopt, true}, {false, "stdio", true}, {false, pty.SlaveName(), true},
  };
  const int savedOut = dup(STDOUT_FILENO);
  const int savedIn = dup(STDIN_FILENO);
  dup2(pty.Slave(), STDOUT_FILENO);
  dup2(pty.Slave(), STDIN_FILENO);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.localRun ? "local" : "remote") + ", line " +
                 c.line.value_or("unset"));
    FakeSystem system;
    system.env["TERM"] = "vt100";
    if (c.line) system.env["TAMARACK_LINE"] = *c.line;
    // The caller's terminal may come back as a descriptor or as a path, so either one counts as
    // found, and both go on to OpenSysopTerminal, which must then refuse the door's own terminal.
    const CallerTerminal caller = CallersTerminal(system, c.localRun);
    EXPECT_EQ(caller.fd >= 0 || !caller.path.empty(), c.callersTerminal);
    SysopTerminal t = OpenSysopTerminal(system, caller.fd, caller.path);
    EXPECT_EQ(IsNone(t), c.callersTerminal);
    EXPECT_EQ(t.terminal == nullptr, c.callersTerminal);
    // Called in every case, since the view is an object even when there is no terminal.
    t.view->Restore();
  }
  dup2(savedOut, STDOUT_FILENO);
  dup2(savedIn, STDIN_FILENO);
  close(savedOut);
  close(savedIn);
}

TEST(SysopTerminal, SnapshotWrapsWhateverViewThereIs) {
  testing::TempDir dir;
  FakeSystem system;
  system.env["TAMARACK_CONSOLE"] = "none";
  system.env["TAMARACK_SNAPSHOT"] = (dir / "shot").string();
  SysopTerminal t = OpenSysopTerminal(system, -1);
  // The snapshot view is the outermost one even when the console is "none", so a door without a
  // local terminal still leaves its snapshot.
  ASSERT_NE(dynamic_cast<SnapshotView*>(t.view.get()), nullptr);
  TextScreen screen;
  screen.Print("hello");
  t.view->Refresh(screen);
  t.view->Restore();
  // Five letters and the newline: the rest of the first row is blank and is not written.
  EXPECT_EQ(dir.Read("shot").substr(0, 6), "hello\n");
  EXPECT_NE(dir.Read("shot.html").find("hello"), std::string::npos);
}

}  // namespace
}  // namespace tamarack::platform
