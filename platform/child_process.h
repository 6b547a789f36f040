// A program run as a child process with its standard error read through a
// pipe, and the signals that ask this process to stop, taken from a
// descriptor so that a loop that waits with poll sees them between its steps;
// a program run in the foreground with the terminal; this process replaced by
// a program.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nork::platform {

// SIGINT, SIGTERM and SIGHUP are held back while the object lives and wait
// on Descriptor() instead; a signal that the process ignores (as under
// nohup) stays ignored. One object at a time.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Readable when a stop signal waits; -1 when the system gives none.
  int Descriptor() const { return fd_; }
  // The signal that waits, taken; 0 when none does.
  int Take();

 private:
  int fd_ = -1;
  sigset_t previous_;
};

// A running child: its process and the reading end of its standard error.
struct ChildProcess {
  pid_t pid = -1;
  int error_output = -1;
};

// Starts `program` with `args` (argv[1]...), standard input and output
// shared, standard error into a pipe. The child starts as a program expects:
// no signal blocked, the stop signals at their default actions. nullopt
// with `error` set when it cannot be started.
std::optional<ChildProcess> StartChild(const std::string& program,
                                       const std::vector<std::string>& args, std::string& error);

// Reads what the child writes on standard error until it closes it, then
// waits for its end. Every chunk read goes to `output`; when `stop` (a
// descriptor, -1 for none) becomes readable meanwhile, `on_stop` is called
// once and the reading goes on. Returns the wait status.
int FinishChild(const ChildProcess& child, int stop,
                const std::function<void(std::string_view)>& output,
                const std::function<void()>& on_stop);

// The exit status of a wait status; 128 + the signal for a child that a
// signal ended.
int ExitStatus(int wait_status);

// Sends `sig` to the child (nothing when it has ended).
void SignalChild(const ChildProcess& child, int sig);

// Runs `program` with `args` and waits for its end, as a launcher without a
// shell does: the child shares standard input, output and error (the
// terminal), and this process ignores SIGINT and SIGQUIT meanwhile, so that
// a key that signals the terminal's process group is the child's to handle;
// the child starts with them at their default actions (unless this process
// ignored them before). Returns the wait status; -1 with `error` set when
// the program cannot be started.
int RunInForeground(const std::string& program, const std::vector<std::string>& args,
                    std::string& error);

// Replaces this process with `program` and `args` (argv[1]...): its status
// and signals are the program's from here on. Returns only when that fails,
// with `error` set and errno kept.
void ReplaceProcess(const std::string& program, const std::vector<std::string>& args,
                    std::string& error);

}  // namespace nork::platform
