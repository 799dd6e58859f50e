// libFuzzer target: the first byte picks a text drop-file reader (or the door configuration
// file with the dispatch), the rest is the file. Only the kit's own failures may come out.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/dropfiles/text_fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 65536) return 0;
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("tamarack-text-fuzz-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  tamarack::fuzzing::RunTextTarget(data[0], bytes, dir);
  fs::remove_all(dir);
  return 0;
}
