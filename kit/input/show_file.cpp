// The text file display.
#include "tamarack/input/show_file.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "kit/input/show_file_chunks.h"
#include "platform/files.h"
#include "platform/screen/cp437.h"
#include "platform/text_file_reader.h"
#include "tamarack/base/door_log.h"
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

using Mode = ShowFileOptions::Mode;

constexpr int kPageLines = 21;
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
  // The file opened already.
  ScreenFile(const fs::path& path, LocationScope& scope, platform::TextFileReader&& reader)
      : path_(path), scope_(scope), reader_(std::move(reader)) {}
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

// How the file's text is read into the PC character set.
enum class Encoding {
  kPc,         // the PC's own bytes (or ASCII throughout): shown exactly as they are
  kUtf8,       // UTF-8 throughout, with characters of two or more bytes: converted
  kUndecided,  // ASCII as far as the first pass read (it stopped early)
};

// Whether a text given in pieces is UTF-8 for the PC screen to be converted from: the whole
// text well-formed UTF-8 with at least one character of two or more bytes. A PC file is
// practically never that: a run of two line or block characters (the "══" of a box, "██")
// is already malformed UTF-8, and so is an accented letter after a blank.
class Utf8Survey {
 public:
  void Feed(std::string_view text) {
    if (decoder_.Malformed() == 0) decoder_.Scan(text);
  }
  // Malformed: not UTF-8, whatever follows.
  bool Refuted() const { return decoder_.Malformed() > 0; }
  // Only the rest of the text can tell: so far it is well-formed and more than ASCII.
  bool NeedsTheRest() const {
    return decoder_.Malformed() == 0 && (decoder_.MultiByte() > 0 || decoder_.Pending());
  }
  // The verdict on what was fed, the whole text when `ended`.
  Encoding Verdict(bool ended) {
    if (!ended) return decoder_.Malformed() > 0 ? Encoding::kPc : Encoding::kUndecided;
    decoder_.End();
    return decoder_.Malformed() == 0 && decoder_.MultiByte() > 0 ? Encoding::kUtf8 : Encoding::kPc;
  }

 private:
  platform::Utf8Decoder decoder_;
};

// What the first pass finds out.
struct Survey {
  bool cursorControl = false;
  int lines = 0;  // exact up to kTextRows
  Encoding encoding = Encoding::kPc;
};

// The first pass: the whole text is looked at for a cursor-control sequence before the first
// byte goes out. It stops early once a sequence is found, enough lines are counted and what
// was read is ASCII only or not UTF-8 (else only the rest can tell whether it is UTF-8).
Survey SurveyText(ScreenFile& file) {
  CursorControlScan scan;
  LineCount count;
  Utf8Survey utf8;
  bool cursorControl = false;
  bool ended = false;
  while (!cursorControl || !count.Enough() || utf8.NeedsTheRest()) {
    const std::string_view chunk = file.NextChunk();
    if (chunk.empty()) {
      ended = true;
      break;
    }
    if (!cursorControl) cursorControl = scan.Feed(chunk);
    count.Feed(chunk);
    utf8.Feed(chunk);
  }
  return {cursorControl, count.Lines(), utf8.Verdict(ended)};
}

// The text as the PC screen shows it: the file's own bytes, or its UTF-8 converted. A text
// the first pass left undecided is decided (by `decide`, a pass over the whole) at its first
// byte above ASCII, since until then it is the same either way.
class PcText {
 public:
  PcText(Encoding encoding, std::function<Encoding()> decide)
      : encoding_(encoding), decide_(std::move(decide)) {}

  // The next piece of the text as PC bytes: true when they are in `out` (converted), false
  // when they are the piece itself. A character cut at the end of a piece is completed by the
  // next; `last` ends the text.
  bool Convert(std::string_view piece, bool last, std::string& out) {
    if (encoding_ == Encoding::kUndecided && platform::AsciiPrefix(piece) < piece.size()) {
      encoding_ = decide_();
    }
    if (encoding_ != Encoding::kUtf8) return false;
    converted_ = true;
    out.clear();
    converter_.Feed(piece, out);
    if (last) converter_.Finish(out);
    return true;
  }
  // Whether any of the text was converted, and how many of its characters the PC lacks.
  bool Converted() const { return converted_; }
  std::size_t Replaced() const { return converter_.Replaced(); }

 private:
  Encoding encoding_;
  std::function<Encoding()> decide_;
  platform::Utf8ToPc converter_;
  bool converted_ = false;
};

// Appends `text` without its CRs and LFs: the runs between them, found a line end at a time.
void AppendWithoutLineEnds(std::string_view text, std::string& out) {
  const char* at = text.data();
  const char* const end = at + text.size();
  const auto next = [end](const char* from, char c) {
    const void* found = std::memchr(from, c, static_cast<std::size_t>(end - from));
    return found ? static_cast<const char*>(found) : end;
  };
  const char* cr = next(at, '\r');
  const char* lf = next(at, '\n');
  for (;;) {
    const char* stop = std::min(cr, lf);
    out.append(at, stop);
    if (stop == end) return;
    at = stop + 1;
    if (stop == cr) {
      cr = next(at, '\r');
    } else {
      lf = next(at, '\n');
    }
  }
}

// The path as the sysop can paste it: from the root, with the names as found or as written.
std::string SysopPath(const fs::path& path) {
  std::error_code ec;
  const fs::path whole = fs::absolute(path, ec);
  return (ec ? path : whole).lexically_normal().string();
}

// One line on the local screen only, on the cursor's row from column 1, the cursor left where
// it is: the end of `text` when it is wider than the screen (a path's end names the file).
void LocalNote(Door& door, std::string_view text) {
  std::string pc;
  platform::Utf8ToPc converter;  // a path's UTF-8 names drawn as the PC can
  converter.Feed(text, pc);
  converter.Finish(pc);
  if (pc.size() > static_cast<std::size_t>(platform::kScreenCols)) {
    pc = "..." + pc.substr(pc.size() - (platform::kScreenCols - 3));
  }
  platform::TextScreen& screen = door.Local().screen;
  const std::uint8_t attr = platform::PackAttribute(14, 0);
  int col = 1;
  for (const char c : pc) {
    screen.Put(screen.CursorRow(), col++, {static_cast<std::uint8_t>(c), attr});
  }
}

// The caller and the local screen are told as ever; the sysop also learns which file it was,
// in the door log and on the local screen.
void NotFound(Door& door, const fs::path& path) {
  NewLines(door, 1);
  PrintAt(door, "File not found!", {.fg = 12, .bell = true, .newline = true, .centre = true});
  const std::string note = "file to show not found: " + SysopPath(path);
  TellSysop(door, note);
  LocalNote(door, note);
  WaitSeconds(door, 2);
}

// The sysop learns that a UTF-8 file was converted, and what the PC lacked.
void NoteConverted(Door& door, const fs::path& path, const PcText& text) {
  std::string note = SysopPath(path) + ": UTF-8 text, shown in the PC character set (CP437)";
  if (text.Replaced() > 0) {
    note += "; " + std::to_string(text.Replaced()) +
            " characters the PC lacks shown as \"?\" or a plain form";
  }
  Log(door, note);
}

void Prepare(Door& door, Mode mode) {
  if (mode == Mode::kClearFirst) {
    ClearScreen(door, 0);
  } else {
    PrintAt(door, "", {.row = 1, .col = 1});
  }
}

// The file's lines joined without their ends, in one piece to each screen: the text before any
// Ctrl-Z with every CR and LF taken out, and a NUL after it for the caller. It goes out chunk
// by chunk as the second pass reads it, each chunk to the caller first, so that the local
// screen is drawn while the line carries it.
void ShowCursorControlFile(Door& door, ScreenFile& file, int lines, PcText& text) {
  CallRecord& r = door.record;
  const LocalOutput local = door.Local();
  const bool remote = r.localMode == 0;
  std::string piece;      // one chunk without its line ends
  std::string converted;  // that piece converted, for UTF-8
  std::string_view chunk = file.NextChunk();
  for (bool last = false; !last;) {
    piece.clear();
    AppendWithoutLineEnds(chunk, piece);
    chunk = file.NextChunk();  // read ahead: the last piece carries the NUL
    last = chunk.empty();
    if (text.Convert(piece, last, converted)) piece.swap(converted);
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

void ShowOrdinaryFile(Door& door, ScreenFile& file, Mode mode, PcText& text) {
  CallRecord& r = door.record;
  int page = 1;
  std::string out;        // one line with its ending for the caller, for each line in turn
  std::string converted;  // one line converted, for UTF-8
  for (std::string_view read; file.NextLine(read);) {
    const std::string_view line = text.Convert(read, true, converted) ? converted : read;
    if (mode == Mode::kThroughPrintAt) {
      // PrintAt serves the caller even while it leaves the local screen out.
      PrintAt(door, line, {.row = r.cursorRow, .col = r.cursorCol});
    } else {
      const LocalOutput local = door.Local();
      local.screen.SetColour(15, 0);
      local.console.Write(line);
      local.console.Write(kLineEnd);
    }
    if (r.localMode == 0 && mode != Mode::kThroughPrintAt) {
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

void Show(Door& door, std::string_view name, const ShowFileOptions& options, std::size_t chunkBytes,
          LocationScope& scope) {
  const std::string fileName = Trim(name);
  struct stat looked {};
  const std::filesystem::path path = door.PathFor(fileName, &looked);
  // Opened on the look that found it; only a failed open asks whether the file is there. One
  // that is there but cannot be read fails as ever, after the screen is prepared.
  std::optional<platform::TextFileReader> reader;
  std::exception_ptr unreadable;
  if (!fileName.empty()) {
    try {
      reader.emplace(path,
                     platform::TextReadOptions{.chunkBytes = chunkBytes, .keepWholeText = true},
                     &looked);
    } catch (const std::system_error&) {
      if (platform::FileExists(path)) unreadable = std::current_exception();
    }
  }
  if (!reader && !unreadable) {
    NotFound(door, path);
    return;
  }
  Prepare(door, options.mode);
  door.CheckEvents();
  if (unreadable) {
    scope.Pass(loc::kShowFileRead);
    try {
      std::rethrow_exception(unreadable);
    } catch (const std::system_error& e) {
      throw ReadFailure(e, path);
    }
  }
  // Never held whole: the first pass reads the file chunk by chunk to classify it, the second
  // shows what it reads (a text the first read took whole is not read again).
  ScreenFile file(path, scope, std::move(*reader));
  const Survey survey = SurveyText(file);
  file.Rewind();
  // Left undecided by the first pass: the whole text is read once more, from its start.
  PcText text(survey.encoding, [&] {
    ScreenFile again(path, scope, chunkBytes);
    Utf8Survey utf8;
    bool ended = false;
    while (!ended && !utf8.Refuted()) {
      const std::string_view chunk = again.NextChunk();
      ended = chunk.empty();
      utf8.Feed(chunk);
    }
    scope.Pass(loc::kShowFileSend);
    return utf8.Verdict(ended);
  });
  if (survey.cursorControl) {
    ShowCursorControlFile(door, file, survey.lines, text);
  } else {
    ShowOrdinaryFile(door, file, options.mode, text);
  }
  if (text.Converted()) NoteConverted(door, path, text);
  door.CheckEvents();
  if (options.pauseAtEnd) PressEnter(door);
}

}  // namespace

bool HasCursorControl(std::string_view text) {
  return CursorControlScan().Feed(text);
}

void ShowFileInChunks(Door& door, std::string_view fileName, const ShowFileOptions& options,
                      std::size_t chunkBytes) {
  KitRoutine(door, Module::kCore, loc::kShowFile,
             [&](LocationScope& scope) { Show(door, fileName, options, chunkBytes, scope); });
}

void ShowFile(Door& door, std::string_view fileName, const ShowFileOptions& options) {
  ShowFileInChunks(door, fileName, options, platform::kTextChunkBytes);
}

void ShowFile(Door& door, std::string& fileName, int pauseAtEnd, int displayMode) {
  fileName = Trim(fileName);
  ShowFile(door, fileName,
           {.pauseAtEnd = pauseAtEnd == 1,
            .mode = displayMode == 1   ? Mode::kClearFirst
                    : displayMode == 2 ? Mode::kThroughPrintAt
                                       : Mode::kHomeFirst});
}

}  // namespace tamarack
