// Drop-file dispatch: the reader chosen by the end of the drop file's path, the writer by its
// type code, both from the table of formats; the check that the file named a caller.
#include "kit/dropfiles/dispatch.h"

#include <exception>
#include <string>

#include "kit/dropfiles/common.h"
#include "kit/dropfiles/config.h"
#include "kit/dropfiles/formats.h"
#include "platform/files.h"
#include "tamarack/base/failure.h"
#include "tamarack/base/locations.h"
#include "tamarack/base/values.h"

namespace tamarack {
namespace {

// Start-up's check once `format`'s reader has filled the record: the drop file must give the
// caller's name.
void CheckCallerName(Door& door, const DropFileFormat& format) {
  const std::string name = Trim(door.record.userName);
  if (NamesACaller(name)) return;
  const CallerNamePlace& place = format.callerName;
  const std::string where(place.where);
  const std::string path = door.PathFor(door.record.dropFilePath).lexically_normal().string();
  std::string why;
  if (!name.empty()) {
    why = where + (place.several ? " hold \"" : " holds \"") + name + "\", a number, not a name";
  } else {
    // A text file shorter than the name's line says so; a file gone meanwhile does not matter.
    std::size_t lines = std::string::npos;
    if (place.firstLine > 0) {
      try {
        lines = platform::SplitTextLines(platform::ReadFileBytes(path)).size();
      } catch (const std::exception&) {
      }
    }
    if (lines == 0) {
      why = "the file is empty";
    } else if (lines < static_cast<std::size_t>(place.firstLine)) {
      why = "the file ends at line " + Decimal(static_cast<long long>(lines)) + ", before " + where;
    } else {
      why = where + (place.several ? " are empty" : " is empty");
    }
  }
  throw RunTimeFailure(
      err::kInputPastEnd,
      std::string(format.name) + " gives no caller name: " + why + " (" + path + ")", place.locus);
}

}  // namespace

DropFileDispatch ReadConfigurationAndDropFile(Door& door, LocationScope& scope) {
  scope.Pass(loc::kConfiguration);
  const ConfigLines config = ReadConfigurationLines(door, door.kit.configPath);
  ApplyConfiguration(door, config);
  const std::string path = door.record.dropFilePath;
  for (const DropFileFormat& format : DropFileFormats()) {
    scope.Pass(format.testLocation);
    if (NameMatches(format.test, path)) {
      format.read(door, scope, config);
      CheckCallerName(door, format);
      scope.Pass(loc::kAfterDispatch);
      return DropFileDispatch::kRead;
    }
  }
  scope.Pass(loc::kAfterDispatch);
  return DropFileDispatch::kUnrecognised;
}

DropFileWrite WriteDropFile(Door& door) {
  const DropFileFormat* format = FormatOf(door.record.dropFileType);
  if (format == nullptr) return DropFileWrite::kUnknownType;
  if (format->write == nullptr) return DropFileWrite::kNone;
  format->write(door);
  return DropFileWrite::kWritten;
}

// Runs after a reader, since it needs userName and the final connectRate. "JOHN Q PUBLIC" gives
// "JOHN"; a name without a blank leaves userFirstName empty. Only the exact text "LOCAL" sets
// localMode.
void DeriveFirstNameAndLocalMode(Door& door) {
  CallRecord& r = door.record;
  if (r.userFirstName.empty()) {
    if (const auto blank = r.userName.find(' '); blank != std::string::npos) {
      r.userFirstName = r.userName.substr(0, blank);
    }
  }
  r.localMode = r.connectRate == "LOCAL" ? 1 : 0;
}

}  // namespace tamarack
