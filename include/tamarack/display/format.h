// Formatted output with the {fmt} library: Print puts a format string and its arguments on both
// screens as PrintAt does, with colour codes allowed in the format string only; Log writes a
// formatted line to the door log. The kit uses {fmt} header-only (FMT_HEADER_ONLY), so a door
// links no library for it; its build gets the definition from the kit's CMake package and
// tamarack.pc.
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "tamarack/base/door.h"
#include "tamarack/base/door_log.h"
#include "tamarack/display/output.h"

namespace tamarack {
namespace format_detail {

// Where each argument landed in the formatted text.
struct Spans {
  fmt::memory_buffer out;
  std::vector<TextSpan> literal;
};

// An argument as fmt formats it, with the span it fills recorded.
template <typename T>
struct Literal {
  T value;
  Spans* spans;
};

// How Print hands an argument to fmt: character arrays and pointers as views (fmt's formatter
// for strings), integers other than characters as themselves (so that "{:{}}" can take them as
// a width; their digits and sign are never colour codes, and a fill in their field is the
// format string's own), everything else as a reference.
template <typename T>
auto Held(const T& value) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_array_v<U> || std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
    return Literal<fmt::string_view>{fmt::string_view(value), nullptr};
  } else if constexpr (std::is_integral_v<U> && !std::is_same_v<U, bool> &&
                       !std::is_same_v<U, char>) {
    return U{value};
  } else {
    return Literal<const U&>{value, nullptr};
  }
}
// Points a held argument at the spans it records into (integers record nothing).
template <typename T>
void Attach(T& held, Spans& spans) {
  if constexpr (requires { held.spans; }) held.spans = &spans;
}

// Formats and shows the text; the arguments in `args` are Literal ones over `spans`.
void PrintFormatted(Door& door, const PrintOptions& options, fmt::string_view format,
                    fmt::format_args args, Spans& spans);

// Holds the arguments for fmt, each recording its span, and prints the result.
template <typename... Args>
void Print(Door& door, const PrintOptions& options, fmt::string_view format, const Args&... args) {
  Spans spans;
  auto held = std::make_tuple(Held(args)...);
  std::apply(
      [&](auto&... literal) {
        (Attach(literal, spans), ...);
        PrintFormatted(door, options, format, fmt::make_format_args(literal...), spans);
      },
      held);
}

}  // namespace format_detail

// Shows the format string with its arguments on both screens, as PrintAt shows a text, at the
// tracked position in bright white: Print(door, "{} has {} minutes", name, minutes). The format
// string is checked when the door is compiled ({fmt}'s syntax: "{}", "{:>5}", "{0}"); its own
// characters may hold colour codes, written as for PrintAt except that "{" and "}" are doubled
// ("{{" and "}}"). What the arguments give is text only: a caller's name with "@" or "^" in it
// is shown as written, counted as written, and never opens, closes or prefixes a colour
// region. A format string known only at run time is passed as fmt::runtime(text).
template <typename... Args>
void Print(Door& door, fmt::format_string<Args...> format, Args&&... args) {
  format_detail::Print(door, PrintOptions{}, fmt::string_view(format), args...);
}

// The same with PrintAt's options: Print(door, {.fg = 14, .row = 5, .centre = true}, "{}", x).
// With `.literal` the format string's characters are text too.
template <typename... Args>
void Print(Door& door, const PrintOptions& options, fmt::format_string<Args...> format,
           Args&&... args) {
  format_detail::Print(door, options, fmt::string_view(format), args...);
}

// Appends a formatted line to the door log, as Log(door, text) does: Log(door, "{} won {}",
// name, points). Lines about something that went wrong take Log(door, text, {.failure = true}).
template <typename Arg, typename... Args>
void Log(Door& door, fmt::format_string<Arg, Args...> format, Arg&& arg, Args&&... args) {
  Log(door, std::string_view(
                fmt::vformat(fmt::string_view(format), fmt::make_format_args(arg, args...))));
}

}  // namespace tamarack

// Formats a Print argument with fmt's own formatter for its type, noting the span it fills.
template <typename T>
struct fmt::formatter<tamarack::format_detail::Literal<T>>
    : fmt::formatter<std::remove_cvref_t<T>> {
  template <typename FormatContext>
  auto format(const tamarack::format_detail::Literal<T>& arg, FormatContext& ctx)
      -> decltype(ctx.out()) {
    fmt::memory_buffer& out = arg.spans->out;
    const std::size_t begin = out.size();
    auto end = fmt::formatter<std::remove_cvref_t<T>>::format(arg.value, ctx);
    arg.spans->literal.push_back(tamarack::TextSpan{begin, out.size()});
    return end;
  }
};
