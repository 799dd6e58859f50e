// Drop-file dispatch (first cut: no formats yet).
#include "kit/dropfiles/dispatch.h"

namespace tamarack {

DropFileDispatch ReadConfigurationAndDropFile(Door& door, LocationScope& scope) {
  (void)door;
  scope.Pass(10);
  return DropFileDispatch::kUnrecognised;
}

DropFileWrite WriteDropFile(Door& door) {
  return door.record.dropFileType == 5 || door.record.dropFileType == 9
             ? DropFileWrite::kNone
             : DropFileWrite::kUnknownType;
}

}  // namespace tamarack
