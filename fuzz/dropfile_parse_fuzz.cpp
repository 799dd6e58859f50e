// libFuzzer target for the pure parses of the text drop files, without a door or a file: the
// first byte picks the format, the rest is the file. The record parsed is written back as
// bytes and parsed again. Only the kit's run-time failures may come out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/dropfiles/callinfo.h"
#include "kit/dropfiles/chain_txt.h"
#include "kit/dropfiles/door32_sys.h"
#include "kit/dropfiles/door_sys.h"
#include "kit/dropfiles/dorinfo.h"
#include "kit/dropfiles/gtuser.h"
#include "kit/dropfiles/sfdoors.h"
#include "kit/dropfiles/tribbs.h"
#include "kit/dropfiles/userinfo.h"
#include "tamarack/base/failure.h"

namespace {

using tamarack::CallRecord;
using tamarack::ReadContext;

struct Target {
  void (*parse)(CallRecord&, std::string_view, const ReadContext&);
  std::string (*bytes)(const CallRecord&);  // nullptr: never written back
};

void ParseDoor32(CallRecord& r, std::string_view bytes, const ReadContext& at) {
  tamarack::ParseDoor32Sys(r, bytes, at);
}

constexpr Target kTargets[] = {
    {tamarack::ParseDoorSys, tamarack::DoorSysBytes},
    {tamarack::ParseCallinfo, tamarack::CallinfoBytes},
    {tamarack::ParseChainTxt, nullptr},
    {tamarack::ParseDorinfo, tamarack::DorinfoBytes},
    {tamarack::ParseSfdoors, tamarack::SfdoorsBytes},
    {tamarack::ParseUserinfo, tamarack::UserinfoBytes},
    {tamarack::ParseGtuser, nullptr},
    {tamarack::ParseTribbs, tamarack::TribbsBytes},
    {ParseDoor32, nullptr},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 65536) return 0;
  const Target& target = kTargets[data[0] % std::size(kTargets)];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const ReadContext at{"C:\\BBS\\DORINFO2.DEF", "23:59:59", "12-31-1999", 1439};
  CallRecord r;
  try {
    target.parse(r, bytes, at);
  } catch (const tamarack::RunTimeFailure&) {
    return 0;
  }
  if (target.bytes == nullptr) return 0;
  const std::string written = target.bytes(r);
  CallRecord again;
  try {
    target.parse(again, written, at);
  } catch (const tamarack::RunTimeFailure&) {
  }
  return 0;
}
