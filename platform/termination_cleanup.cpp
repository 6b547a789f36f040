#include "platform/termination_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace nork::platform {
namespace {

constexpr std::array kSignals = {SIGTERM, SIGINT, SIGHUP};
constexpr size_t kFiles = static_cast<size_t>(CleanupFile::kCount);
constexpr size_t kPathBuffer = 4096;

// An empty string is a free slot. Written only while the signals are blocked.
char g_paths[kFiles][kPathBuffer];

sigset_t TerminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : kSignals) sigaddset(&set, sig);
  return set;
}

extern "C" void OnTerminationSignal(int sig) {
  for (const char* path : g_paths) {
    if (path[0] != '\0') ::unlink(path);
  }
  // The signal stays blocked until the handler returns; then the default
  // action ends the process.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

void InstallTerminationCleanup() {
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  action.sa_mask = TerminationSignals();
  for (const int sig : kSignals) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &action, nullptr);
  }
}

void RemoveOnTermination(CleanupFile file, const std::string& path) {
  const TerminationSignalsHeld held;
  char* slot = g_paths[static_cast<size_t>(file)];
  if (path.size() < kPathBuffer) {
    std::memcpy(slot, path.c_str(), path.size() + 1);
  } else {
    slot[0] = '\0';
  }
}

TerminationSignalsHeld::TerminationSignalsHeld() {
  const sigset_t block = TerminationSignals();
  ::sigprocmask(SIG_BLOCK, &block, &previous_);
}

TerminationSignalsHeld::~TerminationSignalsHeld() {
  ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace nork::platform
