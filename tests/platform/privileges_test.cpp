// Who the door runs as: the plan for each start (root or not, a user named or not, a local run
// or a call), and the account lookup in /etc/passwd's text.
#include "platform/privileges.h"

#include <gtest/gtest.h>

namespace {

using tamarack::platform::FindPasswdEntry;
using tamarack::platform::PlanPrivileges;
using Action = tamarack::platform::PrivilegePlan::Action;

TEST(PlanPrivileges, RootRunsACallOnlyAsTheUserNamedOrAsRootOnPurpose) {
  struct Case {
    bool root;
    std::optional<std::string> user;
    bool local;
    Action action;
    const char* who;
  };
  const Case cases[] = {
      {false, std::nullopt, false, Action::kKeep, ""},
      {false, "bbs", false, Action::kKeep, "bbs"},  // cannot become anyone: a warning at most
      {true, std::nullopt, false, Action::kRefuse, ""},
      {true, " \t", false, Action::kRefuse, ""},      // blank is not named
      {true, std::nullopt, true, Action::kKeep, ""},  // the sysop at the keyboard
      {true, " bbs ", false, Action::kBecome, "bbs"},
      {true, "bbs", true, Action::kBecome, "bbs"},  // a local run drops too
      {true, "1001", false, Action::kBecome, "1001"},
      {true, ".", false, Action::kBecome, "."},
      {true, "root", false, Action::kStayRoot, "root"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user.value_or("(unset)") + (c.root ? " as root" : "") +
                 (c.local ? " local" : ""));
    const auto plan = PlanPrivileges(c.root, c.user, c.local);
    EXPECT_EQ(plan.action, c.action);
    EXPECT_EQ(plan.who, c.who);
  }
}

TEST(FindPasswdEntry, FindsAnAccountByNameOrIdAndSkipsWhatIsNoAccount) {
  const std::string text =
      "# a comment line\n"
      "root:x:0:0:root:/root:/bin/bash\n"
      "broken:x:12\n"
      "baduid:x:abc:5::/home/bad:/bin/sh\n"
      "bbs:x:1001:1002:Board,,,:/home/bbs:/usr/sbin/nologin\n"
      "bbs:x:2001:2002::/elsewhere:/bin/sh\n"  // a second line of a name: the first one counts
      "last:x:3000:3000::/home/last";          // no line end, no shell field
  const auto bbs = FindPasswdEntry(text, std::string_view("bbs"));
  ASSERT_TRUE(bbs);
  EXPECT_EQ(bbs->uid, 1001u);
  EXPECT_EQ(bbs->gid, 1002u);
  EXPECT_EQ(bbs->home, "/home/bbs");
  const auto byId = FindPasswdEntry(text, static_cast<uid_t>(3000));
  ASSERT_TRUE(byId);
  EXPECT_EQ(byId->name, "last");
  EXPECT_EQ(byId->home, "/home/last");
  EXPECT_EQ(FindPasswdEntry(text, static_cast<uid_t>(0))->name, "root");
  for (const char* absent : {"broken", "baduid", "bb", "bbs:x", ""}) {
    EXPECT_FALSE(FindPasswdEntry(text, std::string_view(absent))) << absent;
  }
  EXPECT_FALSE(FindPasswdEntry(text, static_cast<uid_t>(12)));
}

}  // namespace
