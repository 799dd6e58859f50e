// Landlock through its system calls, seccomp through libseccomp.
#include "platform/sandbox.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string_view>

#include "tamarack/platform/sandbox.h"

namespace tamarack::platform {
namespace {

// Landlock's access rights and scopes by the ABI version that brought them. The values are the
// kernel's interface, fixed for good; older system headers lack the later ones.
constexpr std::uint64_t kFsExecute = 1ULL << 0;
constexpr std::uint64_t kFsWriteFile = 1ULL << 1;
constexpr std::uint64_t kFsReadFile = 1ULL << 2;
constexpr std::uint64_t kFsReadDir = 1ULL << 3;
constexpr std::uint64_t kFsRemoveFile = 1ULL << 5;
constexpr std::uint64_t kFsMakeReg = 1ULL << 8;
constexpr std::uint64_t kFsAbi1 = (1ULL << 13) - 1;      // execute .. make a symbolic link
constexpr std::uint64_t kFsRefer = 1ULL << 13;           // ABI 2
constexpr std::uint64_t kFsTruncate = 1ULL << 14;        // ABI 3
constexpr std::uint64_t kFsIoctlDev = 1ULL << 15;        // ABI 5
constexpr std::uint64_t kNetBindTcp = 1ULL << 0;         // ABI 4
constexpr std::uint64_t kNetConnectTcp = 1ULL << 1;      // ABI 4
constexpr std::uint64_t kScopeAbstractUnix = 1ULL << 0;  // ABI 6
constexpr std::uint64_t kScopeSignal = 1ULL << 1;        // ABI 6

// The ruleset's attributes as the kernel reads them (it takes the size it is given).
struct RulesetAttr {
  std::uint64_t handledAccessFs;
  std::uint64_t handledAccessNet;
  std::uint64_t scoped;
};

// What each ABI after the first adds, for the log line of a kernel that stops short of it.
struct AbiStep {
  int abi;
  std::string_view leftOpen;
};
constexpr AbiStep kAbiSteps[] = {
    {2, "renaming and linking across directories"},
    {3, "truncating files"},
    {4, "TCP connections"},
    {5, "device ioctls"},
    {6, "signals to other processes and abstract sockets"},
};

// Paths every confined door reads or writes: the line's hang-up puts /dev/null on its
// descriptors; the time zone is read again when it changes.
constexpr const char* kSystemReadable[] = {"/etc/localtime", "/usr/share/zoneinfo"};
constexpr const char* kSystemWritable[] = {"/dev/null"};

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer stops the process at its exit from a task it clones and that reads /proc and
// attaches by ptrace; Landlock still keeps ptrace within the door.
constexpr bool kSanitizerRuntime = true;
#else
constexpr bool kSanitizerRuntime = false;
#endif

int LandlockCreateRuleset(const RulesetAttr* attr, std::size_t size, std::uint32_t flags) {
  return static_cast<int>(syscall(SYS_landlock_create_ruleset, attr, size, flags));
}

// One rule for the file or directory at `path` (rights a file cannot have are dropped);
// false when the path cannot be opened.
bool AddPathRule(int ruleset, const std::filesystem::path& path, std::uint64_t rights) {
  const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode)) {
    rights &= kFsExecute | kFsWriteFile | kFsReadFile | kFsTruncate | kFsIoctlDev;
  }
  landlock_path_beneath_attr rule{};
  rule.allowed_access = rights;
  rule.parent_fd = fd;
  const long added = syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
  close(fd);
  return added == 0;
}

// Landlock for `policy` on a kernel of ABI `abi` (1 or more); false when it could not be put
// in force.
bool RestrictFiles(const SandboxPolicy& policy, int abi) {
  std::uint64_t fs = kFsAbi1;
  if (abi >= 2) fs |= kFsRefer;
  if (abi >= 3) fs |= kFsTruncate;
  if (abi >= 5) fs |= kFsIoctlDev;
  RulesetAttr attr{fs, 0, 0};
  if (abi >= 4) attr.handledAccessNet = kNetBindTcp | kNetConnectTcp;
  if (abi >= 6) attr.scoped = kScopeAbstractUnix | kScopeSignal;
  const std::size_t size = abi >= 6 ? sizeof attr : abi >= 4 ? 16 : 8;
  const int ruleset = LandlockCreateRuleset(&attr, size, 0);
  if (ruleset < 0) return false;

  const std::uint64_t read = (kFsReadFile | kFsReadDir) & fs;
  const std::uint64_t write = (read | kFsWriteFile | kFsMakeReg | kFsRemoveFile | kFsTruncate) & fs;
  const auto readable = [&](const std::filesystem::path& p) { AddPathRule(ruleset, p, read); };
  const auto writable = [&](const std::filesystem::path& p) {
    // A file is replaced through a temporary name in its own directory (where a link to it
    // leads); one that is not there yet is made in the directory it is named in.
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(p, ec);
    if (ec) {
      AddPathRule(ruleset, p.has_parent_path() ? p.parent_path() : ".", write);
    } else if (!std::filesystem::is_directory(real, ec)) {
      AddPathRule(ruleset, real.parent_path(), write);
    } else {
      AddPathRule(ruleset, real, write);
    }
  };
  for (const std::filesystem::path& p : policy.readable) readable(p);
  for (const std::filesystem::path& p : policy.writable) writable(p);
  for (const char* p : kSystemReadable) readable(p);
  for (const char* p : kSystemWritable) AddPathRule(ruleset, p, write);
  if (kSanitizerRuntime) readable("/proc");
  const bool restricted = syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
  close(ruleset);
  return restricted;
}

// ioctl requests are 32 bits to the kernel: the filter compares those bits only.
constexpr scmp_datum_t kIoctlRequestBits = 0xFFFFFFFFU;

// System calls refused outright.
// clang-format off
constexpr const char* kRefused[] = {
    // Programs and processes (threads stay allowed; clone is checked below).
    "fork", "vfork", "execve", "execveat",
    // Sockets made or accepted after the line is open.
    "socket", "socketpair", "accept", "accept4", "bind", "listen",
    // Other processes' memory, and the kernel's keys.
    "ptrace", "process_vm_readv", "process_vm_writev", "pidfd_getfd", "add_key",
    "request_key", "keyctl",
    // Mounts, roots and namespaces.
    "mount", "umount2", "pivot_root", "chroot", "fsopen", "fsconfig", "fsmount", "fspick",
    "move_mount", "open_tree", "mount_setattr", "unshare", "setns",
    // The kernel itself, and what goes around a filter (io_uring) or helps exploits.
    "bpf", "perf_event_open", "userfaultfd", "io_uring_setup", "io_uring_enter",
    "io_uring_register", "kexec_load", "kexec_file_load", "init_module", "finit_module",
    "delete_module", "reboot", "swapon", "swapoff", "acct", "quotactl", "syslog", "iopl",
    "ioperm",
    // Changing modes and owners by path (Landlock does not see them; the door's own writes
    // keep an old file's owner and mode through its descriptor).
    "chmod", "fchmodat", "fchmodat2", "chown", "lchown", "fchownat",
};
// clang-format on

// The seccomp filter; false when it could not be loaded.
bool FilterSystemCalls() {
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
  if (filter == nullptr) return false;
  const std::uint32_t refuse = SCMP_ACT_ERRNO(EPERM);
  bool ok = seccomp_attr_set(filter, SCMP_FLTATR_CTL_NNP, 1) == 0;
  // A binary tree of system call numbers rather than a list: the kernel tries the filter on
  // every number when it is loaded, which takes it a fraction of the time.
  (void)seccomp_attr_set(filter, SCMP_FLTATR_CTL_OPTIMIZE, 2);
  for (const char* name : kRefused) {
    if (kSanitizerRuntime && std::string_view(name) == "ptrace") continue;
    const int number = seccomp_syscall_resolve_name(name);
    if (number == __NR_SCMP_ERROR) continue;  // a call this libseccomp does not know
    ok = seccomp_rule_add(filter, refuse, number, 0) == 0 && ok;
  }
  // clone makes a thread (CLONE_THREAD) or a process (in a sanitizer build, a task sharing the
  // door's memory is the runtime's own); clone3 passes its flags in memory the filter cannot
  // read, so it is not there, and the C library falls back to clone.
  const scmp_datum_t allowed = kSanitizerRuntime ? CLONE_THREAD | CLONE_VM : CLONE_THREAD;
  // The comparisons as structs, not libseccomp's SCMP_A macros (C compound literals).
  const scmp_arg_cmp cloneFlags{.arg = 0, .op = SCMP_CMP_MASKED_EQ, .datum_a = allowed,
                                .datum_b = 0};
  ok = seccomp_rule_add_array(filter, refuse, SCMP_SYS(clone), 1, &cloneFlags) == 0 && ok;
  ok = seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0 && ok;
  // Typing into a terminal's input, and the console's selection and paste.
  for (const unsigned long request : {TIOCSTI, TIOCLINUX}) {
    const scmp_arg_cmp ioctlRequest{.arg = 1, .op = SCMP_CMP_MASKED_EQ,
                                    .datum_a = kIoctlRequestBits, .datum_b = request};
    ok = seccomp_rule_add_array(filter, refuse, SCMP_SYS(ioctl), 1, &ioctlRequest) == 0 && ok;
  }
  ok = ok && seccomp_load(filter) == 0;
  seccomp_release(filter);
  return ok;
}

}  // namespace

int LandlockAbi() {
  const int abi = LandlockCreateRuleset(nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  return abi > 0 ? abi : 0;
}

bool SeccompAvailable() {
  return prctl(PR_GET_SECCOMP, 0, 0, 0, 0) >= 0;
}

std::string ConfineProcess(const SandboxPolicy& policy) {
  std::string lacking;
  const auto lack = [&](std::string_view what) {
    lacking += lacking.empty() ? "" : "; ";
    lacking += what;
  };
  // Needed by both, and it keeps set-id programs from giving back what the door gave up.
  prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
  const int abi = LandlockAbi();
  if (abi == 0) {
    lack("no Landlock (file access, ptrace and signals are not confined)");
  } else if (!RestrictFiles(policy, abi)) {
    lack("Landlock could not be put in force (file access is not confined)");
  } else {
    std::string open;
    for (const AbiStep& step : kAbiSteps) {
      if (abi >= step.abi) continue;
      open += open.empty() ? "" : ", ";
      open += step.leftOpen;
    }
    if (!open.empty()) lack("Landlock ABI " + std::to_string(abi) + " leaves open " + open);
  }
  if (!SeccompAvailable()) {
    lack("no seccomp (new processes, sockets, ptrace, mounts and keys are not refused)");
  } else if (!FilterSystemCalls()) {
    lack("the seccomp filter could not be loaded (system calls are not filtered)");
  }
  if (kSanitizerRuntime) lack("a sanitizer build: ptrace, clone and /proc are left open");
  if (lacking.empty()) return {};
  return "sandbox: " + lacking;
}

std::string SandboxSupportText() {
  const int abi = LandlockAbi();
  const bool seccomp = SeccompAvailable();
  if (abi == 0 && !seccomp) return "this kernel has neither Landlock nor seccomp";
  if (abi == 0) return "this kernel has seccomp but no Landlock";
  std::string text = "this kernel has Landlock ABI " + std::to_string(abi);
  return text + (seccomp ? " and seccomp" : " but no seccomp");
}

}  // namespace tamarack::platform
