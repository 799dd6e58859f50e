// Every text format reads the same whatever its line ends (CR LF, LF, lone CR, mixed), with or
// without a final line end or a DOS end-of-file mark, and whatever the letter case of its name
// on disk: start-up sees identical call records.
#include <gtest/gtest.h>

#include "kit/dropfiles/dispatch.h"
#include "tests/dropfiles/text_test_support.h"

namespace {

using namespace tamarack;
using namespace tamarack::testing;

// The drop file named in the configuration, the fixtures written for it (name on disk in upper
// case; USERINFO.DAT needs its DOOR.SYS).
const struct {
  const char* path;
  std::vector<const char*> files;
} kFormats[] = {
    {"DOOR.SYS", {"DOOR.SYS"}},       {"CALLINFO.BBS", {"CALLINFO.BBS"}},
    {"CHAIN.TXT", {"CHAIN.TXT"}},     {"DORINFO1.DEF", {"DORINFO1.DEF"}},
    {"SFDOORS.DAT", {"SFDOORS.DAT"}}, {"USERINFO.DAT", {"USERINFO.DAT", "DOOR.SYS"}},
    {"GTUSER.BBS", {"GTUSER.BBS"}},   {"TRIBBS.SYS", {"TRIBBS.SYS"}},
};

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return s;
}

// How a variant writes a file's lines.
const struct {
  const char* what;
  bool lowerCaseName;
  std::string (*bytes)(const std::vector<std::string>&);
} kVariants[] = {
    {"LF only, lower-case name", true,
     [](const std::vector<std::string>& lines) {
       std::string out;
       for (const auto& l : lines) out += l + "\n";
       return out;
     }},
    {"lone CR", false,
     [](const std::vector<std::string>& lines) {
       std::string out;
       for (const auto& l : lines) out += l + "\r";
       return out;
     }},
    {"mixed line ends, lower-case name", true,
     [](const std::vector<std::string>& lines) {
       const char* ends[] = {"\r\n", "\n", "\r"};
       std::string out;
       for (std::size_t i = 0; i < lines.size(); ++i) out += lines[i] + ends[i % 3];
       return out;
     }},
    {"no final line end", false,
     [](const std::vector<std::string>& lines) {
       std::string out = CrLf(lines);
       return out.substr(0, out.size() - 2);
     }},
    {"end-of-file mark and junk after it", false,
     [](const std::vector<std::string>& lines) {
       return CrLf(lines) + "\x1a" + "JUNK\r\nCOM9:\r\n";
     }},
};

std::string ReadThroughStartUp(const char* path, const std::vector<const char*>& files,
                               std::string (*bytes)(const std::vector<std::string>&),
                               bool lowerCaseName) {
  FakeDoor f;
  for (const char* name : files) {
    const std::string content = TextFixture(name);
    f.dir.Write(lowerCaseName ? Lower(name) : std::string(name),
                bytes != nullptr ? bytes(CrLfLines(content)) : content);
  }
  f.dir.Write("DOOR.CFG", CrLf({std::string("  ") + Lower(path), "BBS", "Pat", "Sysop", "2", "3"}));
  f.door.kit.configPath = "DOOR.CFG";
  LocationScope scope(f.door.kit.location, 9907);
  const auto failure = FailureOf([&] {
    EXPECT_EQ(ReadConfigurationAndDropFile(f.door, scope), DropFileDispatch::kRead) << path;
  });
  EXPECT_FALSE(failure) << path;
  DeriveFirstNameAndLocalMode(f.door);
  return Dump(f.door.record);
}

TEST(TextVariants, ReadTheSameAsCrLfWithUpperCaseNames) {
  for (const auto& format : kFormats) {
    const std::string expected = ReadThroughStartUp(format.path, format.files, nullptr, false);
    for (const auto& v : kVariants) {
      EXPECT_EQ(ReadThroughStartUp(format.path, format.files, v.bytes, v.lowerCaseName), expected)
          << format.path << ": " << v.what;
    }
  }
}

}  // namespace
