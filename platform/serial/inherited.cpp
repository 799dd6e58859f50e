// The descriptors open at process start.
#include "platform/serial/inherited.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace tamarack::platform {
namespace {

// Without /proc every descriptor below this (or the process's limit) is looked at instead.
constexpr int kProbeLimit = 65536;

std::vector<int> ScanOpenDescriptors() {
  std::vector<int> open;
  if (DIR* dir = opendir("/proc/self/fd")) {
    const int own = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
      char* end = nullptr;
      const long fd = std::strtol(entry->d_name, &end, 10);
      if (end != entry->d_name && *end == '\0' && fd >= 0 && fd != own) {
        open.push_back(static_cast<int>(fd));
      }
    }
    closedir(dir);
  } else {
    rlimit limit{};
    int top = kProbeLimit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < static_cast<rlim_t>(top)) {
      top = static_cast<int>(limit.rlim_cur);
    }
    for (int fd = 0; fd < top; ++fd) {
      if (fcntl(fd, F_GETFD) >= 0) open.push_back(fd);
    }
  }
  std::sort(open.begin(), open.end());
  return open;
}

}  // namespace

const std::vector<int>& DescriptorsAtStart() {
  static const std::vector<int> fds = ScanOpenDescriptors();
  return fds;
}

namespace {

// Taken before main: nothing of the door's own is open yet.
[[maybe_unused]] const bool kTakenAtStart = (static_cast<void>(DescriptorsAtStart()), true);

}  // namespace

bool OpenAtStart(int fd) {
  const std::vector<int>& fds = DescriptorsAtStart();
  return std::binary_search(fds.begin(), fds.end(), fd);
}

}  // namespace tamarack::platform
