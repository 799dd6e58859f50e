// libFuzzer target: any bytes through the key decoder.
#include <cstddef>
#include <cstdint>

#include "tests/screen/screen_fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tamarack::fuzzing::KeysEntry(data, size);
  return 0;
}
