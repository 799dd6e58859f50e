// A door on fakes: fake clock, scripted keyboard, recording line, in-memory screen, a fake
// system whose directory is a fresh temporary one.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "tamarack/base/door.h"
#include "tests/support/fake_services.h"

namespace tamarack::testing {

// A fresh temporary directory, removed with its contents at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
  void Write(std::string_view name, std::string_view bytes) const;
  std::string Read(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

struct FakeDoor : FakeServices {
  FakeDoor();
  TempDir dir;

  // Runs `body` as main would and returns the exit code.
  template <typename F>
  int Run(F&& body);
  // Text of one screen row (80 characters).
  std::string Row(int row) const;
};

// The source tree, for fixtures.
std::filesystem::path SourceDir();

}  // namespace tamarack::testing

#include "tamarack/base/run_door.h"

template <typename F>
int tamarack::testing::FakeDoor::Run(F&& body) {
  return RunDoor(door, [&](Door& d) { body(d); });
}
