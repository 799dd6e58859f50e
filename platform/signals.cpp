// Signal handling for a door process.
#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace tamarack::platform::signals {
namespace {

constexpr int kSlots = 4;
constexpr std::size_t kResetMax = 64;

// The handler can interrupt ordinary code at any instruction, so it reads the plain fields only
// after seeing `used` true.
struct Slot {
  std::atomic<bool> used{false};
  int fd = -1;
  termios saved{};
  char reset[kResetMax]{};
  std::size_t resetLen = 0;
};

Slot g_slots[kSlots];  // process-wide by nature: signal handlers can reach nothing else
volatile sig_atomic_t g_hangup = 0;  // the hang-up signal that came, 0: none
volatile sig_atomic_t g_watching = 0;
int g_pipe[2] = {-1, -1};
std::atomic<bool> g_installed{false};

// Runs inside the handler, hence _exit, which skips atexit handlers and stdio flushing. The status
// follows the shell convention: SIGTERM (15) gives 143.
void RestoreTerminalsAndExit(int sig) {
  for (Slot& s : g_slots) {
    if (!s.used.load()) continue;
    tcsetattr(s.fd, TCSANOW, &s.saved);
    if (s.resetLen > 0) {
      ssize_t ignored = write(s.fd, s.reset, s.resetLen);
      (void)ignored;
    }
  }
  _exit(128 + sig);
}

void OnSignal(int sig) {
  const int savedErrno = errno;
  if (sig != SIGINT && g_watching) {
    g_hangup = sig;
    if (g_pipe[1] >= 0) {
      const char b = 1;
      ssize_t ignored = write(g_pipe[1], &b, 1);
      (void)ignored;
    }
    errno = savedErrno;
    return;
  }
  RestoreTerminalsAndExit(sig);
}

}  // namespace

void Install(bool lineToWatch) {
  if (g_installed.exchange(true)) return;
  if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
  // Must precede the sigaction calls and the unblocking below: a pending SIGHUP delivered there
  // would otherwise end the process.
  if (lineToWatch) g_watching = 1;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked call returns so the door notices
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  struct sigaction ign {};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  sigaction(SIGPIPE, &ign, nullptr);
  // A signal that came while blocked is handled here, through the handler just installed.
  sigset_t served;
  sigemptyset(&served);
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) sigaddset(&served, sig);
  sigprocmask(SIG_UNBLOCK, &served, nullptr);
}

bool HangupRequested() {
  return g_hangup != 0;
}

void ResetForTest() {
  g_hangup = 0;
  DrainWake();
}

int WakeFd() {
  return g_pipe[0];
}

void DrainWake() {
  if (g_pipe[0] < 0) return;
  char buf[64];
  // Ends when the empty pipe gives EAGAIN; without O_NONBLOCK this read would hang.
  while (read(g_pipe[0], buf, sizeof buf) > 0) {
  }
}

void SetLineWatching(bool watching) {
  g_watching = watching ? 1 : 0;
}

void EndWithoutLine() {
  // Watching off first: a signal from here on ends the process in the handler, and one that
  // came before is in g_hangup.
  g_watching = 0;
  if (const int sig = g_hangup; sig != 0) RestoreTerminalsAndExit(sig);
}

int RegisterTerminalRestore(int fd, const termios& saved, std::string_view resetBytes) {
  for (int i = 0; i < kSlots; ++i) {
    Slot& s = g_slots[i];
    if (s.used.load()) continue;
    s.fd = fd;
    s.saved = saved;
    // Longer input is cut: of 100 bytes, the first 64 are kept.
    s.resetLen = resetBytes.size() < kResetMax ? resetBytes.size() : kResetMax;
    if (s.resetLen > 0) std::memcpy(s.reset, resetBytes.data(), s.resetLen);
    // Stored last, so a signal arriving midway skips the half-filled slot.
    s.used.store(true);
    return i;
  }
  return -1;
}

// Accepts the -1 of a failed registration. Release the slot before closing its descriptor, or a
// signal could act on a reused number.
void UnregisterTerminalRestore(int slot) {
  if (slot >= 0 && slot < kSlots) g_slots[slot].used.store(false);
}

}  // namespace tamarack::platform::signals
