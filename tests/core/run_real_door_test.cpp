// A door body run as RunRealDoor runs it: its own exceptions end through the error report.
#include "tamarack/core/run_real_door.h"

#include <gtest/gtest.h>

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

}  // namespace
