// The drop-file existence check, line tables, value rules and the writing pattern.
#include "kit/dropfiles/common.h"

#include <type_traits>

#include "platform/files.h"
#include "tamarack/base/failure.h"
#include "tamarack/base/kit_files.h"
#include "tamarack/base/timekeeping.h"
#include "tamarack/base/values.h"

namespace tamarack {

// The separate exception type lets a caller tell an absent drop file from other run-time failures.
void CheckDropFile(Door& door, std::string_view path, int locus) {
  const std::filesystem::path found = door.PathFor(path);
  if (platform::FileExists(found)) return;
  throw MissingDropFile(err::kFileNotFound, "drop file not found: " + found.string(), locus);
}

// "Agent 7" passes because of its letters; "12 34" and an empty name do not.
bool NamesACaller(std::string_view name) {
  return name.find_first_not_of(" 0123456789") != std::string_view::npos;
}

std::vector<std::string> ReadLineTable(Door& door, std::string_view path, int count, bool trim) {
  return LineTableOf(ReadFileOrFail(door.PathFor(path)), count, trim);
}

// For a two-line file and a count of 4 the result has five entries: the unused one, the two lines
// and two empty ones.
LineTable LineTableOf(std::string_view bytes, int count, bool trim) {
  std::vector<std::string> lines = platform::SplitTextLines(bytes);
  // A negative count is taken as 0, because converting it straight to size_t would ask for a huge
  // table.
  const std::size_t wanted = count > 0 ? static_cast<std::size_t>(count) : 0;
  // Surplus lines go before trimming, so no work is spent on them; the second resize below only
  // ever adds empty lines.
  if (lines.size() > wanted) lines.resize(wanted);
  if (trim) {
    for (std::string& line : lines) line = Trim(line);
  }
  lines.resize(wanted);
  lines.insert(lines.begin(), std::string());  // entry 0 is never used
  return lines;
}

// Case and length count: "y" and "YES" both give 0. Blanks around the letter do too, unless the
// table was trimmed.
Int YesFlag(std::string_view entry) {
  return entry == "Y" ? Int{-1} : Int{0};
}

void WriteDropFileLines(Door& door, std::string_view path, const std::vector<std::string>& lines) {
  WriteFileOrFail(door.PathFor(path), platform::JoinCrLf(lines));
}

ReadContext ReadContextOf(Door& door, std::string_view path) {
  return ReadContext{std::string(path), TimeText(door), DateText(door), MinuteOfDay(door)};
}

std::string OpenTextDropFile(Door& door, std::string_view path, const TextReader& reader,
                             const ReadContext& at) {
  CallRecord& r = door.record;
  // Set ahead of the check, so the record names the format even when the file turns out to be
  // missing.
  r.dropFileType = ToInt(reader.type);
  if (reader.beforeCheck != nullptr) reader.beforeCheck(r, at);
  CheckDropFile(door, path, reader.locus);
  return ReadFileOrFail(door.PathFor(path));
}

void WriteTextDropFile(Door& door, std::string_view path, const TextWriter& writer) {
  LocationScope scope(door.kit.location, writer.locus);
  // The bytes are built before WriteFileOrFail is entered, so a failure while building them
  // happens before any writing starts.
  WriteFileOrFail(door.PathFor(path), writer.bytes(door.record));
}

void ApplyLines(CallRecord& record, const LineTable& table, std::span<const LineIn> rules) {
  for (const LineIn& rule : rules) {
    // A rule's line must lie within the table: at() throws std::out_of_range for one beyond it.
    const std::string& entry = table.at(static_cast<std::size_t>(rule.line));
    std::visit(
        [&](auto member) {
          auto& field = record.*member;
          using F = std::remove_reference_t<decltype(field)>;
          // The field's type is tested before the rule, so a text field takes the entry unchanged
          // whatever the rule says.
          if constexpr (std::is_same_v<F, Text>) {
            field = entry;
          } else if constexpr (std::is_same_v<F, Long>) {
            // Long fields support only kNumber; any other rule stores 0.
            field = rule.rule == In::kNumber ? LongValue(entry) : Long{0};
          } else {
            switch (rule.rule) {
              case In::kNumber:
                field = IntValue(entry);
                break;
              case In::kYes:
                field = YesFlag(entry);
                break;
              case In::kYesOne:
                field = entry == "Y" ? Int{1} : Int{0};
                break;
              // A text rule on an Int field leaves the field as it was.
              case In::kText:
                break;
            }
          }
        },
        rule.field);
  }
}

std::string LineFor(const CallRecord& record, const LineOut& out) {
  // This must come before the visit: a custom line usually has no field, and its default member
  // pointer is null.
  if (out.rule == Out::kCustom) return out.custom(record);
  return std::visit(
      [&](auto member) -> std::string {
        const auto& field = record.*member;
        using F = std::remove_cvref_t<decltype(field)>;
        if constexpr (std::is_same_v<F, Text>) {
          return field;
        } else {
          switch (out.rule) {
            case Out::kYes:
              // The flag must match its own convention: a field holding 1 is written "N" under
              // kYes and "Y" under kYesOne.
              return field == -1 ? "Y" : "N";
            case Out::kYesOne:
              return field == 1 ? "Y" : "N";
            default:
              return Decimal(field);
          }
        }
      },
      out.field);
}

std::vector<std::string> LinesFor(const CallRecord& record, std::span<const LineOut> outs) {
  std::vector<std::string> lines;
  lines.reserve(outs.size());
  for (const LineOut& out : outs) lines.push_back(LineFor(record, out));
  return lines;
}

// substr shortens an n that is too large. The result is a view into text, so it must not outlive
// it.
std::string_view LeftOf(std::string_view text, std::size_t n) {
  return text.substr(0, n);
}

std::string_view MidOf(std::string_view text, std::size_t start, std::size_t n) {
  // substr throws for a start beyond the end, and a start of 0 would wrap round in start - 1.
  // MidOf("12/31/95", 4, 2) gives "31".
  if (start < 1 || start > text.size()) return {};
  return text.substr(start - 1, n);
}

}  // namespace tamarack
