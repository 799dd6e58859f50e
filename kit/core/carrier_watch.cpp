// The carrier watch and the time limits (first cut: nothing is watched yet).
#include "kit/core/carrier_watch.h"

namespace tamarack {

void CheckTimeLimits(Door&, Long&) {}

}  // namespace tamarack
