// The docs against the programs as installed: every command of the door, the checker and
// marigold-setup that README.md, docs/ and the manual pages show runs with the options it shows
// (those with placeholders are checked for their options); every setting they name is one the
// programs or the build know; every installed file and wrapper they name is installed; every
// link between the pages works in the source tree and where the pages are installed.
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "platform/files.h"
#include "tests/setup/installed.h"
#include "tests/support/fake_door.h"

namespace {

namespace fs = std::filesystem;
using namespace tamarack::testing::installed;
using tamarack::testing::SourceDir;
using tamarack::testing::TempDir;

// One page of the docs. `CodeOf` picks its parsing by the extension of `path`, and the link test
// joins `path` to both the source tree and the installed doc directory, so it has to stay
// relative.
struct Page {
  fs::path path;  // relative to the source tree
  std::string text;
};

// Collects the paths first and reads the texts in a second pass, so README.md and the pages under
// docs/ are loaded by the same line.
std::vector<Page> Pages() {
  std::vector<Page> pages{{"README.md", {}}};
  for (const auto& e : fs::recursive_directory_iterator(SourceDir() / "docs")) {
    const std::string ext = e.path().extension().string();
    if (e.is_regular_file() && (ext == ".md" || ext == ".1" || ext == ".3")) {
      pages.push_back({fs::relative(e.path(), SourceDir()), {}});
    }
  }
  for (Page& p : pages) p.text = tamarack::platform::ReadFileBytes(SourceDir() / p.path);
  return pages;
}

// The lines of fenced code blocks and the inline code spans of a page (for a manual page: the
// lines of its .nf blocks, with roff's escapes of dashes undone).
std::vector<std::string> CodeOf(const Page& page) {
  std::vector<std::string> code;
  if (page.path.extension() != ".md") {
    // In roff source `\-\-help` stands for `--help`; without this the option checks would compare
    // against the backslashes.
    std::istringstream in(std::regex_replace(page.text, std::regex(R"(\\-)"), "-"));
    bool verbatim = false;
    for (std::string line; std::getline(in, line);) {
      if (line == ".nf" || line == ".fi") {
        verbatim = line == ".nf";
      } else if (verbatim) {
        code.push_back(line);
      }
    }
    return code;
  }
  std::istringstream in(page.text);
  bool fenced = false;
  for (std::string line; std::getline(in, line);) {
    // The fence line itself is never code, whether or not a language name follows the backticks.
    // Inline spans are looked for only outside fences and within a single line.
    if (line.starts_with("```")) {
      fenced = !fenced;
    } else if (fenced) {
      code.push_back(line);
    } else {
      static const std::regex span("`([^`]+)`");
      for (std::sregex_iterator m(line.begin(), line.end(), span), end; m != end; ++m) {
        code.push_back((*m)[1]);
      }
    }
  }
  return code;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// A command of one of the three programs in a line of code: its words from the program on,
// up to a shell operator or a comment; the alternatives of "a | --b" as options of the same.
struct Command {
  std::string program;
  std::vector<std::string> args;
};

// Scans for a program name standing where a shell would start a command, then gathers its words.
// The scan goes on after each find, so `marigold --help && marigold --version` yields two
// commands.
std::vector<Command> CommandsIn(const std::string& line) {
  static const std::set<std::string> programs{"marigold", "tamarack-dropfile", "marigold-setup",
                                              "/usr/bin/marigold"};
  std::vector<Command> found;
  // Only a `#` after a space starts a comment, so an argument such as `%#` is kept. With no
  // comment, `find` gives npos and the whole line is taken.
  const std::vector<std::string> words = Words(line.substr(0, line.find(" #")));
  for (std::size_t i = 0; i < words.size(); ++i) {
    // A program name counts at the start of the line, after `sudo`, `exec` or `&&`, or after a
    // word with `=`, such as `TERM=pc3`. Elsewhere it is an argument or prose.
    const bool first = i == 0 || words[i - 1] == "sudo" || words[i - 1] == "exec" ||
                       words[i - 1] == "&&" || words[i - 1].find('=') != std::string::npos;
    if (!first || !programs.contains(words[i])) continue;
    Command c{words[i] == "/usr/bin/marigold" ? "marigold" : words[i], {}};
    for (std::size_t j = i + 1; j < words.size(); ++j) {
      const std::string& w = words[j];
      // `--help | --version` drops the bar and keeps both options; a bar followed by anything but
      // an option is a real pipe and ends the command.
      if (w == "|") {
        if (j + 1 < words.size() && words[j + 1].starts_with("-")) continue;
        break;
      }
      if (w == "&&" || w == ";" || w == "&" || w.starts_with(">") || w.starts_with("<") ||
          w.starts_with("2>")) {
        break;
      }
      c.args.push_back(w);
    }
    found.push_back(c);
  }
  return found;
}

// A word the reader fills in: CONFIG, [DROPFILE], BOARD, %F, "$drop", ...
bool Placeholder(const std::string& w) {
  // The first pattern takes words in capitals, optionally bracketed; the others take shell or
  // board substitutions and ellipses. The second regex takes real file names back out:
  // MARIGOLD.CFG looks like a word in capitals, yet a command naming it can be run.
  return std::regex_match(w,
                          std::regex(R"(\[?[A-Z][A-Z_.]*\]?\.*|.*[%$\[\]{}"'|].*|.*\.\.\..*)")) &&
         !std::regex_match(w, std::regex(R"([A-Z0-9!]+\.(CFG|SYS))"));
}

// Uses EXPECT rather than ASSERT, so a failing program is reported and the caller still gets
// whatever help text there was.
std::string HelpOf(const std::string& program) {
  const Result r = RunCommand({Bin(program).string(), "--help"});
  EXPECT_EQ(r.code, 0) << program << " --help: " << r.err;
  EXPECT_FALSE(r.out.empty()) << program << " --help prints nothing on standard output";
  const Result v = RunCommand({Bin(program).string(), "--version"});
  EXPECT_EQ(v.code, 0) << program << " --version: " << v.err;
  EXPECT_TRUE(v.out.starts_with(program + " ")) << program << " --version: " << v.out;
  return r.out;
}

// Treats the programs differently: `marigold` is not started for a documented command, only its
// options are looked up in the help, while the other two are run with paths and users swapped for
// scratch ones.
TEST(Docs, CommandsShownRun) {
  const std::string doorHelp = HelpOf("marigold");
  HelpOf("tamarack-dropfile");
  HelpOf("marigold-setup");
  const std::string sample = tamarack::platform::ReadFileBytes(Share() / "sample/MARIGOLD.CFG");
  int ran = 0;
  for (const Page& page : Pages()) {
    for (const std::string& line : CodeOf(page)) {
      for (const Command& c : CommandsIn(line)) {
        SCOPED_TRACE(page.path.string() + ": " + line);
        bool placeholders = false;
        for (const std::string& a : c.args) placeholders = placeholders || Placeholder(a);
        if (c.program == "marigold") {
          for (const std::string& a : c.args) {
            if (!a.starts_with("--")) continue;
            // Keeps the `=` of an option that takes a value: `--root=/x` is looked up as
            // `--root=`, so the help must show it with a value too. Without `=`, the sum stays
            // npos and the whole word is used.
            const std::string option =
                a.substr(0, a.find('=') + (a.find('=') != std::string::npos));
            EXPECT_NE(doorHelp.find(option), std::string::npos)
                << option << " is not in marigold --help";
          }
        } else if (c.program == "tamarack-dropfile") {
          if (c.args.empty()) continue;  // the program named
          static const std::set<std::string> known{"show", "rewrite", "--help", "--version"};
          // Comes before the placeholder check, so the subcommand is verified even when the rest
          // of the command can't be run.
          EXPECT_TRUE(known.contains(c.args[0])) << c.args[0];
          if (placeholders || c.args.size() < 2 || c.args.size() > 3 ||
              c.args[0].starts_with("-")) {
            continue;
          }
          // The configuration and drop file it names, made in a scratch door directory.
          TempDir door;
          // Only the last part of a documented path is kept: `/sbbs/node1/door32.sys` becomes
          // `door32.sys` in the scratch directory, filled from the DOOR32.SYS fixture. Names
          // without DOOR32 get the DOOR.SYS one.
          const std::string drop =
              c.args.size() == 3 ? fs::path(c.args[2]).filename().string() : "DOOR32.SYS";
          const std::string fixture =
              drop.find("DOOR32") != std::string::npos || drop.find("door32") != std::string::npos
                  ? "DOOR32.SYS"
                  : "DOOR.SYS";
          fs::copy_file(SourceDir() / "tests/dropfiles/fixtures/text" / fixture, door / drop);
          // The sample's first line is replaced by the drop file's name. The copy starts at the
          // first `\r`, so the line ending survives; a sample without one would make `substr`
          // throw.
          door.Write(fs::path(c.args[1]).filename().string(),
                     drop + sample.substr(sample.find('\r')));
          std::vector<std::string> command{Bin("tamarack-dropfile").string(), c.args[0],
                                           fs::path(c.args[1]).filename().string()};
          if (c.args.size() == 3) command.push_back((door / drop).string());
          const Result r = RunCommand(command, door.Path());
          EXPECT_EQ(r.code, 0) << r.err;
          // Either verdict will do: the test is about the command being accepted, not about what
          // the drop file holds.
          EXPECT_TRUE(r.out.starts_with("ok: ") || r.out.starts_with("WRONG: ")) << r.out;
          ++ran;
        } else {
          if (placeholders || c.args.empty()) continue;
          std::vector<std::string> command{Bin("marigold-setup").string()};
          TempDir root;
          std::vector<std::string> words;
          // Options go straight into the command and the rest is set aside, because the directory
          // and user can't be used as documented.
          for (const std::string& a : c.args) (a.starts_with("--") ? command : words).push_back(a);
          // A full setup really runs, but below a temporary root and for a user this test may give
          // files to; the documented user, `words[2]`, is dropped.
          if (words.size() == 3) {
            command.push_back("--root=" + root.Path().string());
            command.insert(command.end(), {words[0], words[1], BoardUser()});
          } else {
            EXPECT_TRUE(words.empty()) << "marigold-setup takes BOARD DIRECTORY USER";
          }
          const Result r = RunCommand(command);
          EXPECT_EQ(r.code, 0) << r.out << r.err;
          ++ran;
        }
      }
    }
  }
  // Guards against a pass with nothing tested, should the page or command parsing stop finding
  // commands.
  EXPECT_GT(ran, 10) << "the docs show fewer commands than they did";
}

TEST(Docs, SettingsFilesAndWrappersNamedExist) {
  const std::string doorHelp = HelpOf("marigold");
  std::string build = tamarack::platform::ReadFileBytes(SourceDir() / "CMakeLists.txt");
  for (const auto& e : fs::directory_iterator(SourceDir() / "cmake")) {
    if (e.path().extension() == ".cmake") build += tamarack::platform::ReadFileBytes(e.path());
  }
  // The name must end in a letter at a word boundary, so a family written as `TAMARACK_SETUP_*` is
  // not taken for a setting.
  static const std::regex setting(R"(\bTAMARACK_[A-Z_]+[A-Z]\b)");
  static const std::regex installed(
      R"(/usr/(bin|share/marigold|share/doc/marigold)(/[A-Za-z0-9!._/-]*)?)");
  static const std::regex wrapper(R"(\bnode-[a-z]+\.sh\b)");
  for (const Page& page : Pages()) {
    SCOPED_TRACE(page.path.string());
    // The whole page is searched here, prose included, not just its code. The iterators below
    // point into this copy, so it must outlive them.
    const std::string text = std::regex_replace(page.text, std::regex(R"(\\-)"), "-");
    for (std::sregex_iterator m(text.begin(), text.end(), setting), end; m != end; ++m) {
      const std::string name = m->str();
      EXPECT_TRUE(doorHelp.find(name) != std::string::npos || build.find(name) != std::string::npos)
          << name << " is neither in marigold --help nor an option of the build";
    }
    for (std::sregex_iterator m(text.begin(), text.end(), installed), end; m != end; ++m) {
      // The pattern allows dots and slashes, so it also swallows a sentence's full stop:
      // `/usr/share/marigold/sample/.` is cut back to `/usr/share/marigold/sample`.
      std::string path = m->str();
      while (path.ends_with(".") || path.ends_with("/")) path.pop_back();
      if (path.find("/usr/bin/") == 0 && path != "/usr/bin/marigold" &&
          path != "/usr/bin/tamarack-dropfile" && path != "/usr/bin/marigold-setup") {
        continue;  // another program's
      }
      // Dropping the five characters of `/usr/` leaves a relative path, `bin/marigold` for
      // example. It must be relative, since joining an absolute path would discard the prefix and
      // test the host's own files.
      EXPECT_TRUE(fs::exists(Prefix() / path.substr(5))) << path << " is not installed";
    }
    for (std::sregex_iterator m(text.begin(), text.end(), wrapper), end; m != end; ++m) {
      EXPECT_TRUE(fs::exists(Share() / "wrappers" / m->str())) << m->str() << " is not installed";
    }
  }
}

// WWIV's chain editor keeps 78 characters of a command and cuts the rest without a word.
TEST(Docs, WwivCommandsFitTheFilenameField) {
  for (const Page& page : Pages()) {
    if (page.path.filename() != "wwiv.md") continue;
    int commands = 0;
    for (const std::string& code : CodeOf(page)) {
      // A span counts as a command line only if it has both `%E` and a space, so a mention of `%E`
      // alone is passed over.
      if (code.find("%E") == std::string::npos || code.find(' ') == std::string::npos) continue;
      EXPECT_LE(code.size(), 78u) << code;
      ++commands;
    }
    EXPECT_GE(commands, 4);
  }
}

TEST(Docs, LinksWorkInTheTreeAndInstalled) {
  // The first group stops at `#`, so `setup.md#wwiv` is checked as `setup.md` and the anchor is
  // ignored. A link with only an anchor doesn't match.
  static const std::regex link(R"(\]\(([^)#\s]+)(#[^)\s]*)?\))");
  for (const Page& page : Pages()) {
    if (page.path.extension() != ".md") continue;
    SCOPED_TRACE(page.path.string());
    for (std::sregex_iterator m(page.text.begin(), page.text.end(), link), end; m != end; ++m) {
      const std::string target = (*m)[1];
      if (target.find("://") != std::string::npos || target.starts_with("mailto:")) continue;
      // Links are relative to their page: `../README.md` in a page directly under docs/ becomes
      // `README.md`. The same result is tried in both trees, so the installed docs must keep the
      // source layout.
      const fs::path relative = (page.path.parent_path() / target).lexically_normal();
      EXPECT_TRUE(fs::exists(SourceDir() / relative)) << target;
      // Only links to Markdown pages must also resolve where the docs are installed; other targets
      // need exist only in the source tree.
      if (relative.extension() == ".md") {
        EXPECT_TRUE(fs::exists(DocDir() / relative)) << target << " is not installed beside it";
      }
    }
  }
}

}  // namespace
