// Who a door runs as: started as root, it becomes the user the sysop names in TAMARACK_USER
// (groups cleared) before it reads any file of the call, runs as root only when told so, and
// otherwise refuses the call.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tamarack::platform {

// What to do about the user the door was started as (pure: PlanPrivileges).
struct PrivilegePlan {
  enum class Action {
    kKeep,      // not root, or a local run as root with no user named: run as started
    kBecome,    // root: become the user `who` names
    kStayRoot,  // root, as TAMARACK_USER=root asks
    kRefuse,    // root with no user named: no call is run
  };
  Action action = Action::kKeep;
  std::string who;  // the TAMARACK_USER value, blanks trimmed
};

// The plan for a door started as root or not, with TAMARACK_USER as given (unset or blank: no
// user named), on a local run (LOCAL on the command line: the sysop at the keyboard) or not.
PrivilegePlan PlanPrivileges(bool startedAsRoot, const std::optional<std::string>& user,
                             bool localRun);

// One account of the system's account database.
struct PasswdEntry {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
  std::string home;
};

// The account named `who` (a name, or a user id) in `text`, /etc/passwd's lines (pure; the
// first match, as the C library takes it).
std::optional<PasswdEntry> FindPasswdEntry(std::string_view text,
                                           std::variant<std::string_view, uid_t> who);

// How the door's identity was settled.
struct PrivilegeOutcome {
  bool refused = false;  // no call may run: `message` says why
  std::string message;   // the refusal, or one warning line for the door log; empty for none
};

// Settles this process's identity by the plan for its own user and TAMARACK_USER (a user name
// of /etc/passwd, a number, or "." for the owner of the current directory, the door's): it
// becomes that user
// and its group, with no supplementary groups, for good (real, effective and saved ids), and
// HOME, USER and LOGNAME name it. A user that cannot be found or become is a refusal; a user
// that resolves to root runs as root on purpose, with the warning.
PrivilegeOutcome SettlePrivileges(const std::optional<std::string>& user, bool localRun);

}  // namespace tamarack::platform
