// A door's own files: reads that take a missing file for an answer, whole replacements, and
// updates of a shared file under its lock.
#include "tamarack/core/door_files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/files.h"
#include "platform/signals.h"
#include "platform/text_file_reader.h"
#include "tamarack/base/kit_files.h"
#include "tamarack/core/carrier_watch.h"
#include "tamarack/core/door_exit.h"

namespace tamarack {
namespace fs = std::filesystem;

namespace {

// The failure of a system call on a door's file: what it was doing and the system's reason,
// numbered as the kit numbers that error for the path.
DoorFileFailure SystemFailure(const fs::path& path, const std::system_error& e,
                              std::string_view action) {
  return DoorFileFailure(ErrorNumberForPath(e.code().value(), path), path,
                         std::string(action) + ": " + e.code().message());
}

// No file at all stands there (NotRegularFile carries ENOENT too, for something else that does).
bool IsMissing(const std::system_error& e) {
  return e.code().value() == ENOENT && dynamic_cast<const platform::NotRegularFile*>(&e) == nullptr;
}

// A failed read: something other than a regular file, a file past the read bound, or the
// system's reason.
DoorFileFailure ReadFailureOf(const fs::path& path, const std::system_error& e,
                              std::string_view action) {
  if (dynamic_cast<const platform::NotRegularFile*>(&e) != nullptr) {
    return DoorFileFailure(err::kFileNotFound, path, "it is not a regular file");
  }
  if (e.code().value() == EFBIG) {
    return DoorFileFailure(
        err::kOutOfMemory, path,
        "it is larger than " + std::to_string(platform::kMaxReadBytes >> 20) + " MiB");
  }
  return SystemFailure(path, e, action);
}

std::int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Ends the door the ordinary way when its caller has gone: the line found lost, or SIGHUP or
// SIGTERM (which the line reports as a lost carrier, and which end a door whose carrier loss
// did not).
void CheckCaller(Door& door) {
  door.CheckEvents();
  if (door.record.localMode == 0 && door.io.line.CarrierLost()) CarrierCheck(door);
  if (platform::signals::HangupRequested()) DoorExit(door, Ending::kQuiet);
}

// A door's pause between tries of a lock: the caller and the time left are looked at before
// and after, and the wait itself (on the door's clock) sends what is held and ends early on a
// signal. No key is read, so no keyboard timeout runs.
void PauseWatchingCaller(Door& door, std::int64_t ms) {
  CheckCaller(door);
  CheckTimeLeft(door);
  door.Present();
  door.Wait(ms);
  CheckCaller(door);
  CheckTimeLeft(door);
}

SharedFileOptions ForDoor(Door& door, SharedFileOptions options) {
  if (!options.pause) {
    options.pause = [&door](std::int64_t ms) { PauseWatchingCaller(door, ms); };
  }
  if (!options.nowMs) options.nowMs = [&door] { return door.io.clock.NowMs(); };
  return options;
}

}  // namespace

DoorFileFailure::DoorFileFailure(int number, fs::path path, std::string why)
    : RunTimeFailure(number, path.string() + ": " + why),
      file(std::move(path)),
      problem(std::move(why)) {}

std::optional<std::string> ReadDoorFile(const fs::path& path, const struct stat* looked) {
  try {
    return platform::ReadFileBytes(path, looked);
  } catch (const std::system_error& e) {
    if (IsMissing(e)) return std::nullopt;
    throw ReadFailureOf(path, e, "cannot be read");
  }
}

std::optional<std::vector<std::string>> ReadDoorFileLines(const fs::path& path,
                                                          const struct stat* looked) {
  std::optional<std::string> bytes = ReadDoorFile(path, looked);
  if (!bytes) return std::nullopt;
  return TextLines(*bytes);
}

std::vector<std::string> TextLines(std::string_view bytes) {
  return platform::SplitTextLines(bytes);
}

void ReplaceDoorFile(const fs::path& path, std::string_view bytes) {
  try {
    platform::ReplaceFile(path, bytes);
  } catch (const std::system_error& e) {
    if (dynamic_cast<const platform::NotRegularFile*>(&e) != nullptr) {
      throw DoorFileFailure(err::kFileNotFound, path, "it is not a regular file");
    }
    throw SystemFailure(path, e, "cannot be rewritten");
  }
}

// The file opened and locked; through a symbolic link its target, the file that is replaced.
// The lock is on the file the name still names (another node may have renamed a new file over
// the one opened before it had the lock), and it is tried without blocking, so that the wait
// between tries can watch the caller and give up.
struct SharedFileUpdate::State {
  State(const fs::path& given, SharedFileOptions opts) : path(given), options(std::move(opts)) {
    std::optional<std::int64_t> waitingSince;
    std::int64_t pauseMs = kLockFirstPauseMs;
    for (;;) {
      try {
        target = platform::FinalTarget(path);
        fd = platform::OpenRegularFile(target, O_RDWR);
      } catch (const std::system_error& e) {
        if (IsMissing(e)) throw DoorFileFailure(err::kFileNotFound, path, "the file is missing");
        throw ReadFailureOf(path, e, "cannot be opened");
      }
      while (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
          throw DoorFileFailure(ErrorNumberForErrno(errno), path,
                                std::string("cannot be locked: ") + std::strerror(errno));
        }
        const std::int64_t now = options.nowMs ? options.nowMs() : SteadyMs();
        if (!waitingSince) waitingSince = now;
        if (now - *waitingSince >= options.patienceMs) {
          throw DoorFileFailure(err::kPermissionDenied, path,
                                "another node has held it locked for " +
                                    std::to_string(options.patienceMs / 1000) + " seconds");
        }
        if (options.pause) {
          options.pause(pauseMs);
        } else {
          ::poll(nullptr, 0, static_cast<int>(pauseMs));
        }
        pauseMs = std::min(pauseMs * 2, kLockLongestPauseMs);
      }
      pauseMs = kLockFirstPauseMs;
      struct stat named {};
      if (::fstat(fd.Get(), &opened) == 0 && ::stat(target.c_str(), &named) == 0 &&
          opened.st_ino == named.st_ino && opened.st_dev == named.st_dev) {
        return;
      }
      fd = platform::FileDescriptor();
    }
  }

  // Lets the lock go, keeping the file open: a node waiting for the lock of the file that was
  // replaced takes it at once and goes on to the new one.
  void Unlock() {
    if (locked) ::flock(fd.Get(), LOCK_UN);
    locked = false;
  }

  fs::path path;  // as given, for failures
  SharedFileOptions options;
  fs::path target;
  platform::FileDescriptor fd;
  struct stat opened {};  // the locked file's status, taken once it was locked
  bool locked = true;
  std::optional<platform::TextFileReader> text;
  std::optional<platform::TextLineReader> lines;
  // Destroyed before the descriptor, which holds the lock its temporary file is written under.
  std::optional<platform::Replacement> replacement;
};

SharedFileUpdate::SharedFileUpdate(Door& door, const fs::path& path, SharedFileOptions options)
    : SharedFileUpdate(path, ForDoor(door, std::move(options))) {}

SharedFileUpdate::SharedFileUpdate(const fs::path& path, SharedFileOptions options)
    : state_(std::make_unique<State>(path, std::move(options))) {}

SharedFileUpdate::SharedFileUpdate(SharedFileUpdate&&) noexcept = default;
SharedFileUpdate& SharedFileUpdate::operator=(SharedFileUpdate&&) noexcept = default;
SharedFileUpdate::~SharedFileUpdate() = default;

std::string SharedFileUpdate::Read() {
  State& s = *state_;
  try {
    if (::lseek(s.fd.Get(), 0, SEEK_SET) < 0) {
      throw std::system_error(errno, std::generic_category(), s.path.string());
    }
    return platform::ReadOpenFile(s.fd.Get(), s.target, &s.opened);
  } catch (const std::system_error& e) {
    throw ReadFailureOf(s.path, e, "cannot be read");
  }
}

bool SharedFileUpdate::ReadLine(std::string_view& line) {
  State& s = *state_;
  try {
    if (!s.lines) {
      s.text.emplace(s.fd.Get(), s.target, s.opened);
      s.lines.emplace(*s.text);
    }
    return s.lines->Next(line);
  } catch (const std::system_error& e) {
    throw ReadFailureOf(s.path, e, "cannot be read");
  }
}

void SharedFileUpdate::Write(std::string_view bytes) {
  State& s = *state_;
  s.replacement.reset();
  try {
    s.replacement = platform::PrepareReplacement(s.target, bytes,
                                                 {.beforeRename = s.options.beforeRename,
                                                  .lockedByCaller = true,
                                                  .targetStatus = &s.opened,
                                                  .targetFd = s.fd.Get(),
                                                  .inPlaceAsLastResort = true});
  } catch (const std::system_error& e) {
    throw SystemFailure(s.path, e, "cannot be rewritten");
  }
}

void SharedFileUpdate::Commit() {
  State& s = *state_;
  if (!s.locked) return;
  // The new content is done with before the lock goes: a temporary file written under the
  // file's lock is the lock holder's until then (platform::ReplaceOptions::lockedByCaller).
  try {
    if (s.replacement) s.replacement->Commit();
  } catch (const std::system_error& e) {
    s.replacement.reset();
    s.Unlock();
    throw SystemFailure(s.path, e, "cannot be rewritten");
  }
  s.replacement.reset();
  s.Unlock();
}

void SharedFileUpdate::Close() {
  if (!state_) return;
  state_->replacement.reset();
  state_->Unlock();
  state_.reset();
}

}  // namespace tamarack
