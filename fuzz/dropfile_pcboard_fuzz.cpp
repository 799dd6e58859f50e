// Fuzzes PCBoard's readers and writers: the input is cut into PCBOARD.SYS, USERS.SYS, the
// users file and PCBOARD.DAT, written to a fresh directory, read as type 1 or 2 and written
// back. Only the kit's failures and door endings may come out.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "kit/dropfiles/pcboard.h"
#include "platform/files.h"
#include "tamarack/base/door.h"
#include "tests/support/fake_services.h"

namespace {

// Takes the next piece: a length byte (times 4), then that many bytes.
std::string_view Piece(std::string_view& in) {
  if (in.empty()) return {};
  const std::size_t n =
      std::min(in.size() - 1, static_cast<std::size_t>(static_cast<unsigned char>(in[0])) * 4);
  const std::string_view piece = in.substr(1, n);
  in.remove_prefix(1 + n);
  return piece;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  using namespace tamarack;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  if (in.empty()) return 0;
  const unsigned mode = static_cast<unsigned char>(in[0]);
  in.remove_prefix(1);

  std::string pattern = (fs::temp_directory_path() / "pcboard-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 0;
  const fs::path dir = pattern;
  platform::WriteFileBytes(dir / "PCBOARD.SYS", Piece(in));
  platform::WriteFileBytes(dir / "USERS.SYS", Piece(in));
  platform::WriteFileBytes(dir / "USERS", Piece(in));
  // PCBOARD.DAT: fixed lines up to the two paths, which stay inside the directory (the writers
  // must never be sent elsewhere), then the rest of the input.
  std::string dat;
  for (int n = 1; n <= 28; ++n) dat += "x\r\n";
  dat += "USERS\r\nCALLER\r\n";
  dat += in;
  platform::WriteFileBytes(dir / "PCBOARD.DAT", dat);

  testing::FakeServices fakes;
  fakes.system.workDir = dir;
  Door& door = fakes.door;
  const bool usersSys = (mode & 1) != 0;
  door.record.dropFilePath = (dir / (usersSys ? "USERS.SYS" : "PCBOARD.SYS")).string();
  door.record.hangUpRequested = (mode & 2) != 0 ? 1 : 0;
  try {
    LocationScope scope(door.kit.location, 11);
    if (usersSys) {
      ReadUsersSys(door, scope);
      WriteUsersSys(door, scope);
    } else {
      ReadPcboardSys(door, scope);
      WritePcboardSys(door);
    }
  } catch (const RunTimeFailure&) {
  } catch (const DoorEnd&) {
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
