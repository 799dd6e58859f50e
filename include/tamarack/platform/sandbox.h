// The door's sandbox: what a door declares it needs beyond the kit's own files, and what the
// kit asks the platform to leave open once start-up is over.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tamarack::platform {

// A door's own sandbox settings (RealDoorOptions::sandbox). The sandbox is on unless the door
// turns it off here; the sysop cannot turn it off.
struct SandboxSettings {
  // False: the door runs unconfined after start-up (never the default).
  bool enabled = true;
  // Files or directories (with everything beneath them) the door reads after start-up, beyond
  // its own directory, its configuration and its drop file.
  std::vector<std::filesystem::path> readable = {};
  // Files the door writes (their directories: see ConfinementPaths), or directories in which
  // it creates, replaces and removes files, beyond its own directory, the drop file's and its
  // logs. A file of the door's directory that may be a link elsewhere belongs here.
  std::vector<std::filesystem::path> writable = {};
  // Programs the door starts (System::RunProgram), by absolute path; no other program can be
  // started once the door is confined, except the sysop's shell.
  std::vector<std::filesystem::path> programs = {};
};

// What the kit knows a door needs once start-up is over: a directory stands for everything
// beneath it. Readable: read and listed. Writable: a directory in which regular files are
// created, written, replaced and removed (what a write through a temporary name needs); a file
// stands for the directory it is in (where a link to it leads), one not there yet for the
// directory it is named in.
struct ConfinementPaths {
  std::vector<std::filesystem::path> readable;
  std::vector<std::filesystem::path> writable;
};

// One line about the running kernel's sandbox for --help: "Landlock ABI 6 and seccomp", or
// what it lacks.
std::string SandboxSupportText();

}  // namespace tamarack::platform
