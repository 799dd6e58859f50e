// The real platform's door main.
#include "tamarack/core/run_real_door.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "kit/core/confinement.h"
#include "platform/privileges.h"
#include "platform/signals.h"
#include "tamarack/base/command_line.h"
#include "tamarack/base/run_door.h"
#include "tamarack/base/version.h"
#include "tamarack/display/error_report.h"
#include "tamarack/platform/real_platform.h"

namespace tamarack {
namespace {

// The settings a sysop can give a kit door, one line each.
struct Setting {
  std::string_view name;
  std::string_view meaning;
};
constexpr Setting kSettings[] = {
    {"TAMARACK_LINE", "the caller's line: stdio (default), com, a device path, fd:N, fd:R,W,"},
    {"", "telnet:N, tcp:HOST:PORT, telnet-tcp:HOST:PORT, unix:PATH"},
    {"TAMARACK_HANDLE", "a DOOR32.SYS handle speaks raw (default) or telnet"},
    {"TAMARACK_ALLOW_REMOTE", "1 lets tcp: connect to a host that is not this machine"},
    {"TAMARACK_CHARSET", "cp437 (default: the PC bytes), utf-8, or auto (asks the terminal)"},
    {"TAMARACK_CONSOLE", "the sysop's screen: unset (the door's terminal), none, or a terminal"},
    {"TAMARACK_SNAPSHOT", "FILE: the local screen written to FILE (and FILE.html) at the end"},
    {"TAMARACK_USER", "started as root, the user to run as (a name, a number, . for the"},
    {"", "owner of the door's directory, root on purpose); unset: no call"},
    {"TAMARACK_SANDBOX_READ", "PATH[:PATH...]: more that the sandbox lets the door read"},
    {"TAMARACK_SANDBOX_WRITE", "PATH[:PATH...]: more that it lets the door write"},
    {"PCBDRIVE, PCBDIR", "expand %PCBDRIVE% and %PCBDIR% in the drop file's path"},
    {"PCBDAT", "where PCBOARD.DAT is, for PCBoard drop files"},
    {"IRQ", "the IRQ taken by the option /%IRQ% (no effect on Linux)"},
};

}  // namespace

void PrintDoorUsage(std::ostream& out, const RealDoorOptions& options) {
  if (!options.summary.empty()) out << options.summary << "\n\n";
  out << "usage: " << options.program << " CONFIG [DROPFILE] [/IRQ] [--line=LINE]\n"
      << "       " << options.program << " LOCAL\n"
      << "       " << options.program << " --help | --version\n\n"
      << "CONFIG    the door configuration file (line 1: the drop file's path)\n"
      << "DROPFILE  this node's drop file; wins over line 1 of CONFIG\n"
      << "/IRQ      /N or /%IRQ%: the serial IRQ (no effect on Linux)\n"
      << "--line=   as TAMARACK_LINE, for boards that put the line on the command line\n"
      << "LOCAL     a test run without a BBS, the sysop as the caller\n\n"
      << "Settings (environment):\n";
  for (const Setting& s : kSettings) {
    std::string name(s.name);
    name.resize(23, ' ');
    out << "  " << name << s.meaning << "\n";
  }
  out << "\n";
  PrintSandboxState(out, options.sandbox);
  out << "\nWhat goes wrong is never shown to the caller: it is on the local screen, one line a\n"
      << "problem in " << options.program << ".log beside CONFIG (the current directory without\n"
      << "one) and in the system log, and run-time errors in TAMRAK.ERR.\n";
  if (!options.help.empty()) {
    out << '\n' << options.help;
    if (options.help.back() != '\n') out << '\n';
  }
  if (!options.manual.empty() || !options.docs.empty()) {
    out << "\nSee " << options.manual
        << (options.manual.empty() || options.docs.empty() ? "" : ", and ") << options.docs
        << ".\n";
  }
}

int RunRealDoor(int argc, char** argv, const std::function<void(Door&)>& body,
                const RealDoorOptions& options) {
  // The options: --help and --version wherever they stand (-h only alone, a board may pass
  // short words of its own), --line= for the platform. Any other word starting with "--" is a
  // mistake on the sysop's command line: one usage line and exit 2, before any file is
  // touched. The word is not repeated: it may hold a path, and stderr may be the caller's line.
  bool help = argc == 2 && std::string_view(argv[1]) == "-h";
  bool version = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (!word.starts_with("--") || word.starts_with("--line=")) continue;
    help |= word == "--help";
    version |= word == "--version";
    if (word != "--help" && word != "--version") {
      const std::string usage = std::string(options.program) +
                                ": unknown option; usage: " + std::string(options.program) +
                                " CONFIG [DROPFILE] [/IRQ] [--line=LINE] | LOCAL | --help\n";
      std::fputs(usage.c_str(), stderr);
      return 2;
    }
  }
  if (help || version) {
    // Through a string to stdio: the standard streams would be built at every start of the
    // door for these two words alone.
    std::ostringstream text;
    if (help) {
      PrintDoorUsage(text, options);
    } else {
      text << options.program << (options.version.empty() ? "" : " ") << options.version
           << " (Tamarack door kit " << kKitVersion << ")\n";
    }
    std::fputs(text.str().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // First the signal handlers: a hang-up from here on, however early, ends a call through its
  // ordinary path; a local run has no line to lose and ends at once. LOCAL on the command line
  // says so now; a drop file that makes the run local says so in start-up (NoteLocalRun).
  const bool local = ParseCommandLine(platform::ArgumentWords(argc, argv)).local;
  platform::signals::Install(!local);
  platform::RealPlatform p(argc, argv, local);
  Door door(Services{p.clock, p.screen, p.console, *p.view, *p.keyboard, *p.line, p.system});
  // The door log and the system log carry the program's name.
  p.system.SetLogIdentity(std::string(options.program));
  door.kit.logName = options.logName.empty() ? std::string(options.program) + ".log"
                                             : std::string(options.logName);
  door.kit.logToSystem = options.logToSystem;
  // Before any file of the call is read: a door started as root becomes the user the sysop
  // names, or runs no call.
  const platform::PrivilegeOutcome user =
      platform::SettlePrivileges(p.system.GetEnv("TAMARACK_USER"), local);
  if (user.refused) {
    door.record.doorName = std::string(options.program);
    return RunDoorReported(door, [&](Door& d) { RefuseCall(d, user.message); });
  }
  std::vector<std::string> notes;
  if (!user.message.empty()) notes.push_back(user.message);
  p.system.SetSandbox(options.sandbox, std::move(notes));
  return RunDoorReported(door, body);
}

int RunDoorReported(Door& door, const std::function<void(Door&)>& body) {
  return RunDoor(door, [&](Door& d) { WithCatchAll(d, Module::kCore, [&] { body(d); }); });
}

}  // namespace tamarack
