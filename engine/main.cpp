// NORK_2, the extraction engine: reads NORK.INI (or the settings file named
// by --settings) in the current directory and writes the modules it selects.
// Exit status: 0 after a completed run, 1 after one with findings under
// --strict, 2 after a stop, an unreadable input or a usage error.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/command_line.h"
#include "engine/run_driver.h"
#include "platform/termination_cleanup.h"

namespace {

// Help and version go to standard output directly; no run has started.
int Print(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    return nork::RuntimeStop("cannot write to standard output");
  }
  return nork::kStatusCompleted;
}

int Run(const nork::EngineOptions& options) {
  switch (options.action) {
    case nork::EngineOptions::Action::kHelp:
      return Print(nork::HelpText());
    case nork::EngineOptions::Action::kVersion:
      return Print(std::string("NORK_2 ") + NORK_VERSION + "\n");
    case nork::EngineOptions::Action::kRun:
      break;
  }
  // A run ended by SIGTERM, SIGINT or SIGHUP leaves no module temporary and
  // no NORK_SEG.TMP.
  nork::platform::InstallTerminationCleanup();
  return nork::RunToStatus(options);
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const std::optional<nork::EngineOptions> options =
      nork::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fputs(("NORK_2: " + error + "\n" + nork::UsageText()).c_str(), stderr);
    return nork::kStatusFailed;
  }
  return Run(*options);
}
