// Which line TAMARACK_LINE names, and what the factory makes of it.
#include "platform/serial/line_choice.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/serial/line_factory.h"
#include "tamarack/platform/fake/fake_system.h"
#include "tests/serial/line_fixtures.h"

namespace {

using tamarack::platform::LineKind;

// Pins down how the caller's line is named and what gets built from the name. Tables of settings
// and argument words go through the parsing functions first. The later tests hand a setting to
// MakeCallerLine through a FakeSystem, open the line over sockets, pseudo-terminals, pipes or
// plain descriptors, and compare the bytes and the error text that come out. Order matters there:
// a handle is offered with AdoptHandle before Open, and complaints appear at Open. Lines on
// standard input and output run in a forked child, which reports by exit code while the parent
// plays the caller.
struct ChoiceCase {
  const char* value;  // nullptr = unset
  LineKind kind;
  const char* path;
  // -1 marks a row that names no descriptor. The test then leaves the parsed descriptors
  // uncompared, so -1 is not an expected value.
  int inFd, outFd;
};

// Rows to keep when changing the parser: one number serves both directions (fd:3 gives 3 and 3),
// while a pair gives input first (FD:0,1 gives 0 and 1). Only fd takes a pair, so telnet:4,5 is
// refused. 99999999999 does not fit a 32-bit int and has to be refused rather than cut down to
// some other descriptor.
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
    // Unset and empty are different inputs: a null row becomes nullopt, and "" becomes a present
    // but empty view. The test on c.value is also needed because a string_view must not be built
    // from a null pointer.
    const auto choice = tamarack::platform::ParseLineChoice(
        c.value ? std::optional<std::string_view>(c.value) : std::nullopt);
    EXPECT_EQ(choice.kind, c.kind);
    if (c.kind == LineKind::kInvalid) {
      // The message has to quote the setting it refuses. An invalid row therefore needs a non-null
      // value, as find cannot search for a null pointer.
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

// The forms that connect to a listener: the host as written (brackets taken off), the port
// after the last colon, the unix path as written.
struct ConnectCase {
  const char* value;
  LineKind kind;
  const char* host;
  // Unlike the -1 descriptors of ChoiceCase, the 0 in the unix rows is a real expectation: the
  // parser must leave the port at 0 there. Invalid rows stop before the port is compared.
  int port;
  const char* path;
};

// For "tcp:::1:23" the prefix tcp: leaves "::1:23", and the split at the last colon gives host
// "::1" and port 23. "telnet-tcp:5000" leaves "5000" with no colon to split at, so it is refused.
// Ports run from 1 to 65535, with both neighbours, 0 and 65536, refused. A blank is refused inside
// a host but kept inside a unix path.
const ConnectCase kConnectChoices[] = {
    {"tcp:127.0.0.1:5000", LineKind::kTcp, "127.0.0.1", 5000, ""},
    {" TCP:localhost:1 ", LineKind::kTcp, "localhost", 1, ""},
    {"tcp:[::1]:65535", LineKind::kTcp, "::1", 65535, ""},
    {"tcp:::1:23", LineKind::kTcp, "::1", 23, ""},
    {"telnet-tcp:bbs.example.org:2323", LineKind::kTelnetTcp, "bbs.example.org", 2323, ""},
    {"Telnet-TCP:127.0.0.2:23", LineKind::kTelnetTcp, "127.0.0.2", 23, ""},
    {"unix:/run/bbs/node 1.sock", LineKind::kUnix, "", 0, "/run/bbs/node 1.sock"},
    {"UNIX:node1.sock", LineKind::kUnix, "", 0, "node1.sock"},
    {"tcp:", LineKind::kInvalid, "", 0, ""},
    {"tcp:localhost", LineKind::kInvalid, "", 0, ""},
    {"tcp:localhost:", LineKind::kInvalid, "", 0, ""},
    {"tcp::5000", LineKind::kInvalid, "", 0, ""},
    {"tcp:[]:5000", LineKind::kInvalid, "", 0, ""},
    {"tcp:[::1:5000", LineKind::kInvalid, "", 0, ""},
    {"tcp:localhost:0", LineKind::kInvalid, "", 0, ""},
    {"tcp:localhost:65536", LineKind::kInvalid, "", 0, ""},
    {"tcp:localhost:50x", LineKind::kInvalid, "", 0, ""},
    {"tcp:localhost:-1", LineKind::kInvalid, "", 0, ""},
    {"tcp:my host:23", LineKind::kInvalid, "", 0, ""},
    {"telnet-tcp:5000", LineKind::kInvalid, "", 0, ""},
    {"unix:", LineKind::kInvalid, "", 0, ""},
    {"udp:localhost:53", LineKind::kInvalid, "", 0, ""},
};

TEST(LineChoice, ParsesTheConnectForms) {
  for (const ConnectCase& c : kConnectChoices) {
    SCOPED_TRACE(c.value);
    const auto choice = tamarack::platform::ParseLineChoice(std::string_view(c.value));
    EXPECT_EQ(choice.kind, c.kind);
    if (c.kind == LineKind::kInvalid) {
      // Whatever part of the value was wrong, and even for an unknown prefix such as udp:, the
      // message lists all the connect forms.
      EXPECT_NE(choice.problem.find("tcp:HOST:PORT, telnet-tcp:HOST:PORT or unix:PATH"),
                std::string::npos)
          << choice.problem;
      continue;
    }
    EXPECT_EQ(choice.host, c.host);
    EXPECT_EQ(choice.port, c.port);
    EXPECT_EQ(choice.path, c.path);
  }
}

TEST(LineChoice, TheMessageNamesWhereTheLineWasGiven) {
  using tamarack::platform::ParseLineChoice;
  // rfind with position 0 can match only at the very start, so a result of 0 means "begins with
  // this text". Here no origin is passed and the message falls back to TAMARACK_LINE; the next
  // check passes "--line" and expects that name in its place.
  EXPECT_EQ(
      ParseLineChoice(std::string_view("bogus")).problem.rfind("TAMARACK_LINE=bogus is not", 0),
      0u);
  EXPECT_EQ(ParseLineChoice(std::string_view("tcp:x"), "--line")
                .problem.rfind("--line=tcp:x is not understood; use stdio, com,", 0),
            0u);
}

TEST(LineChoice, HandleModes) {
  using tamarack::platform::HandleMode;
  // Unset and blank both mean raw. Blanks around the word and its case are ignored, but the word
  // must be complete: "tel" is refused and not taken as short for telnet.
  const struct {
    const char* value;  // nullptr = unset
    HandleMode mode;
  } cases[] = {
      {nullptr, HandleMode::kRaw},      {"", HandleMode::kRaw},
      {" RAW ", HandleMode::kRaw},      {"telnet", HandleMode::kTelnet},
      {"Telnet", HandleMode::kTelnet},  {"tel", HandleMode::kInvalid},
      {"binary", HandleMode::kInvalid}, {"1", HandleMode::kInvalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    EXPECT_EQ(tamarack::platform::ParseHandleMode(c.value ? std::optional<std::string_view>(c.value)
                                                          : std::nullopt),
              c.mode);
  }
}

// The --line= word is taken out of the command tail wherever it stands; the last one counts.
TEST(LineChoice, TheLineWordLeavesTheCommandTail) {
  // The last rows fix what counts as the line word: lower case, with the equals sign, at the start
  // of the argument. "--LINE=fd:5", "--line" and "x--line=fd:5" fail one of these each and stay in
  // the tail. "--line=" does count, and gives a word that is present but empty, which is why null
  // and "" differ in the word column.
  const struct {
    std::vector<std::string> args;  // after the program's name
    const char* tail;
    const char* word;  // nullptr = none
  } cases[] = {
      {{"CFG", "DROP"}, "CFG DROP", nullptr},
      {{"--line=tcp:127.0.0.1:5000", "CFG", "DROP"}, "CFG DROP", "tcp:127.0.0.1:5000"},
      {{"CFG", "--line=unix:/run/a b", "/4"}, "CFG /4", "unix:/run/a b"},
      {{"CFG", "--line=fd:5", "--line=telnet:6"}, "CFG", "telnet:6"},
      {{"CFG", "--line="}, "CFG", ""},
      {{"--line=stdio"}, "", "stdio"},
      {{"CFG", "--LINE=fd:5", "--line", "x--line=fd:5"},
       "CFG --LINE=fd:5 --line x--line=fd:5",
       nullptr},
      {{}, "", nullptr},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words{"door"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings held by words, so words must be complete before this loop
    // and must not grow while argv is in use: a reallocation could leave them dangling.
    for (std::string& w : words) argv.push_back(w.data());
    // argv ends in a null pointer by C convention. It is not part of argc, which is taken from
    // words and not from this vector.
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(tamarack::platform::CommandTail(argc, argv.data()), c.tail);
    const auto word = tamarack::platform::LineWord(argc, argv.data());
    EXPECT_EQ(word.has_value(), c.word != nullptr);
    if (word && c.word) {
      EXPECT_EQ(*word, c.word);
    }
    // The system object must give the same tail as the free function, so the two cannot drift
    // apart.
    EXPECT_EQ(tamarack::platform::RealSystem(argc, argv.data()).CommandLine(), c.tail);
  }
}

// The door's argument words are argv's as given, blanks and all, without the --line= words.
TEST(LineChoice, TheArgumentWordsAreArgvsWithoutTheLineWord) {
  std::vector<std::string> words{
      "door", "/srv/my bbs/MARIGOLD.CFG", "--line=stdio", " node 1/door.sys ", "", "--LINE=fd:5"};
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // Four words are left of the six: the program's name and --line=stdio are gone. The empty
  // argument keeps its own place, and the path with a blank in it stays one word, neither of which
  // a tail joined with blanks could show.
  const std::vector<std::string> expected{"/srv/my bbs/MARIGOLD.CFG", " node 1/door.sys ", "",
                                          "--LINE=fd:5"};
  // The 6 counts the entries of words without the closing null pointer, so it has to change along
  // with the list, here and in the next check.
  EXPECT_EQ(tamarack::platform::ArgumentWords(6, argv.data()), expected);
  EXPECT_EQ(tamarack::platform::RealSystem(6, argv.data()).Arguments(), expected);
}

// TAMARACK_LINE wins over the --line= word; a blank one counts as not given.
TEST(LineChoice, TheLineSettingIsTheEnvironmentElseTheWord) {
  const struct {
    const char* env;     // nullptr = unset
    const char* word;    // nullptr = no --line= word
    const char* origin;  // nullptr = nothing named
    const char* value;
  } cases[] = {
      {nullptr, nullptr, nullptr, ""},
      {"", nullptr, nullptr, ""},
      {nullptr, " ", nullptr, ""},
      {"fd:5", nullptr, "TAMARACK_LINE", "fd:5"},
      {nullptr, "tcp:127.0.0.1:5000", "--line", "tcp:127.0.0.1:5000"},
      {"unix:/run/x", "tcp:127.0.0.1:5000", "TAMARACK_LINE", "unix:/run/x"},
      {" ", "tcp:127.0.0.1:5000", "--line", "tcp:127.0.0.1:5000"},
      {"stdio", "tcp:127.0.0.1:5000", "TAMARACK_LINE", "stdio"},
  };
  const char* saved = std::getenv("TAMARACK_LINE");
  // The value is copied because the pointer from getenv may no longer be good once setenv or
  // unsetenv has run, and the loop below calls them for every row.
  const std::optional<std::string> before =
      saved ? std::optional<std::string>(saved) : std::nullopt;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.env ? c.env : "(unset)") + " / " + (c.word ? c.word : "(none)"));
    if (c.env) {
      // RealSystem is tested against the process's real environment, so the row's value is put
      // there. The final 1 allows overwriting; without it a value left by the row before would
      // stay.
      setenv("TAMARACK_LINE", c.env, 1);
    } else {
      unsetenv("TAMARACK_LINE");
    }
    std::vector<std::string> words{"door", "CFG"};
    if (c.word) words.push_back(std::string("--line=") + c.word);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    tamarack::platform::RealSystem system(static_cast<int>(words.size()), argv.data());
    const auto named = system.LineSetting();
    EXPECT_EQ(named.has_value(), c.origin != nullptr);
    if (named && c.origin) {
      EXPECT_EQ(named->origin, c.origin);
      EXPECT_EQ(named->value, c.value);
    }
  }
  // Puts the environment back, as code run later in this process would otherwise find the last
  // row's "stdio". The loop uses only EXPECT checks, which carry on after a failure; an ASSERT
  // there would return from the test and skip this step.
  if (before) {
    setenv("TAMARACK_LINE", before->c_str(), 1);
  } else {
    unsetenv("TAMARACK_LINE");
  }
}

TEST(LineChoice, ComPortsOneToFourOnly) {
  using tamarack::platform::ComDevicePath;
  // Ports count from 1 and device names from 0, so port 1 is ttyS0 and port 4 is ttyS3.
  EXPECT_EQ(ComDevicePath(1), "/dev/ttyS0");
  EXPECT_EQ(ComDevicePath(4), "/dev/ttyS3");
  for (int port : {0, -1, 5, 0x3F8, 0x2E8}) EXPECT_FALSE(ComDevicePath(port)) << port;
}

// Every way of naming a line that cannot be used gives one message on standard error and
// ends the door as a lost line would: the carrier is gone and the event is pending.
TEST(LineFactory, UnusableLineReportsOnceAndLooksHungUp) {
  struct Case {
    const char* env;
    // Matters to the com rows, where the line setting gives no number of its own and the port
    // decides the outcome. The other rows carry a plain 1.
    int port;
    const char* inMessage;
  };
  // The port is reported in decimal, so 0x3F8 appears as 1016. The fd and telnet rows count on
  // descriptors 987 and 986 not being open in the test process.
  const Case cases[] = {
      {"bogus", 1, "TAMARACK_LINE=bogus is not understood"},
      {"com", 0x3F8, "port 1016 is not COM1 to COM4"},
      {"com", 0, "port 0 is not COM1 to COM4"},
      {"/nonexistent/ttyX", 1, "cannot open /nonexistent/ttyX"},
      {"/dev/null", 1, "/dev/null is not a terminal device"},
      {"fd:987", 1, "descriptor 987 (TAMARACK_LINE=fd:987) is not open"},
      {"telnet:986", 1, "descriptor 986 (TAMARACK_LINE=telnet:986) is not open"},
      {"tcp:10.1.2.3:23", 1,
       "TAMARACK_LINE=tcp:10.1.2.3:23: 10.1.2.3 is not this machine; only 127.0.0.0/8, ::1 and "
       "localhost are connected to unless TAMARACK_ALLOW_REMOTE=1"},
      {"telnet-tcp:bbs.example.org:23", 1, "bbs.example.org is not this machine"},
      {"unix:/nonexistent/node1.sock", 1,
       "TAMARACK_LINE=unix:/nonexistent/node1.sock: cannot connect: No such file or directory"},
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
    // Closing and opening again repeats the failure, but the error text must stay as it was and
    // the carrier must still count as lost.
    line->Close();
    line->Open(settings);
    EXPECT_EQ(system.errors, first);
    EXPECT_TRUE(line->CarrierLost());
    // "Tamarack: " is 10 characters and the line end is 1, so a report of 50 characters leaves 39,
    // starting at position 10. One notice is expected although the line was opened twice, and it
    // must survive the Close in between.
    EXPECT_EQ(line->TakeNotices(), (std::vector<std::string>{first.substr(10, first.size() - 11)}))
        << "the message without \"Tamarack: \" and its line end, for the kit";
    // Taking the notices empties the list, so the kit cannot show the same one twice.
    EXPECT_TRUE(line->TakeNotices().empty());
    line->Close();
  }
  // A named socket with nobody on it would look like a caller who hung up at once.
  tamarack::testing::Fd unconnected(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // This descriptor is open, so it passes the check that stops fd:987; it is refused because the
  // socket has no peer.
  tamarack::platform::FakeSystem system;
  system.env["TAMARACK_LINE"] = "fd:" + std::to_string(unconnected.get());
  auto line = tamarack::platform::MakeCallerLine(system);
  line->Open({});
  EXPECT_EQ(system.errors, "Tamarack: the caller's line: descriptor " +
                               std::to_string(unconnected.get()) +
                               " (TAMARACK_LINE=fd:" + std::to_string(unconnected.get()) +
                               ") is a socket with no connection\n");
  EXPECT_TRUE(line->CarrierLost());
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
  // The same system object is used again with another setting: the terminal is worked out from the
  // current setting at each call, and no line has to be made or opened first.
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
    // _exit ends the child at once, so it neither goes on to run the remaining tests nor flushes
    // output buffers copied from the parent. A failed EXPECT in the child would not reach the
    // parent's results, which is why the bodies return a number for each check.
    _exit(body());
  }
  return child;
}

// Waits for the child to end, so the parent must first do its share of the exchange or both may
// wait on each other. -1 covers a failed fork, a failed wait and a child ended by a signal; a real
// exit code is 0 to 255 and cannot be mistaken for it.
int ExitCodeOf(pid_t child) {
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LineFactory, StdioOnAPseudoTerminalIsATerminalLine) {
  tamarack::testing::Pty pty;
  // Taken before the fork, so the child has its own copy to compare with after Close: the line
  // must leave the terminal as it found it.
  const termios before = tamarack::testing::SettingsOf(pty.slave.get());
  const pid_t child = StartWithStandardIo(pty.slave.get(), pty.slave.get(), [&] {
    tamarack::platform::FakeSystem system;  // TAMARACK_LINE unset
    if (tamarack::platform::CallerTerminalFd(system) != STDIN_FILENO) return 1;
    auto line = tamarack::platform::MakeCallerLine(system);
    line->Open({1, 0, 8, 0, 0, 2});
    if ((tamarack::testing::SettingsOf(STDIN_FILENO).c_lflag & ECHO) != 0) return 2;
    // Also tells the parent that echo is already off. The parent reads this before it writes "ok",
    // so its input cannot arrive under the old settings. The text must come out with a bare line
    // feed: had the terminal turned it into CR LF, the six characters read would be "ready\r".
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
  // Sent before the child exists, so the bytes are already waiting when the line opens. Opening
  // must not throw away such early input.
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

// The DOOR32.SYS handle, taken when the sysop named no line: each kind of descriptor the line
// can use, and what the line then does with it.
TEST(LineFactory, TheDoor32HandleBecomesTheLineWhenNoneIsNamed) {
  enum class Kind { kSocket, kPty };
  const struct {
    const char* name;
    Kind kind;
    const char* handleMode;  // TAMARACK_HANDLE; nullptr = unset
    const char* problem;     // nullptr: the line works; else the message Open gives
  } cases[] = {
      {"socket, raw by default", Kind::kSocket, nullptr, nullptr},
      {"socket, raw", Kind::kSocket, "raw", nullptr},
      {"socket, telnet", Kind::kSocket, "Telnet", nullptr},
      {"socket, a mode not understood", Kind::kSocket, "bin",
       "TAMARACK_HANDLE=bin is not understood; use raw or telnet"},
      {"terminal", Kind::kPty, nullptr, nullptr},
      {"terminal, the mode is for sockets", Kind::kPty, "telnet", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tamarack::testing::Pair pair;
    tamarack::testing::Pty pty;
    int handle = -1;
    int peer = -1;
    if (c.kind == Kind::kSocket) {
      pair = tamarack::testing::SocketPair();
      handle = pair.a.get();
      peer = pair.b.get();
    } else {
      handle = pty.slave.get();
      peer = pty.master.get();
    }
    // Handle 0 follows rules of its own, tested separately below, so these cases need a higher
    // number.
    ASSERT_GT(handle, 0);
    tamarack::platform::FakeSystem system;  // TAMARACK_LINE unset
    if (c.handleMode) system.env["TAMARACK_HANDLE"] = c.handleMode;
    // The second argument answers whether a descriptor was already open when the door started. The
    // test opens the handle itself, so it has to vouch for that number here.
    auto line = tamarack::platform::MakeCallerLine(system, [handle](int fd) {
      return fd == handle;  // the board handed it over
    });
    // The kit's handler, installed before the handle is taken, stays with the line.
    bool handled = false;
    line->Event().Install([&handled] { handled = true; });
    line->Event().Enable();
    // The handle is taken even when TAMARACK_HANDLE is not understood; that problem comes out only
    // at Open.
    EXPECT_TRUE(line->AdoptHandle(handle));
    line->Open({});
    EXPECT_TRUE(line->Event().Enabled());
    if (c.problem) {
      EXPECT_NE(system.errors.find(c.problem), std::string::npos) << system.errors;
      EXPECT_EQ(std::count(system.errors.begin(), system.errors.end(), '\n'), 1);
      EXPECT_EQ(line->TakeNotices(),
                (std::vector<std::string>{"the caller's line: " + std::string(c.problem)}));
      EXPECT_TRUE(line->CarrierLost());
      line->Event().RunIfPending();
      EXPECT_TRUE(handled);
      line->Close();
      continue;
    }
    EXPECT_EQ(system.errors, "");
    EXPECT_TRUE(line->TakeNotices().empty());
    // Compares with the table's exact spelling, so a new socket row written "telnet" would also
    // need a change here. The terminal row with telnet is left out by its kind: a terminal gets
    // the bytes unchanged whatever the mode says.
    const bool telnet =
        c.kind == Kind::kSocket && c.handleMode && std::string(c.handleMode) == "Telnet";
    if (telnet) {
      // The door's offer comes first; 0xFF is doubled.
      EXPECT_EQ(tamarack::testing::ReadSome(peer, 3), "\xFF\xFB\x01");
      // Reads away whatever options follow the first three bytes, so that the next read starts at
      // the transmitted text.
      tamarack::testing::ReadPending(peer, 50);
    }
    line->Transmit("hi\xFF");
    const std::string expected = telnet ? "hi\xFF\xFF" : "hi\xFF";
    EXPECT_EQ(tamarack::testing::ReadSome(peer, expected.size()), expected);
    tamarack::testing::WriteAll(peer, "ok");
    EXPECT_EQ(tamarack::testing::ReadLine(*line, 2), "ok");
    EXPECT_FALSE(line->CarrierLost());
    line->Close();
    EXPECT_GE(fcntl(handle, F_GETFD), 0) << "the board's descriptor stays open";
  }
}

// A handle that is not there (not open, the door's own, no caller on it): the caller is on
// standard I/O when that can carry one, and the sysop is told; otherwise the door has no line.
TEST(LineFactory, AHandleThatIsNotThereLeavesTheCallerOnStandardIo) {
  enum class Kind { kPipe, kFile, kClosed, kOwn, kListening, kUnconnected, kDatagram };
  const struct {
    const char* name;
    Kind kind;
    const char* problem;  // after "descriptor N (the DOOR32.SYS handle) "
  } cases[] = {
      {"pipe", Kind::kPipe, "is not a socket or a terminal"},
      {"file", Kind::kFile, "is not a socket or a terminal"},
      {"not open", Kind::kClosed, "is not open"},
      {"the door's own", Kind::kOwn, "was not open when the door started (it is the door's own)"},
      {"listening TCP", Kind::kListening, "is a listening socket"},
      {"TCP, never connected", Kind::kUnconnected, "is a socket with no connection"},
      {"UDP", Kind::kDatagram, "is a datagram socket"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tamarack::testing::Fd fd;
    tamarack::testing::Pair pipe;
    switch (c.kind) {
      case Kind::kPipe:
        pipe = tamarack::testing::Pipe();
        fd = std::move(pipe.a);
        break;
      case Kind::kFile:
        fd.Reset(open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
        break;
      case Kind::kClosed:
        break;
      case Kind::kOwn:
        // Only this end is kept; its peer closes with the temporary pair at the end of the
        // statement. The case does not depend on a live peer, because the inherited check below
        // refuses the number.
        fd = std::move(tamarack::testing::SocketPair().a);
        break;
      case Kind::kListening: {
        fd.Reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(fd.get(), 1);
        break;
      }
      case Kind::kUnconnected:
        fd.Reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        break;
      case Kind::kDatagram:
        fd.Reset(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        break;
    }
    const int handle = c.kind == Kind::kClosed ? 987 : fd.get();
    // Descriptors 0 and 1 are replaced in the child by StartWithStandardIo, and 2 is standard
    // error, so a handle in that range would no longer be the one prepared above.
    ASSERT_GT(handle, 2);
    const std::string problem =
        "descriptor " + std::to_string(handle) + " (the DOOR32.SYS handle) " + c.problem;
    const auto inherited = [&c, handle](int n) { return c.kind != Kind::kOwn || n != handle; };

    // Standard I/O a socket: the caller is there, and the sysop is told.
    auto stdio = tamarack::testing::SocketPair();
    // The child's FakeSystem lives in the child's own memory, so its error text has to come back
    // through a pipe.
    int report[2] = {-1, -1};
    ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
    const pid_t onSocket = StartWithStandardIo(stdio.a.get(), stdio.a.get(), [&] {
      tamarack::platform::FakeSystem system;
      auto line = tamarack::platform::MakeCallerLine(system, inherited);
      // False here, because the caller stays on standard I/O. In the second child below the same
      // handle gives true, although that line cannot work either: standard I/O is no use there,
      // and the line is left to report the handle's problem at Open.
      if (line->AdoptHandle(handle)) return 1;
      line->Open({});
      line->Transmit("on stdio");
      const std::vector<std::string> notices = line->TakeNotices();
      line->Close();
      tamarack::testing::WriteAll(report[1], system.errors);
      // The size is checked first, so notices[0] is read only when there is one. The notice must
      // be the printed report without its prefix and line end.
      return notices.size() == 1 && "Tamarack: " + notices[0] + "\n" == system.errors ? 0 : 2;
    });
    // The parent drops its copy of the write end, as the reader sees end of file only when every
    // copy is closed. The report is read after the child has ended, which works because the short
    // text fits in the pipe's buffer.
    close(report[1]);
    EXPECT_EQ(tamarack::testing::ReadSome(stdio.b.get(), 8), "on stdio");
    EXPECT_EQ(ExitCodeOf(onSocket), 0);
    EXPECT_EQ(tamarack::testing::ReadPending(report[0], 1000),
              "Tamarack: the caller's line: " + problem +
                  "; the caller is taken to be on standard I/O\n");
    close(report[0]);

    // Standard I/O nothing a caller can be on: no line, told at Open, the carrier lost.
    tamarack::testing::Fd null(open("/dev/null", O_RDWR | O_CLOEXEC));
    ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
    const pid_t onNothing = StartWithStandardIo(null.get(), null.get(), [&] {
      tamarack::platform::FakeSystem system;
      auto line = tamarack::platform::MakeCallerLine(system, inherited);
      if (!line->AdoptHandle(handle)) return 1;
      line->Open({});
      const bool lost = line->CarrierLost();
      line->Close();
      tamarack::testing::WriteAll(report[1], system.errors);
      return lost ? 0 : 2;
    });
    close(report[1]);
    EXPECT_EQ(ExitCodeOf(onNothing), 0);
    EXPECT_EQ(tamarack::testing::ReadPending(report[0], 1000),
              "Tamarack: the caller's line: " + problem +
                  ", and standard I/O is not a terminal, a pipe or a connected socket: the door "
                  "has no line to the caller\n");
    close(report[0]);
  }
}

// A named line is never replaced, nor a line once opened; descriptor 0 only when it is a socket.
TEST(LineFactory, TheHandleIsNotTakenWhenTheLineIsNamedOrInUse) {
  auto pair = tamarack::testing::SocketPair();
  // Naming standard I/O outright also counts as naming a line: "stdio" refuses the handle, where
  // leaving the setting out would let it be taken.
  for (const char* named : {"stdio", "fd:0,1", "com"}) {
    tamarack::platform::FakeSystem system;
    system.env["TAMARACK_LINE"] = named;
    EXPECT_FALSE(tamarack::platform::MakeCallerLine(system)->AdoptHandle(pair.a.get())) << named;
  }
  tamarack::platform::FakeSystem system;
  system.env["TAMARACK_LINE"] = "fd:" + std::to_string(pair.a.get());
  auto other = tamarack::testing::SocketPair();
  auto named = tamarack::platform::MakeCallerLine(system);
  EXPECT_FALSE(named->AdoptHandle(other.a.get()));
  named->Open({});
  named->Transmit("named");
  EXPECT_EQ(tamarack::testing::ReadSome(pair.b.get(), 5), "named");
  named->Close();

  // With the setting erased, the same system now describes a sysop who named nothing, so the first
  // handle is accepted. The second is refused only because Open has come in between.
  system.env.erase("TAMARACK_LINE");
  auto opened = tamarack::platform::MakeCallerLine(system);
  ASSERT_TRUE(opened->AdoptHandle(pair.a.get()));
  opened->Open({});
  EXPECT_FALSE(opened->AdoptHandle(other.a.get())) << "too late once the line is open";
  opened->Transmit("first");
  EXPECT_EQ(tamarack::testing::ReadSome(pair.b.get(), 5), "first");
  opened->Close();
  EXPECT_FALSE(tamarack::platform::MakeCallerLine(system)->AdoptHandle(-1));
}

TEST(LineFactory, HandleZeroIsTakenOnlyAsASocket) {
  // Standard input a socket: handle 0 is that socket, spoken as TAMARACK_HANDLE says.
  auto pair = tamarack::testing::SocketPair();
  const pid_t child = StartWithStandardIo(pair.a.get(), pair.a.get(), [] {
    tamarack::platform::FakeSystem system;
    // Telnet makes the adoption visible. Plain standard I/O on a socket is a raw line and would
    // send nothing at Open, so the three option bytes the parent reads show that handle 0 was
    // taken as a handle.
    system.env["TAMARACK_HANDLE"] = "telnet";
    auto line = tamarack::platform::MakeCallerLine(system);
    if (!line->AdoptHandle(0)) return 1;
    line->Open({});
    line->Close();
    return 0;
  });
  EXPECT_EQ(tamarack::testing::ReadSome(pair.b.get(), 3), "\xFF\xFB\x01") << "telnet on handle 0";
  EXPECT_EQ(ExitCodeOf(child), 0);

  // Standard input a terminal (MBSE writes 0): nothing changes, the terminal stays the line.
  tamarack::testing::Pty pty;
  const pid_t onTerminal = StartWithStandardIo(pty.slave.get(), pty.slave.get(), [] {
    tamarack::platform::FakeSystem system;
    auto line = tamarack::platform::MakeCallerLine(system);
    // The refusal is the expected answer: handle 0 on a terminal adds nothing, and the "tty" read
    // by the parent shows that the line still works over standard I/O.
    if (line->AdoptHandle(0)) return 1;
    line->Open({});
    line->Transmit("tty");
    line->Close();
    return 0;
  });
  EXPECT_EQ(tamarack::testing::ReadSome(pty.master.get(), 3), "tty");
  EXPECT_EQ(ExitCodeOf(onTerminal), 0);
}

}  // namespace
