// libFuzzer target: any bytes through the console device's ANSI driver.
#include <cstddef>
#include <cstdint>

#include "tests/screen/screen_fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tamarack::fuzzing::ConsoleEntry(data, size);
  return 0;
}
