// Files that the process removes when SIGTERM, SIGINT or SIGHUP ends it. The
// handler unlinks the registered paths, puts the signal's default action back
// and raises the signal again, so that the process still ends with the
// signal's usual status. The paths are copied into static buffers while the
// signals are blocked, so that the handler only calls unlink, signal and
// raise. SIGKILL cannot be caught: such a run leaves its files behind.
#pragma once

#include <signal.h>

#include <string>

namespace nork::platform {

// The files that can be registered, one path each: the segment store, and
// the temporary of the file being replaced (a module, the make rules, the
// source map), which are written one at a time.
enum class CleanupFile { kSegmentStore, kReplacement, kCount };

// Installs the handler for SIGTERM, SIGINT and SIGHUP; a signal that the
// process ignores (as under nohup) stays ignored.
void InstallTerminationCleanup();
// Registers the path to remove on a termination signal (relative to the
// current directory at the signal); an empty path clears the registration.
// A path too long for the buffer is not registered.
void RemoveOnTermination(CleanupFile file, const std::string& path);

// Holds the termination signals back while it lives, so that a file can be
// created and registered with no signal in between; a signal that arrives
// meanwhile takes effect when the guard ends.
class TerminationSignalsHeld {
 public:
  TerminationSignalsHeld();
  ~TerminationSignalsHeld();
  TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
  TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace nork::platform
