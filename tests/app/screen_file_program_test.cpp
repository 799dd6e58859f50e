// The built door as a board starts it, with the sysop's mari!.scr saved in UTF-8 and with
// none: what the caller of either character set receives, and what the door log says.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/screen/cp437.h"
#include "tests/app/door_on_pty.h"

namespace {

using tamarack::testing::DoorOnPty;
using tamarack::testing::Installation;
namespace fs = std::filesystem;

// The UTF-8 of a PC text: each byte above ASCII as the glyph the PC shows for it.
std::string Utf8Of(std::string_view pc) {
  std::string out;
  for (const char c : pc) {
    const auto code = static_cast<std::uint8_t>(c);
    out += code < 0x80 ? std::string_view(&c, 1) : tamarack::platform::Cp437ToUtf8(code);
  }
  return out;
}

std::string DoorLog(const Installation& inst) {
  return fs::exists(inst.dir / "marigold.log") ? inst.dir.Read("marigold.log") : "";
}

// The whole call, Enter answered: what the caller's terminal received.
std::string Call(const Installation& inst, const char* charset) {
  DoorOnPty door(inst.dir, {.env = {{"TAMARACK_CHARSET", charset}}});
  EXPECT_TRUE(door.Started());
  EXPECT_TRUE(door.WaitFor("ENTER")) << door.Output();
  door.Send("\r");
  EXPECT_EQ(door.Wait(), 0);
  return door.Output();
}

TEST(ScreenFileProgram, AUtf8ScreenReachesEveryCallerAsThePcScreenDoes) {
  const std::string pc =
      tamarack::platform::ReadFileBytes(tamarack::testing::SourceDir() / "dist" / "mari!.scr");
  const std::string utf8 = Utf8Of(pc);
  ASSERT_NE(pc, utf8);
  for (const char* charset : {"cp437", "utf-8"}) {
    SCOPED_TRACE(charset);
    Installation pcInst, utf8Inst;
    utf8Inst.dir.Write("mari!.scr", utf8);
    const std::string fromPc = Call(pcInst, charset);
    const std::string fromUtf8 = Call(utf8Inst, charset);
    EXPECT_EQ(fromUtf8, fromPc);
    // The UTF-8 caller gets the file's own lines, each with NUL CR LF as ever.
    std::string lines;
    for (const std::string& line :
         tamarack::platform::SplitTextLines(std::string(charset) == "utf-8" ? utf8 : pc)) {
      lines += line + '\0' + "\r\n";
    }
    EXPECT_NE(fromUtf8.find(lines), std::string::npos);
    EXPECT_EQ(DoorLog(pcInst).find("UTF-8"), std::string::npos);
    const std::string told = (utf8Inst.dir / "mari!.scr").string() +
                             ": UTF-8 text, shown in the PC character set (CP437)\n";
    EXPECT_NE(DoorLog(utf8Inst).find(told), std::string::npos) << DoorLog(utf8Inst);
  }
}

TEST(ScreenFileProgram, AMissingScreenIsToldTheCallerAsEverAndNamedInTheDoorLog) {
  Installation inst;
  fs::remove(inst.dir / "mari!.scr");
  const std::string caller = Call(inst, "cp437");
  EXPECT_NE(caller.find("File not found!"), std::string::npos);
  EXPECT_EQ(caller.find("mari!.scr"), std::string::npos);
  EXPECT_EQ(caller.find(inst.dir.Path().string()), std::string::npos);
  EXPECT_NE(caller.find("\x1b[6;14f\x1b[1;37;40mJoe Caller\x1b[0m"), std::string::npos);
  const std::string told = "file to show not found: " + (inst.dir / "mari!.scr").string() + "\n";
  EXPECT_NE(DoorLog(inst).find(told), std::string::npos) << DoorLog(inst);
  EXPECT_EQ(inst.dir.Read("MARI!.USR"), "1\r\n\"Joe Caller\",1\r\n");
}

}  // namespace
