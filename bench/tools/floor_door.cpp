// The floor of the busy-board figure: a program doing the door's file and line work and nothing
// else. It reads the configuration, the drop file and the door's files, counts the caller in
// MARI!.USR under a blocking lock (new file, rename), sends the screen and a prompt, reads the
// caller's Enter, and writes the drop file back (new file, rename). A helper of bench/run.sh.
//
//   bench_floor_door CONFIG DROPFILE
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string ReadAll(int fd) {
  std::string out;
  char buf[8192];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  return out;
}

std::string ReadFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string out = ReadAll(fd);
  close(fd);
  return out;
}

bool WriteAll(int fd, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool Replace(const std::string& path, const std::string& bytes) {
  const std::string temp = path + ".tmp";
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = WriteAll(fd, bytes) && close(fd) == 0;
  return ok && rename(temp.c_str(), path.c_str()) == 0;
}

// Line `n` (1-based) of CR LF text.
std::string Line(const std::string& text, int n) {
  std::size_t at = 0;
  for (int i = 1; i < n && at != std::string::npos; ++i) {
    at = text.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  if (at == std::string::npos || at >= text.size()) return {};
  std::string line = text.substr(at, text.find('\n', at) - at);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The tally with one more call for `name`: its entry incremented, or a new one appended.
std::string Counted(const std::string& tally, const std::string& name) {
  const std::string key = "\"" + name + "\",";
  long entries = std::atol(Line(tally, 1).c_str());
  std::string body = tally.substr(std::min(tally.size(), tally.find('\n') + 1));
  const std::size_t at = body.find(key);
  if (at == std::string::npos) {
    body += key + "1\r\n";
    ++entries;
  } else {
    const std::size_t digits = at + key.size();
    const std::size_t end = body.find('\r', digits);
    body.replace(digits, end - digits, std::to_string(std::atol(body.c_str() + digits) + 1));
  }
  return std::to_string(entries) + "\r\n" + body;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s CONFIG DROPFILE\n", argv[0]);
    return 2;
  }
  ReadFile(argv[1]);
  const std::string drop = ReadFile(argv[2]);
  ReadFile("MARI!.SYS");
  ReadFile("MARI!.SPE");
  // The lock that counts is on the file the name still names (another call may have renamed
  // a new one over the file opened).
  int tally = -1;
  for (;;) {
    tally = open("MARI!.USR", O_RDWR | O_CLOEXEC);
    if (tally < 0 || flock(tally, LOCK_EX) != 0) return 3;
    struct stat locked {};
    struct stat named {};
    if (fstat(tally, &locked) == 0 && stat("MARI!.USR", &named) == 0 &&
        locked.st_ino == named.st_ino) {
      break;
    }
    close(tally);
  }
  if (!Replace("MARI!.USR", Counted(ReadAll(tally), Line(drop, 10)))) return 3;
  close(tally);
  termios saved{}, raw{};
  tcgetattr(0, &saved);
  raw = saved;
  cfmakeraw(&raw);
  tcsetattr(0, TCSANOW, &raw);
  const std::string screen =
      "\x1b[2J\x1b[H" + ReadFile("mari!.scr") + "\x1b[24;1HPress <ENTER> to Continue";
  WriteAll(1, screen);
  char key = 0;
  while (read(0, &key, 1) == 1 && key != '\r') {
  }
  WriteAll(1, "\x1b[2J");
  tcsetattr(0, TCSANOW, &saved);
  return Replace(argv[2], drop) ? 0 : 1;
}
