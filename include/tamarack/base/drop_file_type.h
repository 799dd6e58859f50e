// The drop-file type codes the call record's dropFileType holds, which of them are PCBoard's,
// and what reading and writing a drop file come to.
// What each format is and how it is read and written is in kit/dropfiles/formats.h.
#pragma once

#include "tamarack/base/call_record.h"

namespace tamarack {

// The formats by their type code; the call record's dropFileType holds these numbers (0 before
// a drop file was read, and in a local run).
enum class DropFileType : Int {
  kNone = 0,
  kPcboardSys = 1,
  kUsersSys = 2,
  kDoorSys = 3,
  kCallinfo = 4,
  kChainTxt = 5,
  kDorinfo = 6,
  kSfdoors = 7,
  kUserinfo = 8,  // with the DOOR.SYS beside it
  kGtuser = 9,
  kTribbs = 10,
  kDoor32Sys = 11,
};

constexpr Int ToInt(DropFileType type) {
  return static_cast<Int>(type);
}

// What start-up's reading of the configuration and drop file came to: read, or a drop file
// whose name selects no reader.
enum class DropFileDispatch { kRead, kUnrecognised };

// What writing the drop file back came to; kNone: the format is never written back (CHAIN.TXT,
// GTUSER.BBS, DOOR32.SYS); kUnknownType: dropFileType names no format.
enum class DropFileWrite { kWritten, kNone, kUnknownType };

// Whether a dropFileType is PCBOARD.SYS or USERS.SYS, the formats with the sysop flag (Alt-X,
// Alt-N) and its place on the status bar.
constexpr bool IsPcboardFormat(Int type) {
  return type == ToInt(DropFileType::kPcboardSys) || type == ToInt(DropFileType::kUsersSys);
}

}  // namespace tamarack
