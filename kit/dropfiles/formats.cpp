// The table of drop-file formats.
#include "kit/dropfiles/formats.h"

#include <array>
#include <type_traits>

#include "kit/dropfiles/callinfo.h"
#include "kit/dropfiles/chain_txt.h"
#include "kit/dropfiles/door32_sys.h"
#include "kit/dropfiles/door_sys.h"
#include "kit/dropfiles/dorinfo.h"
#include "kit/dropfiles/gtuser.h"
#include "kit/dropfiles/pcboard.h"
#include "kit/dropfiles/sfdoors.h"
#include "kit/dropfiles/tribbs.h"
#include "kit/dropfiles/userinfo.h"
#include "tamarack/base/locations.h"
#include "tamarack/base/values.h"

namespace tamarack {
namespace {

// A reader of the kit's own signature as the dispatch runs it: each takes the door and, when
// it needs them, start-up's scope or the configuration lines.
template <auto F>
void Read(Door& door, LocationScope& scope, const ConfigLines& config) {
  // The signature of F is examined at compile time and the branches not taken are discarded, so a
  // reader need not accept the other argument lists. A result, such as the connection
  // ReadDoor32Sys returns, is dropped here.
  if constexpr (std::is_invocable_v<decltype(F), Door&>) {
    F(door);
  } else if constexpr (std::is_invocable_v<decltype(F), Door&, const ConfigLines&>) {
    // Taken by ReadGtuserConfigured, which needs the port and node from the configuration lines.
    F(door, config);
  } else {
    // What remains must accept the door and the scope; a reader with any other signature fails to
    // compile when its row is added.
    F(door, scope);
  }
}

// A writer that passes its step codes through a scope gets one of its own.
template <auto F>
void Write(Door& door) {
  if constexpr (std::is_invocable_v<decltype(F), Door&>) {
    F(door);
  } else {
    // FormatWriter passes only the door, so the scope is made here, starting from the kit's
    // current location, and it lives until the writer returns or throws.
    LocationScope scope(door.kit.location, door.kit.location);
    F(door, scope);
  }
}

using T = DropFileType;
using W = NameTest::Where;

// clang-format off
// One row per format: type, name, name test, test location; reader, writer, hang-up exit code;
// where the caller's name is (the readers' tables), the reader's location code.
constexpr DropFileFormat kFormats[] = {
    {T::kPcboardSys, "PCBOARD.SYS",  {"PCBOARD.SYS"},           loc::kTestPcboardSys,
     Read<ReadPcboardSys>,         Write<WritePcboardSys>,         kHangUpExitCode,
     {"bytes 85 to 109", true, 0, loc::kReadPcboardSys}},
    {T::kUsersSys,   "USERS.SYS",    {"USERS.SYS"},             loc::kTestUsersSys,
     Read<ReadUsersSys>,           Write<WriteUsersSys>,           kHangUpExitCode,
     {"bytes 41 to 66", true, 0, loc::kReadUsersSys}},
    {T::kDoorSys,    "DOOR.SYS",     {"DOOR.SYS"},              loc::kTestDoorSys,
     Read<ReadDoorSys>,            Write<WriteDoorSys>,            kHangUpExitCode,
     {"line 10", false, 10, loc::kReadDoorSys}},
    {T::kCallinfo,   "CALLINFO.BBS", {"CALLINFO.BBS"},          loc::kTestCallinfo,
     Read<ReadCallinfo>,           Write<WriteCallinfo>,           1,
     {"line 1", false, 1, loc::kReadCallinfo}},
    {T::kChainTxt,   "CHAIN.TXT",    {"CHAIN.TXT"},             loc::kTestChainTxt,
     Read<ReadChainTxt>,           nullptr,                        kHangUpExitCode,
     {"line 3", false, 3, loc::kReadChainTxt}},
    {T::kDorinfo,    "DORINFOx.DEF", {"DORINFO", W::kInLast12}, loc::kTestDorinfo,
     Read<ReadDorinfo>,            Write<WriteDorinfo>,            kHangUpExitCode,
     {"lines 7 and 8", true, 7, loc::kReadDorinfo}},
    {T::kSfdoors,    "SFDOORS.DAT",  {"SFDOORS.DAT"},           loc::kTestSfdoors,
     Read<ReadSfdoors>,            Write<WriteSfdoors>,            kHangUpExitCode,
     {"line 2", false, 2, loc::kReadSfdoors}},
    {T::kUserinfo,   "USERINFO.DAT", {"USERINFO.DAT"},          loc::kTestUserinfo,
     Read<ReadUserinfoAndDoorSys>, Write<WriteUserinfoAndDoorSys>, 1,
     {"line 1", false, 1, loc::kReadUserinfo}},
    {T::kGtuser,     "GTUSER.BBS",   {"GTUSER.BBS"},            loc::kTestGtuser,
     Read<ReadGtuserConfigured>,   nullptr,                        kHangUpExitCode,
     {"words 2 and 3 of line 1", true, 1, loc::kReadGtuser}},
    {T::kTribbs,     "TRIBBS.SYS",   {"TRIBBS.SYS"},            loc::kTestTribbs,
     Read<ReadTribbs>,             Write<WriteTribbs>,             kHangUpExitCode,
     {"line 2", false, 2, loc::kReadTribbs}},
    {T::kDoor32Sys,  "DOOR32.SYS",   {"DOOR32.SYS"},            loc::kTestDoor32Sys,
     Read<ReadDoor32Sys>,          nullptr,                        kHangUpExitCode,
     {"lines 6 and 7", true, 6, loc::kReadDoor32Sys}},
};
// clang-format on

constexpr bool TypesAreUniqueAndKnown() {
  // Compares each pair of rows once, at compile time. FormatOf returns the first row with a type,
  // so a second row with the same type could never be found by its code; a kNone row would make
  // "no drop file" look like a real format.
  for (std::size_t i = 0; i < std::size(kFormats); ++i) {
    if (kFormats[i].type == DropFileType::kNone) return false;
    for (std::size_t j = i + 1; j < std::size(kFormats); ++j) {
      if (kFormats[i].type == kFormats[j].type) return false;
    }
  }
  return true;
}
// A bad row therefore stops the build instead of showing up at run time.
static_assert(TypesAreUniqueAndKnown(), "one row per drop-file type, and none for kNone");

}  // namespace

// Compares text only, so the caller must pass an upper-cased path. "C:\BBS\DOOR.SYS" is cut to its
// last 8 characters and equals "DOOR.SYS"; "DORINFO3.DEF" contains "DORINFO" within its last 12.
// As the dispatch takes the first match, a new row whose text is the ending of another row's text
// must stand after that row.
bool NameMatches(const NameTest& test, std::string_view upperPath) {
  return test.where == NameTest::Where::kInLast12
             ? Right(upperPath, 12).find(test.text) != std::string_view::npos
             : Right(upperPath, test.text.size()) == test.text;
}

// The span views a constant table with static storage, so it and the row pointers from FormatOf
// stay valid for the whole run and nobody has to free them.
std::span<const DropFileFormat> DropFileFormats() {
  return kFormats;
}

// Takes the plain number kept in the record, so each row's enum value is converted before
// comparing. Callers must handle nullptr, as a record whose type was never set has no row.
const DropFileFormat* FormatOf(Int type) {
  for (const DropFileFormat& f : kFormats) {
    if (ToInt(f.type) == type) return &f;
  }
  return nullptr;
}

// CALLINFO.BBS and USERINFO.DAT return 1; the other rows, and a type without a row, return 62. The
// exit can thus ask for a code even before a drop file has been recognised.
int HangUpExitCode(Int type) {
  const DropFileFormat* f = FormatOf(type);
  return f != nullptr ? f->hangUpExitCode : kHangUpExitCode;
}

}  // namespace tamarack
