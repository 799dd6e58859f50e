// System services for tests: a set command line and environment, a chosen directory.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tamarack/platform/system.h"

namespace tamarack::platform {

class FakeSystem final : public System {
 public:
  std::string CommandLine() override { return commandLine; }
  std::vector<std::string> Arguments() override {
    return arguments.empty() ? System::Arguments() : arguments;
  }
  std::optional<std::string> GetEnv(const std::string& name) override {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  }
  std::pair<int, int> OsVersion() override { return version; }
  std::filesystem::path WorkDir() override { return workDir; }
  std::optional<int> RunShell() override {
    if (!sysopTerminal) return std::nullopt;
    ++shells;
    return 0;
  }
  bool ShellAvailable() override { return sysopTerminal; }
  void ErrorOutput(std::string_view text) override { errors.append(text); }
  void SysopNotice(std::string_view text) override { notices.append(text); }
  void SystemLog(std::string_view text) override {
    systemLog.append(text);
    systemLog += '\n';
  }
  void NoteLocalRun() override { localRunNoted = true; }
  // Records the run, runs `whileRunning` (what happens meanwhile: the clock moves, the carrier
  // goes) and answers `programStatus`.
  std::optional<int> RunProgram(const std::vector<std::string>& argv, std::array<int, 3> stdio,
                                const ProgramLimits& limits = {}) override {
    programRuns.push_back({argv, stdio, limits});
    if (whileRunning) whileRunning();
    return programStatus;
  }

  // One RunProgram call as it was asked for.
  struct ProgramRun {
    std::vector<std::string> argv;
    std::array<int, 3> stdio;
    ProgramLimits limits;
  };

  std::string commandLine;
  std::vector<std::string> arguments;  // the argument words; empty: the words of commandLine
  std::map<std::string, std::string> env;
  std::pair<int, int> version{6, 1};
  std::filesystem::path workDir = ".";
  int shells = 0;
  bool sysopTerminal = true;  // RunShell has a terminal to run on
  std::string errors;
  std::string notices;
  std::string systemLog;  // one line per SystemLog call
  bool localRunNoted = false;
  std::vector<ProgramRun> programRuns;
  std::function<void()> whileRunning;
  std::optional<int> programStatus = 0;  // what RunProgram answers
};

}  // namespace tamarack::platform
