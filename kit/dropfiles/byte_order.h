// Little-endian integers inside byte strings, for the fixed binary records of the BBS files.
// Every on-disk integer goes through these; records are never cast to structs.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tamarack::bytes {

// The caller keeps `at` + the field's width within the string (records are checked for their
// full length before any field is taken).
inline std::uint8_t GetU8(std::string_view b, std::size_t at) {
  assert(at < b.size());
  return static_cast<std::uint8_t>(b[at]);
}

inline std::int16_t GetI16(std::string_view b, std::size_t at) {
  assert(at + 2 <= b.size());
  const auto u = static_cast<std::uint16_t>(GetU8(b, at) | (GetU8(b, at + 1) << 8));
  return static_cast<std::int16_t>(u);
}

inline std::int32_t GetI32(std::string_view b, std::size_t at) {
  assert(at + 4 <= b.size());
  std::uint32_t u = 0;
  for (std::size_t i = 4; i-- > 0;) u = (u << 8) | GetU8(b, at + i);
  return static_cast<std::int32_t>(u);
}

inline void PutU8(std::string& b, std::size_t at, std::uint8_t v) {
  assert(at < b.size());
  b[at] = static_cast<char>(v);
}

// Stores the low 16 bits of `v`.
inline void PutI16(std::string& b, std::size_t at, std::int32_t v) {
  assert(at + 2 <= b.size());
  const auto u = static_cast<std::uint32_t>(v);
  PutU8(b, at, static_cast<std::uint8_t>(u & 0xFF));
  PutU8(b, at + 1, static_cast<std::uint8_t>((u >> 8) & 0xFF));
}

inline void PutI32(std::string& b, std::size_t at, std::int32_t v) {
  assert(at + 4 <= b.size());
  const auto u = static_cast<std::uint32_t>(v);
  for (std::size_t i = 0; i < 4; ++i)
    PutU8(b, at + i, static_cast<std::uint8_t>((u >> (8 * i)) & 0xFF));
}

// The low 16 bits of a value, sign-extended (what a 16-bit field holds of it).
inline std::int16_t Low16(std::int64_t v) {
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(static_cast<std::uint64_t>(v) & 0xFFFF));
}

}  // namespace tamarack::bytes
