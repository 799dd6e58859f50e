// The text file display.
#include "kit/input/show_file.h"

#include <array>
#include <string_view>
#include <vector>

#include "kit/base/failure.h"
#include "kit/base/kit_files.h"
#include "kit/base/timekeeping.h"
#include "kit/base/values.h"
#include "kit/display/colour.h"
#include "kit/display/error_report.h"
#include "kit/display/output.h"
#include "kit/input/prompts.h"
#include "platform/files.h"

namespace tamarack {
namespace {

// The sequences that make a file a cursor-control file (looked for in the upper-cased line,
// so ESC "[s", save cursor, counts too; a count between bracket and letter does not).
constexpr std::array<std::string_view, 5> kCursorMarkers{
    "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D", "\x1b[S",
};

constexpr int kPageLines = 21;
constexpr int kModePrintAt = 2;

void NotFound(Door& door) {
  NewLines(door, 1);
  PrintAt(door, "File not found!", 12, 0, 0, 1, 0, 0, 1, 1, 0);
  WaitSeconds(door, 2);
}

void Prepare(Door& door, int displayMode) {
  if (displayMode == 1) {
    ClearScreen(door, 0);
  } else {
    PrintAt(door, "", 15, 0, 0, 0, 1, 1, 0, 0, 0);
  }
}

void ShowCursorControlFile(Door& door, const std::vector<std::string>& lines) {
  CallRecord& r = door.record;
  std::string joined;
  for (const std::string& line : lines) joined += line;
  if (r.localDisplay == -1) door.io.console.Write(joined + kLineEnd);
  if (r.localMode == 0) {
    joined.push_back('\0');
    door.io.line.Transmit(joined);
  }
  // The file placed its own text; the tracked row counts its lines, within the text area.
  const std::size_t count = lines.size();
  r.cursorRow = static_cast<Int>(count > 23 ? 23 : (count < 1 ? 1 : count));
}

void ShowOrdinaryFile(Door& door, const std::vector<std::string>& lines, int displayMode) {
  CallRecord& r = door.record;
  int page = 1;
  for (const std::string& line : lines) {
    if (displayMode == kModePrintAt) {
      // PrintAt serves the caller even while it leaves the local screen out.
      PrintAt(door, line, 15, 0, 0, 0, r.cursorRow, r.cursorCol, 0, 0, 0);
    } else if (r.localDisplay == -1) {
      door.io.screen.SetColour(15, 0);
      door.io.console.Write(line + kLineEnd);
    }
    if (r.localMode == 0 && displayMode != kModePrintAt) {
      door.io.line.Transmit(line + std::string(1, '\0') + kLineEnd);
    }
    r.cursorRow = static_cast<Int>(r.cursorRow < 23 ? r.cursorRow + 1 : 23);
    r.cursorCol = 1;
    door.CheckEvents();
    if (++page == kPageLines + 1) {
      PressEnterOrExit(door);
      if (UpperAscii(r.lastInput) == "E") return;
      page = 1;
      ClearScreen(door, 0);
    }
  }
}

void Show(Door& door, std::string& fileName, int pauseAtEnd, int displayMode,
          LocationScope& scope) {
  fileName = Trim(fileName);
  const std::filesystem::path path = door.PathFor(fileName);
  if (fileName.empty() || !platform::FileExists(path)) {
    NotFound(door);
    return;
  }
  Prepare(door, displayMode);
  door.CheckEvents();
  scope.Pass(9916);
  // Read once: the classification and the display see the same lines.
  const std::vector<std::string> lines = ReadLinesOrFail(path);
  bool cursorControl = false;
  for (const std::string& line : lines) {
    if (HasCursorControl(line)) {
      cursorControl = true;
      break;
    }
  }
  scope.Pass(9918);
  if (cursorControl) {
    ShowCursorControlFile(door, lines);
  } else {
    ShowOrdinaryFile(door, lines, displayMode);
  }
  door.CheckEvents();
  if (pauseAtEnd == 1) PressEnter(door);
}

}  // namespace

bool HasCursorControl(std::string_view line) {
  const std::string upper = UpperAscii(line);
  for (std::string_view marker : kCursorMarkers) {
    if (upper.find(marker) != std::string::npos) return true;
  }
  return false;
}

void ShowFile(Door& door, std::string& fileName, int pauseAtEnd, int displayMode) {
  LocationScope scope(door.kit.location, 9914);
  WithCatchAll(door, true, [&] { Show(door, fileName, pauseAtEnd, displayMode, scope); });
}

}  // namespace tamarack
