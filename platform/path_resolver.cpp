// DOS-style names resolved once per run.
#include "tamarack/platform/path_resolver.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tamarack::platform {
namespace fs = std::filesystem;

namespace {

// Turns DOS-style names into paths on a file system that tells capitals from small letters.
// Resolve walks a name one component at a time and hands each to Component, which prefers a
// spelling recorded by Spelled, then the name as asked for, then an entry that differs only in
// letter case. Listing keeps a directory's entries in one string, and Component stores what it
// decides, so later lookups reuse both. Spellings are found by a capitalised path, so Spelled and
// Resolve must be given the same work directory for a relative name.
constexpr char kMayBeLink = 'l';
constexpr char kNotLink = '-';

// Only a to z are folded, by subtracting 32 ('a' 97 becomes 'A' 65), so bytes of accented letters
// must match exactly.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

// A DOS name with "\\" as "/".
std::string Slashed(std::string_view dosName) {
  std::string name(dosName);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

// Builds the keys of spellings_. Spelled and Resolve must both go through it, or a recorded
// spelling would not be found.
void AppendCapitals(std::string& out, std::string_view part) {
  out.push_back('/');
  for (char c : part) out.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c);
}

class RealLister final : public DirectoryLister {
 public:
  bool Exists(const fs::path& path) override {
    struct stat st {};
    // stat follows links, so a link whose target is gone counts as missing.
    return ::stat(path.c_str(), &st) == 0;
  }
  void List(const fs::path& dir, const EachEntry& each) override {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A directory that cannot be opened gives no entries, the same as an empty one.
    if (fd < 0) return;
    // The kernel's records are read in place, so the buffer needs the alignment of dirent64.
    alignas(dirent64) char buf[32768];
    for (;;) {
      const ssize_t n = ::getdents64(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const dirent64*>(buf + at);
        // Moves on before the test for "." and "..", since skipping them first would loop on the
        // same record for ever.
        at += entry->d_reclen;
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        // Some file systems report no entry type, so an unknown one is treated as a possible link
        // and checked later.
        each(name, entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN);
      }
    }
    ::close(fd);
  }
};

}  // namespace

DirectoryLister& RealDirectoryLister() {
  static RealLister lister;
  return lister;
}

const std::string& PathResolver::Listing(const fs::path& dir) {
  auto [at, added] = listings_.try_emplace(dir.native());
  if (added) {
    std::string& entries = at->second;
    lister_->List(dir, [&entries](std::string_view name, bool mayBeLink) {
      // Each entry is a flag, the name and a NUL, which no file name can contain: USER.DAT, not a
      // link, is stored as "-USER.DAT" and a NUL.
      entries.push_back(mayBeLink ? kMayBeLink : kNotLink);
      entries.append(name);
      entries.push_back('\0');
    });
  }
  return at->second;
}

fs::path PathResolver::Component(const fs::path& parent, const std::string& part,
                                 const std::string& given) {
  const auto spelled = spellings_.find(given);
  const std::string* spelling =
      spelled != spellings_.end() && spelled->second != part ? &spelled->second : nullptr;
  // Found under the spelling in force: another spelling of the same name may find another file.
  std::string key = parent.native();
  // NUL cannot occur in a path, so the joined parts of the key cannot run into one another.
  key.push_back('\0');
  key += part;
  if (spelling != nullptr) {
    key.push_back('\0');
    key += *spelling;
  }
  if (const auto known = components_.find(key); known != components_.end()) return known->second;

  const fs::path exact = parent / part;
  // An empty parent cannot be opened as a directory, so "." is listed in its place.
  const fs::path dir = parent.empty() ? fs::path(".") : parent;
  // The sysop's spelling first, then the name as asked for: asked of the file system unless
  // the directory is listed already. A file of another letter case never wins over either.
  bool spellingMissing = spelling == nullptr;
  bool exactMissing = false;
  // Once the directory is listed, the scan below answers for both names and the calls to Exists
  // are saved.
  if (!listings_.contains(dir.native())) {
    if (spelling != nullptr) {
      fs::path asSpelled = parent / *spelling;
      if (lister_->Exists(asSpelled)) {
        return components_.emplace(std::move(key), std::move(asSpelled)).first->second;
      }
      spellingMissing = true;
    }
    exactMissing = !lister_->Exists(exact);
    if (!exactMissing) return components_.emplace(std::move(key), exact).first->second;
  }
  // The listing decides: the entry spelled so where it exists, else the one as written, else
  // the first entry equal to it without regard to case.
  const std::string& entries = Listing(dir);
  std::string_view spelledMatch, exactMatch, firstMatch;
  for (std::size_t at = 0; at < entries.size();) {
    // For "-A.DAT" at 0 the NUL is at 6, so the name is the 5 characters from 1 and the next entry
    // starts at 7.
    const std::size_t end = entries.find('\0', at);
    const std::string_view name(entries.data() + at + 1, end - at - 1);
    const bool mayBeLink = entries[at] == kMayBeLink;
    at = end + 1;
    // A link is listed even when its target is gone, so it must also pass Exists before it wins.
    if (!spellingMissing && name == *spelling && (!mayBeLink || lister_->Exists(dir / name))) {
      spelledMatch = name;
      break;
    }
    if (!exactMissing && exactMatch.empty() && name == part &&
        (!mayBeLink || lister_->Exists(exact))) {
      exactMatch = name;
      // With a spelling still possible the scan goes on, because that entry may come later and
      // takes precedence.
      if (spellingMissing) break;
    }
    if (firstMatch.empty() && SameIgnoringCase(name, part)) firstMatch = name;
  }
  fs::path found = exact;
  if (!spelledMatch.empty()) {
    found = dir / spelledMatch;
  } else if (exactMatch.empty() && !firstMatch.empty()) {
    found = dir / firstMatch;
  } else if (exactMatch.empty() && spelling != nullptr) {
    // Nothing on disk: the name as the sysop wrote it, so that a message about it can be pasted.
    found = parent / *spelling;
  }
  // A name found nowhere is stored too, so the same key gives the same path again without a look
  // at the disk.
  return components_.emplace(std::move(key), std::move(found)).first->second;
}

fs::path PathResolver::Resolve(const fs::path& workDir, std::string_view dosName) {
  const fs::path given(Slashed(dosName));
  fs::path result = given.is_absolute() ? fs::path("/") : workDir;
  std::string capitals = result.native();
  for (const fs::path& part : given.relative_path()) {
    const std::string& p = part.native();
    if (p.empty()) continue;
    // Done before the test for "." and "..", so that these stay in the key just as Spelled puts
    // them there.
    AppendCapitals(capitals, p);
    if (p == "." || p == "..") {
      result /= part;
      continue;
    }
    result = Component(result, p, capitals);
  }
  return result;
}

// Records a spelling for every component without touching the disk: "Data\User.dat" under /bbs
// stores "Data" for /bbs/DATA and "User.dat" for /bbs/DATA/USER.DAT. A later spelling of the same
// path replaces the earlier one.
void PathResolver::Spelled(const fs::path& workDir, std::string_view name) {
  const fs::path given(Slashed(name));
  std::string capitals = given.is_absolute() ? std::string("/") : workDir.native();
  for (const fs::path& part : given.relative_path()) {
    const std::string& p = part.native();
    if (p.empty()) continue;
    AppendCapitals(capitals, p);
    if (p != "." && p != "..") spellings_.insert_or_assign(capitals, p);
  }
}

}  // namespace tamarack::platform
