// DOS-style names found on disk whatever their letter case, each directory read at most once
// per run: the resolver remembers what it found, so a door's many uses of one name cost no
// further system calls. It reaches the file system through a small seam (DirectoryLister).
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tamarack::platform {

// What the resolver asks of the file system.
class DirectoryLister {
 public:
  // One entry of a directory: its name, and whether it may be a symbolic link (or of a kind the
  // directory does not tell), whose target may be missing.
  using EachEntry = std::function<void(std::string_view name, bool mayBeLink)>;

  virtual ~DirectoryLister() = default;
  // Whether `path` names something, symbolic links followed (stat succeeds).
  virtual bool Exists(const std::filesystem::path& path) = 0;
  // Exists, with the status found (links followed) in `status`; st_mode 0 where the lister
  // does not tell.
  virtual bool Look(const std::filesystem::path& path, struct stat& status) {
    status = {};
    return Exists(path);
  }
  // Calls `each` for the entries of `dir` in the directory's own order, "." and ".." left out.
  // A directory that cannot be read has no entries.
  virtual void List(const std::filesystem::path& dir, const EachEntry& each) = 0;
};

// The real file system: one stat for Exists and Look; open, getdents64 until the end, close
// for List.
DirectoryLister& RealDirectoryLister();

// The path a DOS-style name stands for below a directory (absolute names stand alone): "\" is a
// separator; each component is taken in the spelling the sysop gave it (Spelled) where that
// exists, else as written where that exists, else as the directory's first entry equal to it
// without regard to case of a-z, else as written (a file to create). So a name the sysop
// spelled is the file they named, even beside another of a different letter case. Every
// component found is remembered, and every directory listed is kept, for the resolver's life
// (a run). The components not found before are first looked up together, as one path in the
// sysop's spelling or as written, where none of their directories is listed yet and each was
// spelled by the sysop or is written with a small letter: one stat finds a name that is there
// as spelled whatever its depth. Otherwise each (directory,
// component) costs two stats at most and each directory one listing at most; a name the
// sysop spelled costs no listing. Files the door creates under the names it asked for are
// found under those names; a name given another letter case by someone else during the run
// is not seen.
class PathResolver {
 public:
  explicit PathResolver(DirectoryLister& lister = RealDirectoryLister()) : lister_(&lister) {}

  // `looked`, when given, gets the status of the file found (links followed) when this call
  // has just looked it up (a reader opening it at once need not look again), and st_mode 0
  // otherwise: found before, found in a listing, or not there.
  std::filesystem::path Resolve(const std::filesystem::path& workDir, std::string_view dosName,
                                struct stat* looked = nullptr);

  // `name` as the sysop wrote it (on the command line, in a configuration file), before the
  // door upper-cased it: a later Resolve of the same name in any letter case tries each of its
  // components in this spelling first. A later spelling of the same name replaces it.
  void Spelled(const std::filesystem::path& workDir, std::string_view name);

  // Forgets every component and listing.
  void Clear() {
    components_.clear();
    listings_.clear();
    spellings_.clear();
  }

 private:
  // The entries of a directory: per entry a flag byte ('l' may be a link, '-' not), the name
  // and a NUL, in the directory's order.
  const std::string& Listing(const std::filesystem::path& dir);
  // The sysop's spelling of the component `given` names (capitals up to it), when it differs
  // from `part`.
  const std::string* SpellingOf(const std::string& given, const std::string& part) const;
  std::filesystem::path Component(const std::filesystem::path& parent, const std::string& part,
                                  const std::string& given, struct stat* looked);
  struct Part {
    std::string name;   // as written
    std::string given;  // the name up to it in capitals (see spellings_)
  };
  // parts[from...] below `base` looked up as one path, each in its spelling or as written:
  // when that is there, each of them is remembered as found so and true is returned, the
  // whole path in `base`. Only for two or more components, none of whose directories is
  // listed (a listing decides there) and none a DOS name in capitals the sysop did not spell.
  bool FoundWhole(std::filesystem::path& base, const std::vector<Part>& parts, std::size_t from,
                  struct stat* looked);

  DirectoryLister* lister_;
  // parent NUL part, then NUL and the spelling in force when the sysop spelled it
  std::unordered_map<std::string, std::filesystem::path> components_;
  std::unordered_map<std::string, std::string> listings_;  // directory path
  // The sysop's spelling of a component, by the name up to it in capitals ("/" or the working
  // directory, then "/" and each component).
  std::unordered_map<std::string, std::string> spellings_;
};

}  // namespace tamarack::platform
