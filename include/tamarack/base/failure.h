// How the door ends and how run-time failures travel: both unwind to main, so every exit path
// restores the terminal and the line.
#pragma once

#include <exception>
#include <string>
#include <system_error>

namespace tamarack {

// The kit's error numbers (the messages are in the error reporter's table).
namespace err {
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kSubscriptOutOfRange = 9;
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kBadFileNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kFileAlreadyExists = 58;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadRecordNumber = 63;
inline constexpr int kBadFileName = 64;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace err

// Thrown by DoorExit and ErrorReport: the door is over; main returns `exitCode`.
// Deliberately not a std::exception, so no catch of those can swallow an ending.
struct DoorEnd {
  int exitCode = 0;
};

// A run-time failure inside a kit routine. `location` is the code of the failing place, or
// kNoLocation when the thrower did not know it (the catch-all then uses the code in force).
struct RunTimeFailure : std::exception {
  static constexpr int kNoLocation = -32768;
  RunTimeFailure(int number, std::string what, int where = kNoLocation)
      : errNum(number), location(where), detail(std::move(what)) {}
  const char* what() const noexcept override { return detail.c_str(); }
  int errNum;
  int location;
  std::string detail;
};

// The kit's error number for an operating-system error.
int ErrorNumberFor(const std::error_code& ec);
int ErrorNumberForErrno(int errnoValue);

// The error number for whatever is being handled in a catch block (a RunTimeFailure, a
// std::system_error, std::bad_alloc, anything else).
int CurrentErrorNumber(const std::exception_ptr& e);

// Keeps a location code in force for the life of a kit routine and puts the caller's code
// back on return. During unwinding it leaves the failing code in force, so the catch-all
// reports the place where the failure happened.
class LocationScope {
 public:
  LocationScope(int& current, int code)
      : current_(current), saved_(current), uncaught_(std::uncaught_exceptions()) {
    current_ = code;
  }
  LocationScope(const LocationScope&) = delete;
  LocationScope& operator=(const LocationScope&) = delete;
  ~LocationScope() {
    if (std::uncaught_exceptions() == uncaught_) current_ = saved_;
  }
  // Routines whose code changes as they proceed pass to the next one.
  void Pass(int code) { current_ = code; }

 private:
  int& current_;
  int saved_;
  int uncaught_;
};

}  // namespace tamarack
