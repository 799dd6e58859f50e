// The program relay_door runs on the caller's line: says it is ready (with its pid), then
// either reads five bytes, answers with them, leaves the terminal in line mode with echo on and
// exits 7 (--once), or ignores SIGTERM and SIGHUP and waits for ever (--stubborn).
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

int main(int argc, char** argv) {
  const bool stubborn = argc > 1 && std::strcmp(argv[1], "--stubborn") == 0;
  if (stubborn) {
    signal(SIGTERM, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
  }
  const std::string ready = "ECHO READY pid=" + std::to_string(getpid()) + "\r\n";
  if (write(STDOUT_FILENO, ready.data(), ready.size()) < 0) return 1;
  if (stubborn) {
    for (;;) pause();
  }
  std::string got;
  char c = 0;
  while (got.size() < 5 && read(STDIN_FILENO, &c, 1) == 1) got += c;
  const std::string answer = "GOT[" + got + "]\r\n";
  if (write(STDOUT_FILENO, answer.data(), answer.size()) < 0) return 1;
  termios modes{};
  if (tcgetattr(STDIN_FILENO, &modes) == 0) {
    modes.c_lflag |= ICANON | ECHO | ISIG;
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  }
  return 7;
}
