// DOS-style names found on disk whatever their letter case, each directory read at most once
// per run: the resolver remembers what it found, so a door's many uses of one name cost no
// further system calls. It reaches the file system through a small seam (DirectoryLister).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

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
  // Calls `each` for the entries of `dir` in the directory's own order, "." and ".." left out.
  // A directory that cannot be read has no entries.
  virtual void List(const std::filesystem::path& dir, const EachEntry& each) = 0;
};

// The real file system: one stat for Exists; open, getdents64 until the end, close for List.
DirectoryLister& RealDirectoryLister();

// The path a DOS-style name stands for below a directory (absolute names stand alone): "\" is a
// separator; each component is taken in the spelling the sysop gave it (Spelled) where that
// exists, else as written where that exists, else as the directory's first entry equal to it
// without regard to case of a-z, else as written (a file to create). So a name the sysop
// spelled is the file they named, even beside another of a different letter case. Every
// component found is remembered, and every directory listed is kept, so each (directory,
// component) costs two stats at most and each directory one listing at most for the
// resolver's life (a run); a name the sysop spelled costs no listing. Files the door creates
// under the names it asked for are found under those names; a name given another letter case
// by someone else during the run is not seen.
class PathResolver {
 public:
  explicit PathResolver(DirectoryLister& lister = RealDirectoryLister()) : lister_(&lister) {}

  std::filesystem::path Resolve(const std::filesystem::path& workDir, std::string_view dosName);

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
  std::filesystem::path Component(const std::filesystem::path& parent, const std::string& part,
                                  const std::string& given);

  DirectoryLister* lister_;
  // parent NUL part, then NUL and the spelling in force when the sysop spelled it
  std::unordered_map<std::string, std::filesystem::path> components_;
  std::unordered_map<std::string, std::string> listings_;  // directory path
  // The sysop's spelling of a component, by the name up to it in capitals ("/" or the working
  // directory, then "/" and each component).
  std::unordered_map<std::string, std::string> spellings_;
};

}  // namespace tamarack::platform
