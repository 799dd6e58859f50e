// Formatted output: the format string worked by {fmt}, the arguments' spans kept as text only.
#include "tamarack/display/format.h"

#include "kit/display/print_text.h"
#include "tamarack/base/locations.h"
#include "tamarack/display/error_report.h"

namespace tamarack::format_detail {

void PrintFormatted(Door& door, const PrintOptions& options, fmt::string_view format,
                    fmt::format_args args, Spans& spans) {
  KitRoutine(door, Module::kDisplay, loc::kPrintAtText,
             [&](LocationScope&) { fmt::vformat_to(fmt::appender(spans.out), format, args); });
  const std::string_view text(spans.out.data(), spans.out.size());
  // The spans come in the order fmt formatted the arguments, which is the order of their
  // fields. Should they ever not describe the text (ordered, inside it), the whole text is
  // taken as literal: an argument never becomes colour codes.
  bool sound = true;
  std::size_t at = 0;
  for (const TextSpan& s : spans.literal) {
    sound = sound && s.begin >= at && s.end >= s.begin && s.end <= text.size();
    at = s.end;
  }
  if (!sound) spans.literal.assign(1, TextSpan{0, text.size()});
  PrintText(door, text, spans.literal, options);
}

}  // namespace tamarack::format_detail
