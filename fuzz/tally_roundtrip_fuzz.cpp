// libFuzzer target: any bytes as MARI!.USR. Whatever the tally reader accepts must be written
// back in a form it reads again with the same names and counts, also with a new caller added
// and a count incremented; anything it refuses is refused as the door's own failure.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "app/tally.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65536) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  marigold::ParsedTally parsed;
  try {
    parsed = marigold::ParseTally(bytes);
  } catch (const marigold::AppFailure&) {
    return 0;
  }
  if (parsed.oversized) {
    Check(parsed.entries.empty());
    return 0;
  }
  // The last line's bytes as a caller's name: the key the door would store it under.
  const std::size_t nameStart = bytes.find_last_of('\n');
  const std::string key =
      marigold::TallyKey(bytes.substr(nameStart == std::string_view::npos ? 0 : nameStart + 1));
  std::vector<marigold::TallyEntry> entries = parsed.entries;
  entries.push_back(marigold::TallyEntry{key, 1});
  if (entries.front().calls < std::numeric_limits<long long>::max()) ++entries.front().calls;
  for (const auto& written : {parsed.entries, entries}) {
    const std::string file = marigold::FormatTally(written);
    marigold::ParsedTally again;
    try {
      again = marigold::ParseTally(file);
    } catch (const marigold::AppFailure&) {
      std::abort();  // the door's own rewrite refused by its next call
    }
    Check(!again.oversized || written.size() > marigold::kTallyCapacity);
    if (again.oversized) continue;
    Check(again.entries == written);
    Check(marigold::FormatTally(again.entries) == file);
  }
  return 0;
}
