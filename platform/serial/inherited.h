// The descriptors the process was started with: the only ones a board can have handed over.
// Everything the door or the kit opens later (the signals' pipe, the sysop's terminal, files,
// logs) is its own, never the caller's line.
#pragma once

#include <vector>

namespace tamarack::platform {

// Whether `fd` was open when the process started, before main ran. The set is taken once,
// by a static initializer of this file, while only what was inherited is open.
bool OpenAtStart(int fd);

// Those descriptors, in increasing order.
const std::vector<int>& DescriptorsAtStart();

}  // namespace tamarack::platform
