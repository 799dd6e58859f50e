// Helpers of the text drop-file tests: fixture files, CR LF texts, whole-record dumps and a
// reader run that catches the failure it raises.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/files.h"
#include "tamarack/base/call_record_fields.h"
#include "tamarack/base/failure.h"
#include "tests/support/fake_door.h"

namespace tamarack::testing {

inline std::string TextFixture(std::string_view name) {
  return platform::ReadFileBytes(SourceDir() / "tests/dropfiles/fixtures/text" / name);
}

inline std::string CrLf(const std::vector<std::string>& lines) {
  return platform::JoinCrLf(lines);
}

// The lines of a CR LF file; a text without a final CR LF fails the test.
inline std::vector<std::string> CrLfLines(std::string_view bytes) {
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const auto end = bytes.find("\r\n");
    if (end == std::string_view::npos) {
      ADD_FAILURE() << "text does not end in CR LF: " << bytes;
      break;
    }
    lines.emplace_back(bytes.substr(0, end));
    bytes.remove_prefix(end + 2);
  }
  return lines;
}

// Every field of the record, one "name=value" a line.
inline std::string Dump(const CallRecord& r) {
  std::string out;
  for (const CallRecordField& f : kCallRecordFields) {
    out += std::string(f.name) + "=";
    std::visit(
        [&](auto member) {
          if constexpr (std::is_same_v<std::remove_cvref_t<decltype(r.*member)>, Text>) {
            out += r.*member;
          } else {
            out += std::to_string(r.*member);
          }
        },
        f.member);
    out += "\n";
  }
  return out;
}

// The failure a call raised (nullopt when it returned).
struct Failure {
  int errNum;
  int location;
};
inline std::optional<Failure> FailureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const RunTimeFailure& f) {
    return Failure{f.errNum, f.location};
  }
  return std::nullopt;
}

// `lines` with some replaced (line numbers from 1; the list grows with empty lines as needed).
inline std::vector<std::string> With(std::vector<std::string> lines,
                                     const std::map<int, std::string>& changes) {
  for (const auto& [line, text] : changes) {
    const auto at = static_cast<std::size_t>(line - 1);
    if (lines.size() <= at) lines.resize(at + 1);
    lines[at] = text;
  }
  return lines;
}

// The first `n` of `lines`.
inline std::vector<std::string> FirstLines(std::vector<std::string> lines, std::size_t n) {
  if (lines.size() > n) lines.resize(n);
  return lines;
}

// One field of the record as text, by its name.
inline std::string FieldText(const CallRecord& r, std::string_view name) {
  for (const CallRecordField& f : kCallRecordFields) {
    if (f.name != name) continue;
    return std::visit(
        [&](auto member) -> std::string {
          if constexpr (std::is_same_v<std::remove_cvref_t<decltype(r.*member)>, Text>) {
            return r.*member;
          } else {
            return std::to_string(r.*member);
          }
        },
        f.member);
  }
  ADD_FAILURE() << "no field " << name;
  return {};
}

using Reader = void (*)(Door&);
using Writer = void (*)(Door&);

// Writes `bytes` to the door's directory as `diskName` (default: `dosName`), points
// dropFilePath at `dosName` and runs `read`.
inline void ReadText(FakeDoor& f, Reader read, std::string_view dosName, std::string_view bytes,
                     std::string_view diskName = {}) {
  f.dir.Write(diskName.empty() ? dosName : diskName, bytes);
  f.door.record.dropFilePath = std::string(dosName);
  read(f.door);
}

// The lines a writer left in `diskName`.
inline std::vector<std::string> WrittenLines(FakeDoor& f, std::string_view diskName) {
  return CrLfLines(f.dir.Read(diskName));
}

// A file made of `base` with some lines replaced, and the fields expected after reading it.
struct FieldCase {
  std::map<int, std::string> changes;
  std::map<std::string, std::string> expect;
};

inline std::string Describe(const std::map<int, std::string>& changes) {
  std::string out;
  for (const auto& [line, text] : changes)
    out += " line " + std::to_string(line) + "=\"" + text + "\"";
  return out;
}

inline void ExpectFields(const std::vector<std::string>& base, Reader read,
                         std::string_view dosName, const std::vector<FieldCase>& cases) {
  for (const FieldCase& c : cases) {
    FakeDoor f;
    ReadText(f, read, dosName, CrLf(With(base, c.changes)));
    for (const auto& [field, value] : c.expect) {
      EXPECT_EQ(FieldText(f.door.record, field), value) << field << " after" << Describe(c.changes);
    }
  }
}

}  // namespace tamarack::testing
