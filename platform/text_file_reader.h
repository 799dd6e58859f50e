// A text file read in bounded chunks rather than held whole: a regular file only (opened
// without waiting on a FIFO or a device), within the read bound, its text ending at the first
// Ctrl-Z; and its lines split as SplitTextLines splits them, across the chunks' boundaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace tamarack::platform {

// The chunk a text file is read in unless a reader is told otherwise.
inline constexpr std::size_t kTextChunkBytes = std::size_t{64} << 10;

struct TextReadOptions {
  // The most one read takes, and so the most a chunk holds (at least 1).
  std::size_t chunkBytes = kTextChunkBytes;
  // The bound of one pass over the file: a larger file, or one that grows past it while it is
  // read, fails with EFBIG as ReadOpenFile does.
  std::size_t maxBytes = kMaxReadBytes;
  // A text whose pass read it whole in the pass's first chunk is kept: the next pass gives that
  // chunk again without reading the file (so a change made between the passes is not seen).
  bool keepWholeText = false;
};

// The text of one file, chunk by chunk, in one pass or several (Rewind). Failures are
// std::system_error as in platform/files.h: NotRegularFile (ENOENT) for anything but a regular
// file, EFBIG past the bound, the errno of a failed read.
class TextFileReader {
 public:
  // `looked` as for OpenRegularFile: the path's status as the caller has just found it.
  explicit TextFileReader(const std::filesystem::path& path, const TextReadOptions& options = {},
                          const struct stat* looked = nullptr);
  // The text of a regular file the caller has open (`fd`, whose status `opened` the caller
  // just took): read through that descriptor, which stays the caller's and is never closed
  // here (a file read under a lock the caller holds). `path` names it in failures.
  TextFileReader(int fd, const std::filesystem::path& path, const struct stat& opened,
                 const TextReadOptions& options = {});

  // The next bytes of the text, at most chunkBytes of them; empty once the text has ended (at
  // the end of the file or at a Ctrl-Z, which is not part of the text), and from then on. The
  // view stays valid until the next call.
  std::string_view Next();

  // Starts a new pass from the file's first byte. The file opened is read as it is now: one
  // changed since the last pass gives its new bytes, within the same bound (a file put in its
  // place since, by a rename, is not seen); but see keepWholeText.
  void Rewind();

 private:
  std::filesystem::path path_;
  TextReadOptions options_;
  FileDescriptor owned_;  // the file this reader opened itself
  int fd_ = -1;           // the descriptor read through
  bool sized_ = false;    // the file told a length when it was opened
  std::unique_ptr<char[]> buffer_;
  std::uint64_t offset_ = 0;  // of the next read, from the file's start
  bool ended_ = false;
  // The whole text lies in the buffer, read by a pass's first read; wholeBytes_ its size.
  bool whole_ = false;
  std::size_t wholeBytes_ = 0;
  bool replaying_ = false;  // the next Next gives the kept text again
};

// The lines of a reader's text, without their ends: CR LF, a bare LF and a lone CR each end a
// line (a CR at the end of one chunk and an LF at the start of the next are one line end); a
// last line without an end is a line. A line inside one chunk is handed out where it lies; one
// that straddles chunks is gathered whole, however long.
class TextLineReader {
 public:
  explicit TextLineReader(TextFileReader& text) : text_(text) {}

  // The next line, valid until the next call; false once there is none.
  bool Next(std::string_view& line);

 private:
  TextFileReader& text_;
  std::string_view rest_;  // of the chunk in hand, not yet handed out
  std::string held_;       // a line gathered across chunks
  bool crEnded_ = false;   // the last line ended with a CR: an LF right after belongs to it
  bool ended_ = false;
};

}  // namespace tamarack::platform
