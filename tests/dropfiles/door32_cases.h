// DOOR32.SYS as each board writes it on Linux (its name, line ends and values, as the boards'
// sources show them), with what the door must read from it. Shared by the reader's tests and
// the checker's, so both see the same files.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tamarack/base/call_record.h"

namespace tamarack::testing {

// Door32BoardCases fills one of these for each file. A case lists in `fields` just the pairs it is
// about, so a field it leaves out carries no expectation: the second MBSE case names four, the
// ASCII case three.
struct Door32Case {
  // Free text that describes the case, not a key: the Synchronet, MBSE and Maximus-NG rows come in
  // pairs that differ in the words after the board's name.
  const char* board;
  // Case matters because Linux file names are case-sensitive. The first row is upper-case and the
  // others lower-case, so a lookup has to cope with both.
  const char* diskName;  // as the board names the file
  std::string bytes;
  // Call-record fields and their values as `tamarack-dropfile show` prints them.
  std::vector<std::pair<const char*, const char*>> fields;
  Int commType;
  Long handle;
};

// Lines joined, each followed by `end`; `after` is appended (MBSE's Ctrl-Z).
inline std::string Door32Lines(const std::vector<std::string>& lines, std::string_view end,
                               std::string_view after = {}) {
  std::string out;
  for (const std::string& line : lines) out += line + std::string(end);
  return out + std::string(after);
}

inline std::vector<Door32Case> Door32BoardCases() {
  return {
      {"Synchronet, Standard I/O: comm type 0 for a remote caller, upper-case name, LF",
       "DOOR32.SYS",
       Door32Lines({"0", "-1", "38400", "Synchronet BBS for Linux  Version 3.22a", "14",
                    "Joe Caller", "JOEY", "50", "45", "1", "3"},
                   "\n"),
       {{"connectRate", "38400"},
        {"baudText", "38400"},
        {"boardName", "Synchronet BBS for Linux  Version 3.22a"},
        {"userRecord", "14"},
        {"userName", "JOEY"},
        {"userAlias", "JOEY"},
        {"securityLevel", "50"},
        {"minutesLeft", "45"},
        {"ansiOn", "-1"},
        {"ansiCapable", "-1"},
        {"nodeNumber", "3"},
        {"userIsSysop", "0"},
        {"comPort", "0"},
        {"localMode", "0"}},
       0,
       -1},
      {"Synchronet, socket I/O, lower-case flag, real-name door (line 7 is the real name)",
       "door32.sys",
       Door32Lines({"2", "5", "38400", "Synchronet BBS for Linux  Version 3.22a", "14",
                    "Joe Caller", "Joe Caller", "50", "45", "0", "3"},
                   "\n"),
       {{"connectRate", "38400"},
        {"userName", "Joe Caller"},
        {"userFirstName", "Joe"},
        {"ansiOn", "0"},
        {"ansiCapable", "0"},
        {"localMode", "0"}},
       2,
       5},
      {"ENiGMA: 2 and -1 always, 546 minutes, board name on line 4, CR LF",
       "door32.sys",
       Door32Lines(
           {"2", "-1", "115200", "Harbor Lights", "3", "Joe_Caller", "joey", "30", "546", "1", "2"},
           "\r\n"),
       {{"connectRate", "115200"},
        {"boardName", "Harbor Lights"},
        {"userName", "joey"},
        {"minutesLeft", "546"},
        {"ansiOn", "-1"},
        {"nodeNumber", "2"},
        {"localMode", "0"}},
       2,
       -1},
      {"WWIV: comm type 0 with the caller's socket, time left in seconds, LF",
       "door32.sys",
       Door32Lines(
           {"0", "7", "38400", "WWIV 5.9.0", "1", "Pat Sysop", "PAT", "255", "2730", "1", "1"},
           "\n"),
       {{"connectRate", "38400"},
        {"boardName", "WWIV 5.9.0"},
        {"userName", "PAT"},
        {"userIsSysop", "1"},
        {"securityLevel", "255"},
        {"minutesLeft", "45"},
        {"nodeNumber", "1"},
        {"localMode", "0"}},
       0,
       7},
      {"Mystic: 2 and 0, software name and version on line 4, CR LF (/DOS)",
       "door32.sys",
       Door32Lines(
           {"2", "0", "38400", "Mystic 1.12 A48", "7", "Joe Caller", "Joey", "20", "58", "1", "4"},
           "\r\n"),
       {{"connectRate", "38400"},
        {"boardName", "Mystic 1.12 A48"},
        {"userRecord", "7"},
        {"userName", "Joey"},
        {"minutesLeft", "58"},
        {"nodeNumber", "4"},
        {"localMode", "0"}},
       2,
       0},
      {"MBSE: 0 and 0 for a remote caller at 57600, 0-based record, CR LF and a Ctrl-Z",
       "door32.sys",
       Door32Lines({"0", "0", "57600", "Harbor Lights BBS", "13", "Joe Caller", "joey", "20", "45",
                    "1", "1"},
                   "\r\n", "\x1a"),
       {{"connectRate", "57600"},
        {"userRecord", "13"},
        {"userName", "joey"},
        {"nodeNumber", "1"},
        {"ansiOn", "-1"},
        {"localMode", "0"}},
       0,
       0},
      {"MBSE: speed 0 and comm type 0, still a caller on line",
       "door32.sys",
       Door32Lines(
           {"0", "0", "0", "Harbor Lights BBS", "0", "Sysop", "sysop", "255", "120", "1", "1"},
           "\r\n", "\x1a"),
       {{"connectRate", "0"}, {"baudText", "0"}, {"minutesLeft", "120"}, {"localMode", "0"}},
       0,
       0},
      {"Maximus-NG: one name on lines 6 and 7, the word ANSI on line 10, LF",
       "door32.sys",
       Door32Lines({"2", "9", "38400", "Harbor Lights", "118", "Joe Caller", "Joe Caller", "100",
                    "60", "ANSI", "2"},
                   "\n"),
       {{"connectRate", "38400"},
        {"userRecord", "118"},
        {"userName", "Joe Caller"},
        {"graphicsMode", "ANSI"},
        {"ansiOn", "-1"},
        {"ansiCapable", "-1"},
        {"nodeNumber", "2"},
        {"localMode", "0"}},
       2,
       9},
      {"Maximus-NG: the word ASCII",
       "door32.sys",
       Door32Lines({"2", "9", "38400", "Harbor Lights", "118", "Joe Caller", "Joe Caller", "100",
                    "60", "ASCII", "2"},
                   "\n"),
       {{"graphicsMode", "ASCII"}, {"ansiOn", "0"}, {"ansiCapable", "0"}},
       2,
       9},
  };
}

}  // namespace tamarack::testing
