// Test support: a door on fakes and temporary directories.
#include "tests/support/fake_door.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/files.h"

namespace tamarack::testing {

TempDir::TempDir() {
  // mkdtemp overwrites the six X's in place, so it needs a writable string, which afterwards holds
  // the real directory name.
  std::string pattern = (std::filesystem::temp_directory_path() / "tamarack-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(std::string_view name, std::string_view bytes) const {
  platform::WriteFileBytes(path_ / name, bytes);
}

std::string TempDir::Read(std::string_view name) const {
  return platform::ReadFileBytes(path_ / name);
}

FakeDoor::FakeDoor() { system.workDir = dir.Path(); }

std::string FakeDoor::Row(int row) const {
  std::string out;
  // Columns count from 1, and blanks are kept, so the result is kScreenCols characters long.
  for (int c = 1; c <= platform::kScreenCols; ++c) out += static_cast<char>(screen.At(row, c).ch);
  return out;
}

std::filesystem::path SourceDir() {
  const char* dir = std::getenv("TAMARACK_SOURCE_DIR");
  // The environment variable wins over the built-in default, even when it is set but empty.
  return dir != nullptr ? dir : TAMARACK_SOURCE_DIR_DEFAULT;
}

}  // namespace tamarack::testing
