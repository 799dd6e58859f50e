// Drop-file dispatch: the reader chosen by the end of the drop file's path, the writer by its
// type code, both from the table of formats.
#include "kit/dropfiles/dispatch.h"

#include <string>

#include "kit/dropfiles/common.h"
#include "kit/dropfiles/config.h"
#include "kit/dropfiles/formats.h"
#include "tamarack/base/locations.h"

namespace tamarack {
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
