// The text file display.
#include "tamarack/input/show_file.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "tamarack/base/failure.h"
#include "tamarack/base/kit_files.h"
#include "tamarack/base/locations.h"
#include "tamarack/base/timekeeping.h"
#include "tamarack/base/values.h"
#include "tamarack/display/colour.h"
#include "tamarack/display/error_report.h"
#include "tamarack/display/output.h"
#include "tamarack/input/prompts.h"

namespace tamarack {
namespace {

// The final letters that make ESC "[" a cursor-control sequence, in either case (so ESC "[s",
// save cursor, counts too; a count between bracket and letter does not).
constexpr std::string_view kCursorLetters = "ABCDS";

constexpr int kPageLines = 21;
constexpr int kModePrintAt = 2;

// The text lines of a file's bytes, walked in place, split as platform::SplitTextLines splits
// them: CR LF, a bare LF and a lone CR each end a line; a last line without an end is a line;
// a Ctrl-Z (1Ah) ends the text.
class TextLines {
 public:
  explicit TextLines(std::string_view bytes) : rest_(bytes.substr(0, bytes.find('\x1a'))) {}
  bool Next(std::string_view& line) {
    if (rest_.empty()) return false;
    const std::size_t end = rest_.find_first_of("\r\n");
    if (end == std::string_view::npos) {
      line = rest_;
      rest_ = {};
      return true;
    }
    line = rest_.substr(0, end);
    const bool crLf = rest_[end] == '\r' && end + 1 < rest_.size() && rest_[end + 1] == '\n';
    rest_.remove_prefix(end + (crLf ? 2 : 1));
    return true;
  }

 private:
  std::string_view rest_;
};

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

// The file's lines joined without their ends, in one piece to each screen. `bytes` (the whole
// file) is joined in place: the lines are the text before any Ctrl-Z with every CR and LF taken
// out.
void ShowCursorControlFile(Door& door, std::string& bytes) {
  CallRecord& r = door.record;
  std::size_t count = 0;
  TextLines lines(bytes);
  for (std::string_view line; lines.Next(line);) ++count;
  bytes.resize(std::min(bytes.find('\x1a'), bytes.size()));
  std::erase_if(bytes, [](char c) { return c == '\r' || c == '\n'; });
  const LocalOutput local = door.Local();
  local.console.Write(bytes);
  local.console.Write(kLineEnd);
  if (r.localMode == 0) {
    bytes.push_back('\0');
    door.io.line.Transmit(bytes);
  }
  // The file placed its own text; the tracked row counts its lines, within the text area.
  r.cursorRow = static_cast<Int>(count > 23 ? 23 : (count < 1 ? 1 : count));
}

void ShowOrdinaryFile(Door& door, std::string_view bytes, int displayMode) {
  CallRecord& r = door.record;
  int page = 1;
  std::string out;  // one line with its ending, for each line in turn
  TextLines lines(bytes);
  for (std::string_view line; lines.Next(line);) {
    if (displayMode == kModePrintAt) {
      // PrintAt serves the caller even while it leaves the local screen out.
      PrintAt(door, line, 15, 0, 0, 0, r.cursorRow, r.cursorCol, 0, 0, 0);
    } else {
      const LocalOutput local = door.Local();
      local.screen.SetColour(15, 0);
      out.assign(line).append(kLineEnd);
      local.console.Write(out);
    }
    if (r.localMode == 0 && displayMode != kModePrintAt) {
      out.assign(line).push_back('\0');
      out.append(kLineEnd);
      door.io.line.Transmit(out);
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
  scope.Pass(loc::kShowFileRead);
  // Read once into one buffer: the classification and the display see the same lines, walked
  // where they lie.
  std::string bytes = ReadFileOrFail(path);
  const bool cursorControl =
      HasCursorControl(std::string_view(bytes).substr(0, bytes.find('\x1a')));
  scope.Pass(loc::kShowFileSend);
  if (cursorControl) {
    ShowCursorControlFile(door, bytes);
  } else {
    ShowOrdinaryFile(door, bytes, displayMode);
  }
  door.CheckEvents();
  if (pauseAtEnd == 1) PressEnter(door);
}

}  // namespace

bool HasCursorControl(std::string_view text) {
  // No line end falls inside a sequence, so a whole text holds one exactly when a line does.
  for (std::size_t at = text.find('\x1b'); at != std::string_view::npos && at + 2 < text.size();
       at = text.find('\x1b', at + 1)) {
    if (text[at + 1] != '[') continue;
    const char c = text[at + 2];
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    if (kCursorLetters.find(upper) != std::string_view::npos) return true;
  }
  return false;
}

void ShowFile(Door& door, std::string& fileName, int pauseAtEnd, int displayMode) {
  KitRoutine(door, Module::kCore, loc::kShowFile,
             [&](LocationScope& scope) { Show(door, fileName, pauseAtEnd, displayMode, scope); });
}

void ShowFile(Door& door, std::string_view fileName, const ShowFileOptions& options) {
  std::string name(fileName);
  ShowFile(door, name, options.pauseAtEnd ? 1 : 0, static_cast<int>(options.mode));
}

}  // namespace tamarack
