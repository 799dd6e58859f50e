// The text file display.
#include "tamarack/input/show_file.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "kit/input/show_file_chunks.h"
#include "platform/files.h"
#include "platform/text_file_reader.h"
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

namespace fs = std::filesystem;

// The final letters that make ESC "[" a cursor-control sequence, in either case (so ESC "[s",
// save cursor, counts too; a count between bracket and letter does not).
constexpr std::string_view kCursorLetters = "ABCDS";

constexpr int kPageLines = 21;
constexpr int kModePrintAt = 2;
// The text area's last row: the tracked row of a cursor-control file stops there.
constexpr int kTextRows = 23;

// Looks for ESC "[" and a cursor letter in a text given in pieces: a sequence may straddle
// them, and a line end inside one breaks it as any other byte does.
class CursorControlScan {
 public:
  // True once a sequence has been seen, in this piece or an earlier one.
  bool Feed(std::string_view text) {
    for (std::size_t at = 0; !found_ && at < text.size();) {
      if (seen_ == 0) {
        at = text.find('\x1b', at);
        if (at == std::string_view::npos) break;
        seen_ = 1;
        ++at;
        continue;
      }
      const char c = text[at++];
      if (seen_ == 2 && IsCursorLetter(c)) {
        found_ = true;
      } else if (c == '\x1b') {
        seen_ = 1;
      } else {
        seen_ = (seen_ == 1 && c == '[') ? 2 : 0;
      }
    }
    return found_;
  }

 private:
  static bool IsCursorLetter(char c) {
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    return kCursorLetters.find(upper) != std::string_view::npos;
  }
  int seen_ = 0;  // of a sequence so far: 0 nothing, 1 ESC, 2 ESC "["
  bool found_ = false;
};

// Counts a text's lines (as platform::TextLineReader splits them) given in pieces, as far as
// the tracked row needs them.
class LineCount {
 public:
  void Feed(std::string_view text) {
    for (const char c : text) {
      if (Enough()) return;
      if (c == '\n' && crEnded_) {
        crEnded_ = false;  // the LF of a CR LF
        continue;
      }
      crEnded_ = c == '\r';
      if (c == '\r' || c == '\n') {
        ++ends_;
        open_ = false;
      } else {
        open_ = true;
      }
    }
  }
  bool Enough() const { return ends_ >= kTextRows; }
  // The lines so far, exact up to kTextRows.
  int Lines() const { return ends_ + (open_ ? 1 : 0); }

 private:
  int ends_ = 0;
  bool open_ = false;     // characters since the last line end: a line without its end yet
  bool crEnded_ = false;  // the last byte was a CR
};

// The file ShowFile shows, read in bounded chunks, in two passes: the first decides how it is
// shown, the second shows it. A failed read is the kit's run-time failure at the reading's
// location, in either pass.
class ScreenFile {
 public:
  ScreenFile(const fs::path& path, LocationScope& scope, std::size_t chunkBytes)
      : path_(path), scope_(scope), reader_(Open(path, scope, chunkBytes)) {}
  ScreenFile(const ScreenFile&) = delete;
  ScreenFile& operator=(const ScreenFile&) = delete;

  // The next piece of the text (before any Ctrl-Z); empty at its end.
  std::string_view NextChunk() {
    return Guarded([&] { return reader_.Next(); });
  }
  // The next line of the text without its end; false after the last.
  bool NextLine(std::string_view& line) {
    return Guarded([&] { return lines_.Next(line); });
  }
  // The second pass, from the first byte of the file as it is now; between its reads the
  // sending's location is in force.
  void Rewind() {
    reader_.Rewind();
    after_ = loc::kShowFileSend;
    scope_.Pass(after_);
  }

 private:
  static platform::TextFileReader Open(const fs::path& path, LocationScope& scope,
                                       std::size_t chunkBytes) {
    scope.Pass(loc::kShowFileRead);
    try {
      return platform::TextFileReader(path, {.chunkBytes = chunkBytes});
    } catch (const std::system_error& e) {
      throw ReadFailure(e, path);
    }
  }
  template <typename F>
  auto Guarded(F&& read) -> decltype(read()) {
    scope_.Pass(loc::kShowFileRead);
    try {
      auto result = read();
      scope_.Pass(after_);
      return result;
    } catch (const std::system_error& e) {
      throw ReadFailure(e, path_);
    }
  }

  const fs::path& path_;
  LocationScope& scope_;
  platform::TextFileReader reader_;
  platform::TextLineReader lines_{reader_};  // used in the second pass only
  int after_ = loc::kShowFileRead;
};

// What the first pass finds out.
struct Survey {
  bool cursorControl = false;
  int lines = 0;  // exact up to kTextRows
};

// The first pass: the whole text is looked at for a cursor-control sequence before the first
// byte goes out. It stops early once a sequence is found and enough lines are counted.
Survey SurveyText(ScreenFile& file) {
  CursorControlScan scan;
  LineCount count;
  bool cursorControl = false;
  while (!cursorControl || !count.Enough()) {
    const std::string_view chunk = file.NextChunk();
    if (chunk.empty()) break;
    if (!cursorControl) cursorControl = scan.Feed(chunk);
    count.Feed(chunk);
  }
  return {cursorControl, count.Lines()};
}

// Appends `text` without its CRs and LFs.
void AppendWithoutLineEnds(std::string_view text, std::string& out) {
  const std::size_t start = out.size();
  out.resize(start + text.size());
  const auto end = std::remove_copy_if(text.begin(), text.end(),
                                       out.begin() + static_cast<std::ptrdiff_t>(start),
                                       [](char c) { return c == '\r' || c == '\n'; });
  out.resize(static_cast<std::size_t>(end - out.begin()));
}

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

// The file's lines joined without their ends, in one piece to each screen: the text before any
// Ctrl-Z with every CR and LF taken out, and a NUL after it for the caller. It goes out chunk
// by chunk as the second pass reads it, each chunk to the caller first, so that the local
// screen is drawn while the line carries it.
void ShowCursorControlFile(Door& door, ScreenFile& file, int lines) {
  CallRecord& r = door.record;
  const LocalOutput local = door.Local();
  const bool remote = r.localMode == 0;
  std::string piece;  // one chunk without its line ends
  std::string_view chunk = file.NextChunk();
  for (bool last = false; !last;) {
    piece.clear();
    AppendWithoutLineEnds(chunk, piece);
    chunk = file.NextChunk();  // read ahead: the last piece carries the NUL
    last = chunk.empty();
    if (remote) {
      if (last) piece.push_back('\0');
      if (!piece.empty()) door.io.line.Transmit(piece);
      if (last) piece.pop_back();
    }
    local.console.Write(piece);
  }
  local.console.Write(kLineEnd);
  // The file placed its own text; the tracked row counts its lines, within the text area.
  r.cursorRow = static_cast<Int>(std::clamp(lines, 1, kTextRows));
}

void ShowOrdinaryFile(Door& door, ScreenFile& file, int displayMode) {
  CallRecord& r = door.record;
  int page = 1;
  std::string out;  // one line with its ending for the caller, for each line in turn
  for (std::string_view line; file.NextLine(line);) {
    if (displayMode == kModePrintAt) {
      // PrintAt serves the caller even while it leaves the local screen out.
      PrintAt(door, line, 15, 0, 0, 0, r.cursorRow, r.cursorCol, 0, 0, 0);
    } else {
      const LocalOutput local = door.Local();
      local.screen.SetColour(15, 0);
      local.console.Write(line);
      local.console.Write(kLineEnd);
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
          std::size_t chunkBytes, LocationScope& scope) {
  fileName = Trim(fileName);
  const std::filesystem::path path = door.PathFor(fileName);
  if (fileName.empty() || !platform::FileExists(path)) {
    NotFound(door);
    return;
  }
  Prepare(door, displayMode);
  door.CheckEvents();
  // Never held whole: the first pass reads the file chunk by chunk to classify it, the second
  // shows what it reads.
  ScreenFile file(path, scope, chunkBytes);
  const Survey survey = SurveyText(file);
  file.Rewind();
  if (survey.cursorControl) {
    ShowCursorControlFile(door, file, survey.lines);
  } else {
    ShowOrdinaryFile(door, file, displayMode);
  }
  door.CheckEvents();
  if (pauseAtEnd == 1) PressEnter(door);
}

}  // namespace

bool HasCursorControl(std::string_view text) {
  return CursorControlScan().Feed(text);
}

void ShowFileInChunks(Door& door, std::string& fileName, int pauseAtEnd, int displayMode,
                      std::size_t chunkBytes) {
  KitRoutine(door, Module::kCore, loc::kShowFile, [&](LocationScope& scope) {
    Show(door, fileName, pauseAtEnd, displayMode, chunkBytes, scope);
  });
}

void ShowFile(Door& door, std::string& fileName, int pauseAtEnd, int displayMode) {
  ShowFileInChunks(door, fileName, pauseAtEnd, displayMode, platform::kTextChunkBytes);
}

void ShowFile(Door& door, std::string_view fileName, const ShowFileOptions& options) {
  std::string name(fileName);
  ShowFile(door, name, options.pauseAtEnd ? 1 : 0, static_cast<int>(options.mode));
}

}  // namespace tamarack
