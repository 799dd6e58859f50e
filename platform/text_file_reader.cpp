// Text files in bounded chunks: one pread a chunk, the text cut at its Ctrl-Z, lines split
// across chunks.
#include "platform/text_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace tamarack::platform {
namespace {

constexpr char kCtrlZ = '\x1a';

[[noreturn]] void ThrowErrno(int e, const std::filesystem::path& path) {
  throw std::system_error(e, std::generic_category(), path.string());
}

// The position of the first CR or LF, or npos.
std::size_t FindLineEnd(std::string_view text) {
  const auto at =
      std::find_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; });
  return at == text.end() ? std::string_view::npos : static_cast<std::size_t>(at - text.begin());
}

}  // namespace

TextFileReader::TextFileReader(const std::filesystem::path& path, const TextReadOptions& options,
                               const struct stat* looked)
    : path_(path), options_(options) {
  options_.chunkBytes = std::max<std::size_t>(options_.chunkBytes, 1);
  struct stat st {};
  owned_ = OpenRegularFile(path, O_RDONLY, &st, looked);
  fd_ = owned_.Get();
  sized_ = st.st_size > 0;
  if (static_cast<std::uintmax_t>(st.st_size) > options_.maxBytes) ThrowErrno(EFBIG, path_);
  // Not filled in advance: a small file touches only the memory its bytes take.
  buffer_ = std::make_unique_for_overwrite<char[]>(options_.chunkBytes);
}

TextFileReader::TextFileReader(int fd, const std::filesystem::path& path, const struct stat& opened,
                               const TextReadOptions& options)
    : path_(path), options_(options), fd_(fd), sized_(opened.st_size > 0) {
  options_.chunkBytes = std::max<std::size_t>(options_.chunkBytes, 1);
  if (static_cast<std::uintmax_t>(opened.st_size) > options_.maxBytes) ThrowErrno(EFBIG, path_);
  buffer_ = std::make_unique_for_overwrite<char[]>(options_.chunkBytes);
}

std::string_view TextFileReader::Next() {
  if (replaying_) {
    replaying_ = false;
    ended_ = true;
    return std::string_view(buffer_.get(), wholeBytes_);
  }
  if (ended_) return {};
  const bool first = offset_ == 0;
  for (;;) {
    const ssize_t n = ::pread(fd_, buffer_.get(), options_.chunkBytes, static_cast<off_t>(offset_));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, path_);
    }
    if (n == 0) {
      ended_ = true;
      if (first) {
        whole_ = true;
        wholeBytes_ = 0;
      }
      return {};
    }
    // A file that grows while it is read stops at the bound as well.
    if (offset_ + static_cast<std::uint64_t>(n) > options_.maxBytes) ThrowErrno(EFBIG, path_);
    offset_ += static_cast<std::uint64_t>(n);
    // A regular file that tells its length gives less than asked only at its end: no read is
    // needed to find it (one of length 0 may be a kernel's, which gives its text in pieces).
    if (sized_ && static_cast<std::size_t>(n) < options_.chunkBytes) ended_ = true;
    std::string_view chunk(buffer_.get(), static_cast<std::size_t>(n));
    const std::size_t end = chunk.find(kCtrlZ);
    if (end != std::string_view::npos) {
      ended_ = true;
      chunk = chunk.substr(0, end);
    }
    // No later read of this pass overwrites it: the text ended with it.
    if (first && ended_) {
      whole_ = true;
      wholeBytes_ = chunk.size();
    }
    return chunk;
  }
}

void TextFileReader::Rewind() {
  offset_ = 0;
  ended_ = false;
  replaying_ = false;
  if (options_.keepWholeText && whole_) {
    replaying_ = wholeBytes_ > 0;
    ended_ = wholeBytes_ == 0;
    return;
  }
  whole_ = false;
}

bool TextLineReader::Next(std::string_view& line) {
  held_.clear();
  bool holding = false;  // characters of this line lie in held_
  for (;;) {
    if (rest_.empty()) {
      if (ended_) break;
      rest_ = text_.Next();
      if (rest_.empty()) {
        ended_ = true;
        break;
      }
    }
    if (crEnded_) {
      crEnded_ = false;
      if (rest_.front() == '\n') {
        rest_.remove_prefix(1);
        continue;
      }
    }
    const std::size_t end = FindLineEnd(rest_);
    if (end == std::string_view::npos) {
      held_.append(rest_);
      holding = true;
      rest_ = {};
      continue;
    }
    const std::string_view piece = rest_.substr(0, end);
    crEnded_ = rest_[end] == '\r';
    rest_.remove_prefix(end + 1);
    if (holding) {
      held_.append(piece);
      line = held_;
    } else {
      line = piece;
    }
    return true;
  }
  // The text ended inside a line: it is the last one.
  if (!holding) return false;
  line = held_;
  return true;
}

}  // namespace tamarack::platform
