// A bounded run of random inputs through the fuzz entry points, so that the sanitizer build
// exercises them without libFuzzer. The inputs lean towards the bytes sequences are made of.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/screen/screen_fuzz_entries.h"

namespace tamarack {
namespace {

std::vector<std::uint8_t> RandomInput(std::mt19937& rng) {
  static constexpr std::uint8_t kFavoured[] = {
      27,  '[', ';', '0', '1', '2', '5', '9', 'm', 'H', 'J', 'K',  'A',  'O',  '~',
      '?', '=', 'h', 'l', 's', 'u', 13,  10,  8,   9,   7,   0xC3, 0xE2, 0x80, 0xDB};
  std::uniform_int_distribution<int> length(0, 600), byte(0, 255), pick(0, 3);
  std::uniform_int_distribution<std::size_t> favoured(0, sizeof kFavoured - 1);
  std::vector<std::uint8_t> in(static_cast<std::size_t>(length(rng)));
  for (auto& b : in) {
    b = pick(rng) == 0 ? static_cast<std::uint8_t>(byte(rng)) : kFavoured[favoured(rng)];
  }
  return in;
}

TEST(RandomInput, ConsoleDriverAndKeyDecoderHoldTheirInvariants) {
  std::mt19937 rng(20240611);  // fixed: every run checks the same inputs
  for (int i = 0; i < 3000; ++i) {
    const std::vector<std::uint8_t> in = RandomInput(rng);
    fuzzing::ConsoleEntry(in.data(), in.size());
    fuzzing::KeysEntry(in.data(), in.size());
  }
}

}  // namespace
}  // namespace tamarack
