// TEMPORARY: captures what every reader and writer does on many inputs, to compare before and
// after a restructuring. Writes to $GOLDEN_OUT; does nothing without it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "kit/dropfiles/callinfo.h"
#include "kit/dropfiles/chain_txt.h"
#include "kit/dropfiles/dispatch.h"
#include "kit/dropfiles/door_sys.h"
#include "kit/dropfiles/dorinfo.h"
#include "kit/dropfiles/gtuser.h"
#include "kit/dropfiles/pcboard.h"
#include "kit/dropfiles/sfdoors.h"
#include "kit/dropfiles/tribbs.h"
#include "kit/dropfiles/userinfo.h"
#include "tests/dropfiles/fixtures/pcboard/pcboard_fixture.h"
#include "kit/base/values.h"
#include "tests/dropfiles/text_test_support.h"

namespace {

using namespace tamarack;
using namespace tamarack::testing;

// Runs the drop file readers and writers on fixtures and on seeded random damage to them, and logs
// the outcome of each step as text that two runs can be compared by. Capture goes through three
// stages: readers and writers called directly, the dispatch from a configuration file, and the
// write-back by type code. Each run gets a fresh FakeDoor with a set clock, while one generator
// serves all runs of a name, so a run's input depends on the draws before it. Guard logs failures
// as results, and the dump functions record what is left behind.
std::string Esc(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    // The backslash is escaped as well, so a line feed shows as \x0A while those four characters
    // as text show as \x5Cx0A.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", c);
      out += b;
    }
  }
  return out;
}

// The explicit length keeps the NUL and the byte after it, where a length measured from the text
// would stop short.
constexpr std::string_view kInteresting("\r\n\x1a \t0123456789+-.eEdD,:;/YNyn%\x00\xff", 34);
// Used as inserted or replacing lines. -32769 and 2147483648 lie one step outside the signed
// 16-bit and 32-bit ranges.
const char* const kLines[] = {"",      "99999999999999999999", "-1e999", "1e-999", "0.5",
                              "COM0:", "COM1",                 "LOCAL",  "KB",     "TRUE",
                              " SY ",  "GR",                   "00:00",  "-32769", "2147483648",
                              "COM2:", "0",                    "COLOR",  "5",      "MNP"};

// The same generator state gives the same result, but only with the same standard library, since
// the distribution's algorithm is left to it. Adding, removing or reordering a draw changes all
// later inputs.
std::string Mutate(std::string s, std::mt19937& rng) {
  // Gives 0 to n - 1. For n = 0 it returns 0 without a draw, as n - 1 would wrap to the largest
  // value.
  auto below = [&](std::size_t n) {
    return n == 0 ? std::size_t{0} : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  const std::size_t edits = 1 + below(3);
  for (std::size_t e = 0; e < edits; ++e) {
    // May equal the size, which insert, erase and resize accept as the end of the text.
    const std::size_t at = below(s.size() + 1);
    switch (below(7)) {
      case 0:
        if (!s.empty()) s[below(s.size())] = static_cast<char>(below(256));
        break;
      case 1:
        s.insert(at, 1, kInteresting[below(kInteresting.size())]);
        break;
      case 2:
        s.erase(at, below(40));
        break;
      case 3:
        s.resize(at);
        break;
      case 4:
        s.insert(at, std::string(kLines[below(std::size(kLines))]) + "\r\n");
        break;
      case 5:
        // substr makes a copy first, so the text can be inserted into itself; up to 79 bytes are
        // repeated.
        if (at < s.size()) s.insert(at, s.substr(at, below(80)));
        break;
      default: {
        // a whole line replaced
        auto lines = platform::SplitTextLines(s);
        if (!lines.empty()) {
          lines[below(lines.size())] = kLines[below(std::size(kLines))];
          s = platform::JoinCrLf(lines);
        }
        break;
      }
    }
  }
  return s;
}

void DumpDir(std::ostream& out, const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) files.push_back(e.path());
  }
  // Directory iteration has no fixed order, so without the sort equal results could differ in the
  // log.
  std::sort(files.begin(), files.end());
  for (const auto& p : files) {
    // Relative paths keep the temporary directory's own name out of the log.
    out << "  file " << std::filesystem::relative(p, dir).string() << ": "
        << Esc(platform::ReadFileBytes(p)) << "\n";
  }
}

void DumpState(std::ostream& out, FakeDoor& f) {
  out << Dump(f.door.record);
  out << "location=" << f.door.kit.location << "\n";
  out << "pcbSys=" << Esc(f.door.kit.pcboard.pcboardSys) << "\n";
  out << "usersSys=" << Esc(f.door.kit.pcboard.usersSys) << "\n";
  for (int row = 1; row <= 25; ++row) {
    const std::string text = f.Row(row);
    if (text.find_first_not_of(' ') != std::string::npos) out << "row" << row << "=" << text << "\n";
  }
  // Shows time spent waiting, which no other line of the state would reveal.
  out << "clockMs=" << f.clock.NowMs() << "\n";
}

// Catches only the two exceptions a door ends with, so the capture carries on; others escape and
// fail the test. The result line follows whatever the body itself logged.
template <typename F>
void Guard(std::ostream& out, const char* what, F&& body) {
  try {
    body();
    out << what << ": ok\n";
  } catch (const RunTimeFailure& e) {
    out << what << ": failure " << e.errNum << " at " << e.location << " " << Esc(e.detail) << "\n";
  } catch (const DoorEnd& e) {
    out << what << ": end " << e.exitCode << "\n";
  }
}

using ReadFn = void (*)(Door&);

struct Direct {
  const char* name;
  ReadFn read;
  ReadFn write;
};

// Leaves the path on USERINFO.DAT for the writer, unless the DOOR.SYS read throws first.
void ReadUserinfoAfterDoorSys(Door& door) {
  door.record.dropFilePath = "DOOR.SYS";
  ReadDoorSys(door);
  door.record.dropFilePath = "USERINFO.DAT";
  ReadUserinfo(door);
}

// The position in this table sets the seed, so reordering entries changes their inputs. A null
// writer means the write step is skipped.
const Direct kDirect[] = {
    {"DOOR.SYS", ReadDoorSys, WriteDoorSys},
    {"CALLINFO.BBS", ReadCallinfo, WriteCallinfo},
    {"CHAIN.TXT", ReadChainTxt, nullptr},
    {"DORINFO1.DEF", ReadDorinfo, WriteDorinfo},
    {"SFDOORS.DAT", ReadSfdoors, WriteSfdoors},
    {"USERINFO.DAT", ReadUserinfoAfterDoorSys, WriteUserinfo},
    {"GTUSER.BBS", ReadGtuser, nullptr},
    {"TRIBBS.SYS", ReadTribbs, WriteTribbs},
};

// Callers pass 0 to 3: 0 gives 30 minutes and both flags off, 1 only the hang-up, 2 only the
// USERINFO write-back, 3 gives 30 minutes and both flags on.
void Variation(std::ostream& out, FakeDoor& f, int v) {
  CallRecord& r = f.door.record;
  r.minutesLeftNow = static_cast<Int>(v % 3 == 0 ? 30 : r.minutesLeft);
  r.hangUpRequested = static_cast<Int>(v % 2);
  r.writeUserinfoBack = static_cast<Int>((v / 2) % 2);
  r.doorName = "Marigold!";
  r.minutesUsed = static_cast<Int>(v);
  out << "variation " << v << "\n";
}

TEST(GoldenTmp, Capture) {
  const char* outPath = std::getenv("GOLDEN_OUT");
  if (outPath == nullptr) GTEST_SKIP();
  std::ofstream out(outPath, std::ios::binary);

  // Direct readers and writers.
  for (std::size_t k = 0; k < std::size(kDirect); ++k) {
    const Direct& d = kDirect[k];
    std::mt19937 rng(static_cast<unsigned>(77 + k));
    const std::string seed = TextFixture(d.name);
    for (int run = 0; run < 600; ++run) {
      const std::string bytes = run == 0 ? seed : Mutate(seed, rng);
      FakeDoor f;
      f.clock.Set(1994, 3, 15, 11, 36 + run % 20, run % 60);
      f.dir.Write(d.name, bytes);
      // The reader for this entry opens DOOR.SYS first, so it gets the same USERINFO bytes under
      // that name.
      if (std::string_view(d.name) == "USERINFO.DAT") f.dir.Write("DOOR.SYS", bytes);
      // Runs 49, 99 and so on to 599 cover the missing file.
      if (run % 50 == 49) std::filesystem::remove(f.dir / d.name);
      f.door.record.dropFilePath = d.name;
      out << "== direct " << d.name << " run " << run << "\n";
      Guard(out, "read", [&] { d.read(f.door); });
      DumpState(out, f);
      // The writer runs even after a failed read, on whatever the record then holds.
      if (d.write != nullptr) {
        Variation(out, f, run % 4);
        Guard(out, "write", [&] { d.write(f.door); });
        DumpState(out, f);
        DumpDir(out, f.dir.Path());
      }
    }
  }

  // The dispatch with every name, some in lower case, and the write-back by type.
  const char* const names[] = {"DOOR.SYS",     "door.sys",    "CALLINFO.BBS", "CHAIN.TXT",
                               "DORINFO1.DEF", "dorinfo3.def", "SFDOORS.DAT", "USERINFO.DAT",
                               "GTUSER.BBS",   "TRIBBS.SYS",  "node2\\door.sys", "X.TXT",
                               "DOOR32.SYS",   "door32.sys",  "PCBOARD.SYS", "USERS.SYS"};
  for (std::size_t k = 0; k < std::size(names); ++k) {
    std::mt19937 rng(static_cast<unsigned>(991 + k));
    std::string upper = UpperAscii(names[k]);
    // Maps dorinfo3.def to DORINFO1.DEF and node2\door.sys to DOOR.SYS; DOOR32.SYS does not
    // contain "DOOR.SYS" and stays itself.
    std::string fixture = upper.rfind("DORINFO", 0) == 0 ? "DORINFO1.DEF"
                          : upper.find("DOOR.SYS") != std::string::npos ? "DOOR.SYS"
                                                                        : upper;
    for (int run = 0; run < 300; ++run) {
      FakeDoor f;
      f.clock.Set(1994, 3, 15, 23, 50 + run % 10, 0);
      f.system.env["PCBDIR"] = "";
      std::filesystem::create_directories(f.dir / "node2");
      std::string bytes;
      if (fixture == "PCBOARD.SYS" || fixture == "USERS.SYS") {
        // The whole set is written first, then only the named file is replaced by its altered
        // bytes.
        pcboard::WriteSet(f.dir.Path());
        bytes = platform::ReadFileBytes(f.dir / fixture);
        if (run > 0) bytes = Mutate(bytes, rng);
        f.dir.Write(fixture, bytes);
      } else if (fixture == "DOOR32.SYS" || fixture == "X.TXT") {
        f.dir.Write(names[k], "x\r\n");
      } else {
        const std::string seed = TextFixture(fixture);
        bytes = run == 0 ? seed : Mutate(seed, rng);
        std::string disk = names[k];
        for (char& c : disk) {
          if (c == '\\') c = '/';
        }
        f.dir.Write(disk, bytes);
        // Altered even in run 0, where USERINFO.DAT itself is still the plain fixture.
        if (fixture == "USERINFO.DAT") f.dir.Write("DOOR.SYS", Mutate(TextFixture("DOOR.SYS"), rng));
      }
      std::vector<std::string> cfg{names[k], " BBS ", "Pat", "Sysop"};
      if (fixture == "GTUSER.BBS") {
        cfg.push_back(std::to_string(run % 6));
        if (run % 3) cfg.push_back(std::to_string(run % 5 - 1));
      }
      f.dir.Write("DOOR.CFG", CrLf(cfg));
      f.door.kit.configPath = "DOOR.CFG";
      out << "== dispatch " << names[k] << " run " << run << "\n";
      // This value is what gets logged when the read throws before giving a result.
      DropFileDispatch result = DropFileDispatch::kUnrecognised;
      {
        LocationScope scope(f.door.kit.location, 9907);
        Guard(out, "read", [&] {
          result = ReadConfigurationAndDropFile(f.door, scope);
          if (result == DropFileDispatch::kRead) DeriveFirstNameAndLocalMode(f.door);
        });
        // Logged while the scope is still alive; DumpState logs the location again after it has
        // ended.
        out << "result=" << static_cast<int>(result) << " location=" << f.door.kit.location
            << "\n";
      }
      DumpState(out, f);
      Variation(out, f, run % 4);
      Guard(out, "write", [&] {
        // "wrote=" is output before the call, so a throwing writer leaves a line such as
        // "wrote=write: end 0".
        out << "wrote=" << static_cast<int>(WriteDropFile(f.door)) << "\n";
      });
      DumpState(out, f);
      DumpDir(out, f.dir.Path());
    }
  }
  // Write-back of every type code on an empty record.
  for (int type = -1; type <= 12; ++type) {
    FakeDoor f;
    f.door.record.dropFileType = static_cast<Int>(type);
    f.door.record.dropFilePath = "OUT.TXT";
    out << "== type " << type << "\n";
    Guard(out, "write", [&] {
      out << "wrote=" << static_cast<int>(WriteDropFile(f.door)) << "\n";
    });
    DumpState(out, f);
    DumpDir(out, f.dir.Path());
  }
}

}  // namespace
