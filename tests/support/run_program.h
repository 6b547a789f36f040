// Runs a program in a directory as a child process and collects what it wrote.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace nork::testing {

struct ProgramResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

struct ProgramOptions {
  std::vector<std::string> args;
  // Set (or, with an empty value and unset = true, removed) in the child.
  std::vector<std::pair<std::string, std::string>> env;
  std::vector<std::string> unset_env;
  // A file-size limit for the child in bytes (0: none); SIGXFSZ is ignored so
  // that writes past it fail as on a full disk.
  long long file_size_limit = 0;
};

ProgramResult RunProgram(const std::string& program, const std::string& directory,
                         const ProgramOptions& options = {});
// Runs `script` with /bin/sh -c in the directory; options.args are replaced.
ProgramResult RunShell(const std::string& directory, const std::string& script,
                       ProgramOptions options = {});
// Whether the shell finds a command of this name on PATH.
bool HasCommand(const std::string& name);

// Starts the program as RunProgram does, without waiting and with its output
// dropped; WaitProgram collects its exit status (or 128 + signal).
pid_t StartProgram(const std::string& program, const std::string& directory,
                   const ProgramOptions& options = {});
int WaitProgram(pid_t pid);

}  // namespace nork::testing
