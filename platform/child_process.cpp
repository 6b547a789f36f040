#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace nork::platform {
namespace {

constexpr std::array kStopSignals = {SIGINT, SIGTERM, SIGHUP};

// The stop signals that the process does not ignore.
sigset_t CaughtStopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : kStopSignals) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaddset(&set, sig);
  }
  return set;
}

// argv for `program` and `args`, pointing into them.
std::vector<char*> ArgumentVector(const std::string& program,
                                  const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

void CloseBoth(int fds[2]) {
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace

StopSignals::StopSignals() {
  const sigset_t set = CaughtStopSignals();
  ::sigprocmask(SIG_BLOCK, &set, &previous_);
  // The signals are blocked first, because an unblocked one would be delivered by its usual action
  // and never wait on the descriptor.
  fd_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

StopSignals::~StopSignals() {
  if (fd_ >= 0) ::close(fd_);
  ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

int StopSignals::Take() {
  if (fd_ < 0) return 0;
  signalfd_siginfo info{};
  ssize_t got;
  do {
    got = ::read(fd_, &info, sizeof info);
  } while (got < 0 && errno == EINTR);
  // The descriptor does not block, so with no signal waiting the read fails at once and the result
  // is 0.
  return got == static_cast<ssize_t>(sizeof info) ? static_cast<int>(info.ssi_signo) : 0;
}

std::optional<ChildProcess> StartChild(const std::string& program,
                                       const std::vector<std::string>& args, std::string& error) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  std::vector<char*> argv = ArgumentVector(program, args);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // dup2 leaves the child's standard error without close-on-exec.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int sig : kStopSignals) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
      sigaddset(&defaults, sig);
    }
  }
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  const int result =
      ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (result != 0) {
    error = std::strerror(result);
    CloseBoth(pipe_fds);
    return std::nullopt;
  }
  ::close(pipe_fds[1]);
  return ChildProcess{pid, pipe_fds[0]};
}

int FinishChild(const ChildProcess& child, int stop,
                const std::function<void(std::string_view)>& output,
                const std::function<void()>& on_stop) {
  bool stopped = false;
  char buffer[4096];
  for (;;) {
    pollfd fds[2] = {{child.error_output, POLLIN, 0}, {stop, POLLIN, 0}};
    // After the first stop the descriptor is no longer polled: on_stop need not take the signal,
    // and one left waiting would wake poll again and again.
    const nfds_t count = stop >= 0 && !stopped ? 2 : 1;
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (count == 2 && fds[1].revents != 0) {
      stopped = true;
      on_stop();
    }
    // Only the stop descriptor woke the loop, and a read here would block.
    if (fds[0].revents == 0) continue;
    const ssize_t got = ::read(child.error_output, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // the child closed it (or the pipe failed)
    output(std::string_view(buffer, static_cast<size_t>(got)));
  }
  ::close(child.error_output);
  int status = 0;
  while (::waitpid(child.pid, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  return status;
}

int ExitStatus(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  // A child ended by SIGTERM (15) gives 143.
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return 2;
}

void SignalChild(const ChildProcess& child, int sig) {
  // The check matters because kill treats 0 and negative numbers as groups of processes, and the
  // default pid is -1.
  if (child.pid > 0) ::kill(child.pid, sig);
}

int RunInForeground(const std::string& program, const std::vector<std::string>& args,
                    std::string& error) {
  constexpr std::array kKeySignals = {SIGINT, SIGQUIT};
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  std::array<struct sigaction, kKeySignals.size()> previous{};
  sigset_t defaults;
  sigemptyset(&defaults);
  for (size_t i = 0; i < kKeySignals.size(); ++i) {
    ::sigaction(kKeySignals[i], &ignore, &previous[i]);
    if (previous[i].sa_handler != SIG_IGN) sigaddset(&defaults, kKeySignals[i]);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv = ArgumentVector(program, args);
  pid_t pid = -1;
  const int result =
      ::posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  int status = -1;
  if (result != 0) {
    error = std::strerror(result);
  } else {
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) {
        error = std::strerror(errno);
        status = -1;
        break;
      }
    }
  }
  for (size_t i = 0; i < kKeySignals.size(); ++i) {
    ::sigaction(kKeySignals[i], &previous[i], nullptr);
  }
  return status;
}

void ReplaceProcess(const std::string& program, const std::vector<std::string>& args,
                    std::string& error) {
  std::vector<char*> argv = ArgumentVector(program, args);
  ::execv(program.c_str(), argv.data());
  const int failure = errno;
  error = std::strerror(failure);
  errno = failure;
}

}  // namespace nork::platform
