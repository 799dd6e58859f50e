// Files by terminal: the version of a text for the caller's terminal, shown by ShowFile.
#include "tamarack/input/best_file.h"

#include <string>

#include "platform/files.h"
#include "tamarack/base/door_log.h"

namespace tamarack {
namespace {

// The versions of a text, best first, and who may be given each.
struct Version {
  std::string_view extension;
  bool needsAnsi;
  bool needsUtf8;
};
constexpr Version kVersions[] = {
    {".UTF", true, true},
    {".ANS", true, false},
    {".ASC", false, false},
};

}  // namespace

std::vector<std::string> BestFileNames(Door& door, std::string_view baseName) {
  const bool ansi = door.record.ansiCapable != 0;
  const bool utf8 = door.io.line.Utf8();
  std::vector<std::string> names;
  for (const Version& v : kVersions) {
    if ((v.needsAnsi && !ansi) || (v.needsUtf8 && !utf8)) continue;
    names.push_back(std::string(baseName) + std::string(v.extension));
  }
  return names;
}

std::optional<std::filesystem::path> FindBestFile(Door& door, std::string_view baseName) {
  for (const std::string& name : BestFileNames(door, baseName)) {
    const std::filesystem::path path = door.PathFor(name);
    if (platform::FileExists(path)) return path;
  }
  return std::nullopt;
}

bool ShowBestFile(Door& door, std::string_view baseName, const ShowFileOptions& options) {
  const std::optional<std::filesystem::path> path = FindBestFile(door, baseName);
  if (!path) {
    std::string tried;
    for (const std::string& name : BestFileNames(door, baseName)) {
      tried += tried.empty() ? name : ", " + name;
    }
    Log(door, "ShowBestFile: no file for the caller's terminal: tried " + tried + " in " +
                  door.io.system.WorkDir().string(), {.failure = true});
    return false;
  }
  ShowFile(door, path->string(), options);
  return true;
}

}  // namespace tamarack
