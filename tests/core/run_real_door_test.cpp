// A door body run as RunRealDoor runs it: its own exceptions end through the error report; the
// --help text ends with the door's own help and documentation, or with the kit's part.
#include "tamarack/core/run_real_door.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "tests/support/fake_door.h"

namespace {

using tamarack::Door;
using tamarack::testing::FakeDoor;

TEST(RunDoorReported, TheDoorsOwnExceptionIsReportedLikeAnyRunTimeFailure) {
  struct Case {
    const char* what;
    void (*body)(Door&);
    const char* logged;  // the start of the TAMRAK.ERR line
  } cases[] = {
      {"a standard exception", [](Door&) { throw std::runtime_error("the door's own"); },
       "Tamarack: ERROR #  5  in Line"},
      {"a system error",
       [](Door&) { throw std::system_error(ENOENT, std::generic_category(), "answers"); },
       "Tamarack: ERROR #  53  in Line"},
      {"anything at all", [](Door&) { throw 42; }, "Tamarack: ERROR #  5  in Line"},
  };
  for (const Case& c : cases) {
    FakeDoor f;
    f.keyboard.Press("x");                                              // ends the report's pause
    EXPECT_EQ(tamarack::RunDoorReported(f.door, c.body), 0) << c.what;  // as BBS programs expect
    EXPECT_EQ(f.dir.Read("TAMRAK.ERR").rfind(c.logged, 0), 0u)
        << c.what << ": " << f.dir.Read("TAMRAK.ERR");
    bool shown = false;
    for (int row = 1; row <= 25; ++row) shown |= f.Row(row).find("Aborting") != std::string::npos;
    EXPECT_TRUE(shown) << c.what;
  }
}

TEST(PrintDoorUsage, EndsWithTheDoorsOwnHelpAndDocumentation) {
  // The kit's part ends so; what a case expects follows it.
  const std::string kitEnd = "run-time errors in TAMRAK.ERR.\n";
  const struct {
    tamarack::RealDoorOptions options;
    const char* after;
  } cases[] = {
      {{.program = "hello"}, ""},
      {{.program = "hello", .manual = "hello(1)"}, "\nSee hello(1).\n"},
      {{.program = "hello", .docs = "/usr/share/doc/hello"}, "\nSee /usr/share/doc/hello.\n"},
      {{.program = "hello",
        .help = "Files:\n  HELLO.DAT  greetings",
        .manual = "hello(1)",
        .docs = "README.md"},
       "\nFiles:\n  HELLO.DAT  greetings\n\nSee hello(1), and README.md.\n"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    tamarack::PrintDoorUsage(out, c.options);
    const std::string text = out.str();
    EXPECT_EQ(text.rfind("usage: hello CONFIG", 0), 0u) << text;
    const std::size_t end = text.find(kitEnd);
    ASSERT_NE(end, std::string::npos) << text;
    EXPECT_EQ(text.substr(end + kitEnd.size()), c.after);
    EXPECT_EQ(text.find("marigold"), std::string::npos) << text;  // nothing of another door's
  }
}

}  // namespace
