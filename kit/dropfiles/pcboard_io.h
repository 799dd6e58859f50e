// Fixed-record file access for PCBoard's files: one record read by number, a record written in
// place, records written after the last whole one. OS errors become the kit's failures.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tamarack {

// The first `length` bytes of a file (fewer when the file is shorter).
std::string ReadHeadOrFail(const std::filesystem::path& path, std::size_t length);

// Record `number` (from 1) of `length` bytes; failure 63 ("Bad record number") when the file
// does not hold that record whole. Reads only the record.
std::string ReadRecordOrFail(const std::filesystem::path& path, std::size_t length, long number);

// Writes `bytes` at `offset`, creating the file when missing; every other byte of the file is
// kept as it is.
void WriteInPlaceOrFail(const std::filesystem::path& path, std::size_t offset,
                        std::string_view bytes);

// Writes `bytes` (whole records of `length`) starting at the record after the file's last whole
// record, so that a broken last record is overwritten rather than followed.
void WriteAfterLastRecordOrFail(const std::filesystem::path& path, std::size_t length,
                                std::string_view bytes);

}  // namespace tamarack
