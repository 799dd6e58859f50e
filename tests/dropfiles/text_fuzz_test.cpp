// Bounded random mutation of realistic files through every text reader, its writer and the
// configuration file with the dispatch: the kit's own failures are the only outcome allowed
// besides success (the sanitizer build also checks memory). Deterministic: fixed seeds.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <random>

#include "tests/dropfiles/text_fuzz_harness.h"
#include "tests/dropfiles/text_test_support.h"

namespace {

using namespace tamarack;
using namespace tamarack::testing;

constexpr int kRunsPerTarget = 1000;

// A directory for thousands of small files: in memory (/dev/shm) where there is one, since a
// disk file system makes each truncate-and-rewrite wait for the disk.
class ScratchDir {
 public:
  ScratchDir() {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / "tamarack-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  // An empty directory for run `n`.
  std::filesystem::path Fresh(int n) const {
    const std::filesystem::path dir = path_ / std::to_string(n);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    return dir;
  }
  bool Ok() const { return !path_.empty(); }

 private:
  std::filesystem::path path_;
};

// Bytes that matter to the parsers: line ends, Ctrl-Z, blanks, signs, digits, separators.
constexpr std::string_view kInteresting("\r\n\x1a \t0123456789+-.eEdD,:;/YNyn%\x00\xff", 34);
// Whole lines that stress the value rules and the fields.
const char* const kLines[] = {"",       "99999999999999999999",
                              "-1e999", "1e-999",
                              "0.5",    "COM0:",
                              "COM1",   "LOCAL",
                              "KB",     "TRUE",
                              " SY ",   "%PCBDRIVE%%PCBDIR%",
                              "GR",     "00:00",
                              "-32769", "2147483648"};

std::string Seed(std::size_t target) {
  const std::string name = fuzzing::kTextTargets[target].name;
  if (name == "DOOR.CFG") return CrLf({"DOOR.SYS", "BBS", "Pat", "Sysop"});
  if (name == "GTUSER.CFG") return CrLf({"2", "3"});
  return TextFixture(name);
}

std::string Mutate(std::string s, std::mt19937& rng) {
  auto below = [&](std::size_t n) {
    return n == 0 ? std::size_t{0} : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  const std::size_t edits = 1 + below(4);
  for (std::size_t e = 0; e < edits; ++e) {
    const std::size_t at = below(s.size() + 1);
    switch (below(7)) {
      case 0:  // any byte value
        if (!s.empty()) s[below(s.size())] = static_cast<char>(below(256));
        break;
      case 1:
        s.insert(at, 1, kInteresting[below(kInteresting.size())]);
        break;
      case 2:  // a stretch removed
        s.erase(at, below(40));
        break;
      case 3:
        s.resize(at);
        break;
      case 4:
        s.insert(at, std::string(kLines[below(std::size(kLines))]) + "\r\n");
        break;
      case 5:  // a stretch repeated
        if (at < s.size()) s.insert(at, s.substr(at, below(80)));
        break;
      default:  // a run of blanks or of one character
        s.insert(at, below(300), below(2) == 0 ? ' ' : kInteresting[below(kInteresting.size())]);
        break;
    }
  }
  return s;
}

TEST(TextFuzz, MutatedFilesGiveOnlyTheKitsFailures) {
  for (std::size_t target = 0; target < fuzzing::kTextTargets.size(); ++target) {
    std::mt19937 rng(static_cast<std::mt19937::result_type>(1234 + target));
    const std::string seed = Seed(target);
    int read = 0;
    ScratchDir scratch;
    ASSERT_TRUE(scratch.Ok());
    for (int run = 0; run < kRunsPerTarget; ++run) {
      const std::string bytes = Mutate(seed, rng);
      EXPECT_NO_THROW(read += fuzzing::RunTextTarget(target, bytes, scratch.Fresh(run)) ? 1 : 0)
          << fuzzing::kTextTargets[target].name << " run " << run;
    }
    // The mutations are mild enough that many files still read: the writers are exercised.
    EXPECT_GT(read, kRunsPerTarget / 10) << fuzzing::kTextTargets[target].name;
  }
}

TEST(TextFuzz, EveryByteValueOnEveryLineOfEveryFormat) {
  for (std::size_t target = 0; target < fuzzing::kTextTargets.size(); ++target) {
    const auto lines = CrLfLines(Seed(target));
    ScratchDir scratch;
    ASSERT_TRUE(scratch.Ok());
    for (std::size_t line = 0; line < lines.size(); ++line) {
      std::string all;
      for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
      EXPECT_NO_THROW(fuzzing::RunTextTarget(target, CrLf(With(lines, {{int(line) + 1, all}})),
                                             scratch.Fresh(int(line))))
          << fuzzing::kTextTargets[target].name << " line " << line + 1;
    }
  }
}

}  // namespace
