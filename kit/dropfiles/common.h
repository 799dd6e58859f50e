// What every drop-file reader and writer shares: the existence check, the line table of the
// text formats, the value rules, the reading and writing pattern.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kit/dropfiles/dispatch.h"
#include "tamarack/base/door.h"
#include "tamarack/base/drop_file_type.h"
#include "tamarack/base/failure.h"

namespace tamarack {

// Returns when a file of `path` exists (whatever its letter case on disk); otherwise raises
// MissingDropFile, a run-time failure 53 at `locus` naming the file as looked for.
void CheckDropFile(Door& door, std::string_view path, int locus);

// Whether `name` names a caller: something besides blanks and digits (a number where the name
// belongs is another format's line, a count or a flag, never a caller).
bool NamesACaller(std::string_view name);

// Lines 1..count of a text drop file (entry 0 unused, missing lines empty), each trimmed of
// blanks at both ends when `trim`.
std::vector<std::string> ReadLineTable(Door& door, std::string_view path, int count, bool trim);

// -1 when the entry is exactly "Y", else 0.
Int YesFlag(std::string_view entry);

// Writes lines, each followed by CR LF, to the file `path` names, in one pass.
void WriteDropFileLines(Door& door, std::string_view path, const std::vector<std::string>& lines);

// A line table as ReadLineTable gives it.
using LineTable = std::vector<std::string>;

// Lines 1..count of text bytes as ReadLineTable takes them from a file.
LineTable LineTableOf(std::string_view bytes, int count, bool trim);

// What a parse takes besides the file's bytes: the path it was read from, as the record holds
// it (DORINFOx.DEF's node number is in it), and the time of day the reading began.
struct ReadContext {
  std::string path;
  std::string time;  // "HH:MM:SS"
  std::string date;  // "MM-DD-YYYY"
  int minuteOfDay = 0;
};

ReadContext ReadContextOf(Door& door, std::string_view path);

// How a text drop file is read: the type the record gets, the location code in force while it
// is read, and what is set before the existence check (so that it holds after a failed read).
struct TextReader {
  DropFileType type;
  int locus;
  void (*beforeCheck)(CallRecord&, const ReadContext&) = nullptr;
};

// The readers' preamble: the type, what comes before the check, the existence check, then the
// file's bytes.
std::string OpenTextDropFile(Door& door, std::string_view path, const TextReader& reader,
                             const ReadContext& at);

// A text reader from start to end: `reader.locus` in force, the preamble, then `parse` of the
// bytes into the record (what it returns is returned).
template <typename Parse>
auto ReadTextDropFile(Door& door, std::string_view path, const TextReader& reader, Parse parse) {
  LocationScope scope(door.kit.location, reader.locus);
  const ReadContext at = ReadContextOf(door, path);
  const std::string bytes = OpenTextDropFile(door, path, reader, at);
  return parse(door.record, std::string_view(bytes), at);
}

// How a text drop file is written: the location code in force and the file's bytes.
struct TextWriter {
  int locus;
  std::string (*bytes)(const CallRecord&);
};

// Writes the file `path` names from the record, in one pass.
void WriteTextDropFile(Door& door, std::string_view path, const TextWriter& writer);

// A call-record field a line is read into or written from.
using FieldRef = std::variant<Int CallRecord::*, Long CallRecord::*, Text CallRecord::*>;

// How a line's entry goes into a field: the text as it is, its numeric value (rounded into the
// field), or a yes flag ("Y" exactly) held as -1/0 or as 1/0.
enum class In { kText, kNumber, kYes, kYesOne };
struct LineIn {
  int line;
  In rule;
  FieldRef field;
};

// Applies the rules in order (a line may fill several fields; later rules overwrite earlier).
void ApplyLines(CallRecord& record, const LineTable& table, std::span<const LineIn> rules);

// How a line is written: a text field as it stands, a number in decimal, a flag as "Y" when it
// holds -1 (kYes) or 1 (kYesOne) and "N" otherwise, or a line of its own.
enum class Out { kText, kNumber, kYes, kYesOne, kCustom };
struct LineOut {
  Out rule;
  FieldRef field{};
  std::string (*custom)(const CallRecord&) = nullptr;
};

std::string LineFor(const CallRecord& record, const LineOut& out);
std::vector<std::string> LinesFor(const CallRecord& record, std::span<const LineOut> outs);

// BASIC's LEFT$ and MID$ (1-based start), safe for any length.
std::string_view LeftOf(std::string_view text, std::size_t n);
std::string_view MidOf(std::string_view text, std::size_t start, std::size_t n);

}  // namespace tamarack
