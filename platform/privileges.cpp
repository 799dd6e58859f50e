// Dropping root for the user TAMARACK_USER names.
#include "platform/privileges.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/files.h"

namespace tamarack::platform {
namespace {

// Settles which user the process runs as when it may have been started as root. SettlePrivileges
// asks PlanPrivileges for an action, looks up the named user with Resolve, and changes the ids for
// good with Become. Its outcome pairs a flag with a text: the flag is true where the text says
// that the door runs no call, and false where the text is only a warning or empty. Accounts come
// from the text of /etc/passwd, which FindPasswdEntry parses.
constexpr std::string_view kRootName = "root";
constexpr std::string_view kDoorDirectoryOwner = ".";

// A value of only spaces and tabs comes back empty, which PlanPrivileges treats like no user
// named.
std::string Trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return std::string(s.substr(first, last - first + 1));
}

// The user to become: ids, and the passwd entry's name and home when there is one.
struct Target {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string name;
  std::string home;
};

// The account database as the door sees it: /etc/passwd itself (a statically linked door
// cannot load the C library's other account modules safely).
std::string PasswdText() {
  try {
    return ReadFileBytes("/etc/passwd");
  } catch (...) {
    // With no readable file no account is found, but a numeric user can still be resolved.
    return {};
  }
}

std::optional<Target> FromEntry(const std::optional<PasswdEntry>& entry) {
  if (!entry) return std::nullopt;
  return Target{entry->uid, entry->gid, entry->name, entry->home};
}

std::optional<Target> ByName(const std::string& name) {
  return FromEntry(FindPasswdEntry(PasswdText(), name));
}

std::optional<Target> ById(uid_t uid) {
  return FromEntry(FindPasswdEntry(PasswdText(), uid));
}

// The whole text must be digits: "1001" is taken, "1001x", "-1" and an empty text are not.
// 0xFFFFFFFF is refused because setresuid and setresgid read it as -1, "leave this id unchanged".
std::optional<uid_t> Number(const std::string& text) {
  unsigned long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value >= 0xFFFFFFFFUL) {
    return std::nullopt;
  }
  return static_cast<uid_t>(value);
}

// The user `who` names, or why there is none.
std::optional<Target> Resolve(const std::string& who, std::string& problem) {
  if (who == kDoorDirectoryOwner) {
    struct stat st {};
    // Looks at the current directory, so the answer depends on where the process stands at the
    // time of the call.
    if (stat(".", &st) != 0) {
      problem = std::string("the door's directory cannot be examined: ") + std::strerror(errno);
      return std::nullopt;
    }
    if (st.st_uid == 0) {
      problem = "the door's directory belongs to root, so it names no user to become";
      return std::nullopt;
    }
    std::optional<Target> target = ById(st.st_uid);
    // The owner's account supplies the group when there is one; the directory's own group is used
    // only for an owner without an account.
    return target ? target : Target{st.st_uid, st.st_gid, {}, {}};
  }
  // Names come before numbers, so an account whose name is "1001" wins over the user with that id.
  if (std::optional<Target> target = ByName(who)) return target;
  if (const std::optional<uid_t> uid = Number(who)) {
    std::optional<Target> target = ById(*uid);
    // A number with no account (a container's user) is its own group too.
    return target ? target : Target{*uid, static_cast<gid_t>(*uid), {}, {}};
  }
  problem = "there is no such user";
  return std::nullopt;
}

// One root id among the real, effective and saved ones is enough, since a process can switch back
// to any of the three.
bool StartedAsRoot() {
  uid_t r = 0, e = 0, s = 0;
  if (getresuid(&r, &e, &s) != 0) return geteuid() == 0;
  return r == 0 || e == 0 || s == 0;
}

// Becomes `target` for good; an error text, empty on success.
std::string Become(const Target& target) {
  // The order matters: groups first, then the group id, the user id last, because a process that
  // has given up root may no longer change its groups.
  if (setgroups(0, nullptr) != 0) return std::string("setgroups: ") + std::strerror(errno);
  if (setresgid(target.gid, target.gid, target.gid) != 0) {
    return std::string("setresgid: ") + std::strerror(errno);
  }
  if (setresuid(target.uid, target.uid, target.uid) != 0) {
    return std::string("setresuid: ") + std::strerror(errno);
  }
  // Checked, not trusted: every id is the target's, no group is left, and root cannot be had
  // back.
  uid_t r = 0, e = 0, s = 0;
  gid_t gr = 0, ge = 0, gs = 0;
  // getgroups with a size of 0 returns how many supplementary groups there are, which must be none
  // after setgroups.
  const bool ids = getresuid(&r, &e, &s) == 0 && getresgid(&gr, &ge, &gs) == 0 && r == target.uid &&
                   e == target.uid && s == target.uid && gr == target.gid && ge == target.gid &&
                   gs == target.gid && getgroups(0, nullptr) == 0;
  if (!ids) return "the user and group ids did not all change";
  if (target.uid != 0 && setuid(0) == 0) return "root could still be had back";
  // The environment is changed only after the ids have been checked. A target without an account
  // has no name or home and leaves these variables as they were.
  if (!target.name.empty()) {
    setenv("USER", target.name.c_str(), 1);
    setenv("LOGNAME", target.name.c_str(), 1);
  }
  if (!target.home.empty()) setenv("HOME", target.home.c_str(), 1);
  return {};
}

}  // namespace

// Returns the first matching line, by name or by id according to what `who` holds. Names are
// compared with letter case.
std::optional<PasswdEntry> FindPasswdEntry(std::string_view text,
                                           std::variant<std::string_view, uid_t> who) {
  // name:password:uid:gid:comment:home:shell, one account a line.
  while (!text.empty()) {
    // A last line without a newline runs to the end of the text.
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    std::string_view fields[7];
    std::size_t count = 0;
    // Splits at most seven fields, keeping empty ones: "door:x:1001:1001::/home/door:/bin/sh"
    // gives an empty comment in fields[4] and the home in fields[5].
    for (bool more = true; more && count < 7; ++count) {
      const std::size_t colon = line.find(':');
      fields[count] = line.substr(0, colon);
      more = colon != std::string_view::npos;
      if (more) line.remove_prefix(colon + 1);
    }
    // The shell may be missing, but the home field must be there, even if empty.
    if (count < 6 || fields[0].empty()) continue;  // not an account line
    const std::optional<uid_t> uid = Number(std::string(fields[2]));
    const std::optional<uid_t> gid = Number(std::string(fields[3]));
    // A line with a malformed id is passed over, so that a bad number is never read as id 0.
    if (!uid || !gid) continue;
    const bool match = std::holds_alternative<uid_t>(who) ? *uid == std::get<uid_t>(who)
                                                          : fields[0] == std::get<0>(who);
    if (match) return PasswdEntry{std::string(fields[0]), *uid, *gid, std::string(fields[5])};
  }
  return std::nullopt;
}

// Works from its arguments alone and changes nothing. The order of the tests counts: a process
// without root always keeps its user, and only then does a missing name decide between a local
// run, which goes on, and any other, which is refused.
PrivilegePlan PlanPrivileges(bool startedAsRoot, const std::optional<std::string>& user,
                             bool localRun) {
  using Action = PrivilegePlan::Action;
  const std::string who = user ? Trimmed(*user) : std::string();
  if (!startedAsRoot) return {Action::kKeep, who};
  if (who.empty()) return {localRun ? Action::kKeep : Action::kRefuse, who};
  // Only the exact word is caught here; "0" or another account with id 0 goes on as kBecome and is
  // recognised once it is resolved.
  if (who == kRootName) return {Action::kStayRoot, who};
  return {Action::kBecome, who};
}

PrivilegeOutcome SettlePrivileges(const std::optional<std::string>& user, bool localRun) {
  using Action = PrivilegePlan::Action;
  const PrivilegePlan plan = PlanPrivileges(StartedAsRoot(), user, localRun);
  const std::string setting = "TAMARACK_USER=" + plan.who;
  const std::string asRoot =
      "running as root, as " + setting +
      " asks: a caller who took the door over would have every right of root that its sandbox "
      "leaves open; name a user of its own instead";
  switch (plan.action) {
    case Action::kKeep: {
      // Nothing named, or a local run as root (the sysop at the keyboard); otherwise a user
      // who is not root cannot become the one named.
      if (plan.who.empty()) return {};
      std::string problem;
      const std::optional<Target> target = Resolve(plan.who, problem);
      // The named user is already the one running, so there is nothing to report. A name that
      // cannot be resolved gets the warning below, and the text in `problem` is not used.
      if (target && target->uid == getuid()) return {};
      return {false, setting + " is not in force: the door was started as user " +
                         std::to_string(getuid()) + ", who cannot become another"};
    }
    case Action::kRefuse:
      return {true,
              "started as root, the door runs no call: set TAMARACK_USER to the user it "
              "should run as (TAMARACK_USER=root runs it as root on purpose)"};
    case Action::kStayRoot:
      return {false, asRoot};
    case Action::kBecome:
      break;
  }
  std::string problem;
  const std::optional<Target> target = Resolve(plan.who, problem);
  if (!target) return {true, setting + ": " + problem + "; the door runs no call as root"};
  // Another name for root ends like kStayRoot, with the warning and without a call to Become.
  if (target->uid == 0) return {false, asRoot};
  const std::string failed = Become(*target);
  if (!failed.empty()) {
    // Become may fail after some ids have already changed, so this refuses calls instead of going
    // on half changed.
    return {true, setting + ": cannot become user " + std::to_string(target->uid) + " (" + failed +
                      "); the door runs no call as root"};
  }
  return {};
}

}  // namespace tamarack::platform
