// The drop-file formats: one row each (formats.cpp) saying how the dispatch recognises the file
// by its path, which reader and writer it has and what the hang-up exit returns. Adding a
// format is a row there plus its reader and writer files.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tamarack/base/door.h"
#include "tamarack/base/drop_file_type.h"
#include "tamarack/base/failure.h"

namespace tamarack {

// How a drop file's path is recognised, on the upper-cased path: it ends with `text`, or
// `text` appears within its last 12 characters (DORINFOx.DEF, whose x varies).
struct NameTest {
  enum class Where { kEnd, kInLast12 };
  std::string_view text;
  Where where = Where::kEnd;
};

bool NameMatches(const NameTest& test, std::string_view upperPath);

using ConfigLines = std::vector<std::string>;

// A reader as the dispatch runs it: the door, start-up's location scope (PCBoard's readers pass
// their step codes through it) and the configuration file's lines (GTUSER.BBS takes its port
// and node from them).
using FormatReader = void (*)(Door&, LocationScope&, const ConfigLines&);
// A writer as WriteDropFile runs it.
using FormatWriter = void (*)(Door&);

// The exit code of the hang-up exit for formats without one of their own.
inline constexpr int kHangUpExitCode = 62;

// Where a format holds the caller's name, for the start-up failure of a file that gives none.
struct CallerNamePlace {
  std::string_view where;  // as the message names it: "line 10", "lines 6 and 7"
  bool several;            // `where` names more than one line or byte: "are empty"
  int firstLine;           // the first text line the name needs; 0: a fixed-layout record
  int locus;               // the reader's location code, which the failure is reported at
};

struct DropFileFormat {
  DropFileType type;
  std::string_view name;  // as the kit's messages and the docs name it
  NameTest test;
  int testLocation;  // location code in force while its name is tested
  FormatReader read;
  FormatWriter write;  // nullptr: never written back
  int hangUpExitCode;  // what the door returns to the BBS after the hang-up exit
  CallerNamePlace callerName;
};

// Every format, in the order the dispatch tests their names.
std::span<const DropFileFormat> DropFileFormats();

// The row of a type code; nullptr for 0 and codes no format has.
const DropFileFormat* FormatOf(Int type);
// The hang-up exit's code for a type (kHangUpExitCode when the type is unknown).
int HangUpExitCode(Int type);

}  // namespace tamarack
