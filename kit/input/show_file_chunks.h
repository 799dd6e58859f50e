// ShowFile with the chunk its file is read in as a parameter, for the tests: a chunk of a few
// bytes puts line ends, CR LF pairs, sequences and the Ctrl-Z across chunk boundaries.
#pragma once

#include <cstddef>
#include <string_view>

#include "tamarack/base/door.h"
#include "tamarack/input/show_file.h"

namespace tamarack {

// ShowFile(door, fileName, options), reading the file `chunkBytes` at a time (ShowFile reads
// platform::kTextChunkBytes).
void ShowFileInChunks(Door& door, std::string_view fileName, const ShowFileOptions& options,
                      std::size_t chunkBytes);

}  // namespace tamarack
