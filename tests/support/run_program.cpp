/*
 * Forks a child that prepares its directory, signals, streams, environment and limits before
 * executing a program, while the parent turns the wait status into a single number. Captured
 * output goes to files in a scratch directory that are read only after the child has ended, so a
 * chatty program cannot block on a full pipe. Shell scripts and the command lookup take the same
 * path.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "tests/support/temp_dir.h"

namespace nork::testing {

namespace {

// In the child: enters the directory, connects the standard streams and
// replaces itself with the program.
[[noreturn]] void ExecProgram(const std::string& program, const std::string& directory,
                              const ProgramOptions& options, const std::string& out_file,
                              const std::string& err_file) {
  // _exit leaves without running the exit handlers or flushing the stdio buffers copied from the
  // parent by fork.
  if (chdir(directory.c_str()) != 0) _exit(126);
  // The program gets the usual actions even where the tests run with some
  // signals ignored (started in the background by a shell).
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) signal(sig, SIG_DFL);
  const int in = open("/dev/null", O_RDONLY);
  const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
  for (const std::string& name : options.unset_env) unsetenv(name.c_str());
  if (options.file_size_limit > 0) {
    // An ignored signal stays ignored across execv, so this still holds in the program. The limit
    // covers the captured output files as well.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                       static_cast<rlim_t>(options.file_size_limit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : options.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // execv returns only on failure, so a program that cannot be started shows up as status 127.
  execv(program.c_str(), argv.data());
  _exit(127);
}

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::string& directory,
                         const ProgramOptions& options) {
  TempDir capture;
  const std::string out_file = capture / "out";
  const std::string err_file = capture / "err";
  const pid_t pid = fork();
  if (pid == 0) ExecProgram(program, directory, options, out_file, err_file);
  ProgramResult result;
  result.status = WaitProgram(pid);
  result.out = TempDir::ReadFile(out_file);
  result.err = TempDir::ReadFile(err_file);
  return result;
}

pid_t StartProgram(const std::string& program, const std::string& directory,
                   const ProgramOptions& options) {
  const pid_t pid = fork();
  if (pid == 0) ExecProgram(program, directory, options, "/dev/null", "/dev/null");
  return pid;
}

int WaitProgram(pid_t pid) {
  int wstatus = 0;
  if (waitpid(pid, &wstatus, 0) != pid) return -1;
  // An exit with 3 gives 3; a death by SIGKILL (9) gives 137.
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

ProgramResult RunShell(const std::string& directory, const std::string& script,
                       ProgramOptions options) {
  // options is a copy, so the caller's args stay as they were, while its environment and file-size
  // limit still apply.
  options.args = {"-c", script};
  return RunProgram("/bin/sh", directory, options);
}

bool HasCommand(const std::string& name) {
  return RunShell("/", "command -v '" + name + "' >/dev/null").status == 0;
}

}  // namespace nork::testing
