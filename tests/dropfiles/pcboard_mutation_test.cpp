// Randomly damaged copies of the PCBoard fixture set (a fixed seed, a bounded number of
// rounds): the readers and writers end in the kit's failures or a door ending, never a crash
// (the sanitizer build watches memory), and a record written back never changes the file's
// length or the bytes after the record.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "kit/dropfiles/pcboard.h"
#include "tests/dropfiles/fixtures/pcboard/pcboard_fixture.h"
#include "tests/support/fake_door.h"

namespace {

using tamarack::Door;
using tamarack::testing::FakeDoor;
namespace fx = tamarack::testing::pcboard;

constexpr int kRounds = 600;

class Mutator {
 public:
  explicit Mutator(unsigned seed) : rng_(seed) {}
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  char AnyByte() { return static_cast<char>(Below(256)); }

  // Some bytes changed, or the file cut short, or bytes added at its end.
  std::string Damage(std::string bytes, std::size_t keepFrom = 0, std::size_t keepTo = 0) {
    switch (Below(4)) {
      case 0:
        return bytes.substr(0, static_cast<std::size_t>(Below(static_cast<int>(bytes.size()) + 1)));
      case 1:
        for (int n = Below(16); n >= 0; --n) bytes += AnyByte();
        return bytes;
      default:
        for (int n = 1 + Below(8); n > 0 && !bytes.empty(); --n) {
          const auto at = static_cast<std::size_t>(Below(static_cast<int>(bytes.size())));
          if (at < keepFrom || at >= keepTo) bytes[at] = AnyByte();
        }
        return bytes;
    }
  }

 private:
  std::mt19937 rng_;
};

// The error numbers file handling can give.
const std::set<int> kFileErrors{53, 57, 61, 62, 63, 64, 70, 75, 76};

TEST(PcboardMutation, DamagedFilesNeverMisbehave) {
  Mutator m(20260315);
  int completed = 0;
  for (int round = 0; round < kRounds; ++round) {
    FakeDoor f;
    const bool usersSys = m.Below(2) == 1;
    // Relative names, whose damaged bytes can point only inside the temporary directory; the
    // two path lines themselves are left whole.
    const std::string dat = fx::PcboardDat("USERS", "CALLER");
    const std::size_t pathsFrom = dat.find("USERS"), pathsTo = dat.find("setting 31");
    const std::string pcboardSys = m.Below(3) ? m.Damage(fx::PcboardSys()) : fx::PcboardSys();
    const std::string usersSysBytes = m.Below(3) ? m.Damage(fx::UsersSys()) : fx::UsersSys();
    f.dir.Write("PCBOARD.SYS", pcboardSys);
    f.dir.Write("USERS.SYS", usersSysBytes);
    f.dir.Write("USERS", m.Below(2) ? m.Damage(fx::UsersFile()) : fx::UsersFile());
    f.dir.Write("PCBOARD.DAT", m.Below(4) ? dat : m.Damage(dat, pathsFrom, pathsTo));
    f.door.record.dropFilePath = (f.dir / (usersSys ? "USERS.SYS" : "PCBOARD.SYS")).string();
    f.door.record.hangUpRequested = m.Below(4) == 0 ? 1 : 0;
    try {
      tamarack::LocationScope scope(f.door.kit.location, 11);
      if (usersSys) {
        tamarack::ReadUsersSys(f.door, scope);
        tamarack::WriteUsersSys(f.door, scope);
      } else {
        tamarack::ReadPcboardSys(f.door, scope);
        tamarack::WritePcboardSys(f.door);
      }
      ++completed;
    } catch (const tamarack::RunTimeFailure& e) {
      EXPECT_TRUE(kFileErrors.count(e.errNum)) << "round " << round << ": " << e.errNum;
      continue;
    } catch (const tamarack::DoorEnd& end) {
      EXPECT_EQ(end.exitCode, 0) << "round " << round;
      continue;
    }
    // Written in place: the length and everything after the record as they were.
    const std::string out = f.dir.Read("PCBOARD.SYS");
    ASSERT_EQ(out.size(), pcboardSys.size()) << "round " << round;
    EXPECT_EQ(out.substr(128), pcboardSys.substr(128)) << "round " << round;
    if (usersSys) {
      const std::string outUsers = f.dir.Read("USERS.SYS");
      ASSERT_EQ(outUsers.size(), usersSysBytes.size()) << "round " << round;
      EXPECT_EQ(outUsers.substr(258), usersSysBytes.substr(258)) << "round " << round;
    }
  }
  // The damage is mild enough that many rounds get through to the writers.
  EXPECT_GT(completed, kRounds / 10);
}

// The record codecs take any bytes of any length.
TEST(PcboardMutation, RecordCodecsTakeAnyBytes) {
  Mutator m(7);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    for (int n = m.Below(600); n > 0; --n) bytes += m.AnyByte();
    tamarack::CallRecord r;
    tamarack::SetFromPcboardSys(r, bytes, 1 + m.Below(2));
    tamarack::SetFromUsersFile(r, bytes, 1 + m.Below(2));
    tamarack::SetFromUsersSys(r, bytes);
    r.hangUpRequested = static_cast<tamarack::Int>(m.Below(2));
    EXPECT_EQ(tamarack::PcboardSysToWrite(r, bytes, 1 + m.Below(2)).size(), 128u);
    EXPECT_EQ(tamarack::HangUpPcboardSys(r).size(), 128u);
    EXPECT_EQ(tamarack::UsersSysToWrite(r, bytes, bytes.substr(0, 5), m.Below(65536)).size(), 258u);
    EXPECT_EQ(tamarack::CallerLogEntry(r, bytes.substr(0, 8), bytes.substr(0, 5)).size(), 256u);
  }
}

}  // namespace
