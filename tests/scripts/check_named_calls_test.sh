#!/usr/bin/env bash
# scripts/check-named-calls.sh on a file of calls of both forms: it reports every positional
# call (the lines marked "positional" below, one of them spread over two lines) and nothing
# else: not the named forms, the declarations and definitions, comments, texts or members.
set -euo pipefail
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/named-calls.XXXXXX")
trap 'rm -rf "$work"' EXIT

cat >"$work/calls.cpp" <<'CPP'
void PrintAt(Door& door, std::string_view text, int fg, int bg, int blink, int bell, int row,
             int col, int newline, int centre, int caseMode);
[[noreturn]] void DoorExit(Door& door, std::string_view farewell);
const std::string& GetKey(Door& door, int a, int b, int c, int d, int e, std::string f, int g,
                          int h, int i);
std::string GetKey(Door& door, const LineInputOptions& options = {});
void ShowFile(Door& door, std::string& fileName, int pauseAtEnd, int displayMode) {
  ShowFile(door, fileName, {.pauseAtEnd = pauseAtEnd == 1, .mode = Mode::kHomeFirst});
}
void Door(Door& door) {
  PrintAt(door, "a, b", 14, 0, 0, 0, 1, 1, 0, 0, 0);  // positional
  tamarack::GetKey(door, 1, 0, 10, 0, 1,  // positional
                   "", 0, 0, 0);
  auto bye = [](Door& d) { DoorExit(d, "Y"); };  // positional
  ShowFile(door, name, 0, Mode(f(1, 2)));  // positional
  ClrEol(door, 23, 1, 0);  // positional
  BigText(door, "X", "#", 8, 20, 207);  // positional
  if (ready && ScreenSave(door, image, 0, 1)) {}  // positional
  const auto t = BuildColouredText(text, 7, 0, 0, -1, false);  // positional
  return ErrorLogLine(1, 2, "d", "t");  // positional
  // PrintAt(door, "x", 1, 2, 3, 4, 5, 6, 7, 8, 9);
  /* ShowFile(door, name, 0, 0); */
  const char* s = "ClrEol(door, 23, 1, 0)";
  const char c = '(';
  PrintAt(door, "x", {.fg = 1, .bg = 2, .row = 3, .col = 4, .newline = true, .centre = true});
  DoorExit(door, Ending::kQuiet);
  DoorExit(door, farewell);
  GetKey(door, {.prompt = "a, b, c", .maxLength = 1, .autoReturn = true, .echo = false});
  ShowFile(door, "x.txt", {.mode = ShowFileOptions::Mode::kHomeFirst});
  ClrEol(door, {.row = 23, .col = 1, .bg = 0});
  screen.ClrEol(1, 2, 3, 4);
  line->ScreenSave(door, image, 0, 1);
}
CPP

expected=$(grep -n '// positional' "$work/calls.cpp" | cut -d: -f1 | sed "s|^|$work/calls.cpp:|")
status=0
reported=$("$src/scripts/check-named-calls.sh" "$work/calls.cpp" 2>&1 >/dev/null | cut -d: -f1,2) ||
  status=$?
if [ "$status" = 0 ]; then
  echo "FAIL: the check passed a file of positional calls" >&2
  exit 1
fi
if [ "$reported" != "$expected" ]; then
  echo "FAIL: reported" >&2
  echo "$reported" >&2
  echo "expected" >&2
  echo "$expected" >&2
  exit 1
fi
# And the tree as it is passes.
"$src/scripts/check-named-calls.sh"
