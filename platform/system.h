// Operating-system services the kit needs: command line, environment, version, the door's
// directory, the command interpreter and the standard error stream.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tamarack::platform {

class System {
 public:
  virtual ~System() = default;
  // The door's command tail: its arguments joined by single blanks.
  virtual std::string CommandLine() = 0;
  virtual std::optional<std::string> GetEnv(const std::string& name) = 0;
  // Major and minor version of the operating system.
  virtual std::pair<int, int> OsVersion() = 0;
  // The door's current directory, where its own files live.
  virtual std::filesystem::path WorkDir() = 0;
  // Runs the command interpreter interactively and waits for it; returns its exit status.
  virtual int RunShell() = 0;
  virtual void ErrorOutput(std::string_view text) = 0;
  // Writes out what ErrorOutput held back while the sysop's terminal was in use.
  virtual void FlushErrorOutput() {}
};

class RealSystem final : public System {
 public:
  RealSystem(int argc, char** argv);
  std::string CommandLine() override { return commandLine_; }
  std::optional<std::string> GetEnv(const std::string& name) override;
  std::pair<int, int> OsVersion() override;
  std::filesystem::path WorkDir() override { return "."; }
  int RunShell() override;
  // Held until FlushErrorOutput, so messages do not land in the middle of the sysop's screen.
  void ErrorOutput(std::string_view text) override { pendingErrors_.append(text); }
  void FlushErrorOutput() override;
  // Standard error is the caller's terminal: error text is kept from it (the sysop sees it on
  // the local screen and in its snapshot; the caller must not see the door's insides).
  void KeepErrorsFromStandardError() { errorsToStderr_ = false; }
  ~RealSystem() override { FlushErrorOutput(); }

 private:
  std::string commandLine_;
  std::string pendingErrors_;
  bool errorsToStderr_ = true;
};

}  // namespace tamarack::platform
