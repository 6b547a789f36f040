// NORK_2, the extraction engine: reads NORK.INI (or the settings file named
// by --settings) in the current directory and writes the modules it selects.
// Exit status: 0 after a completed run, 1 after one with findings under
// --strict, 2 after a stop, an unreadable input or a usage error.
#include <cstdio>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "engine/command_line.h"
#include "engine/run_driver.h"
#include "platform/termination_cleanup.h"
#include "settings/file_access.h"

namespace {

// An output failure outside the checked writers, or memory running out,
// ends the engine with one line on standard error and status 2.
int RuntimeStop(const char* what) {
  std::fprintf(stderr, "NORK_2: %s\n", what);
  return nork::kStatusFailed;
}

int Run(const nork::EngineOptions& options) {
  switch (options.action) {
    case nork::EngineOptions::Action::kHelp:
      std::cout << nork::HelpText();
      return nork::kStatusCompleted;
    case nork::EngineOptions::Action::kVersion:
      std::cout << "NORK_2 " << NORK_VERSION << '\n';
      return nork::kStatusCompleted;
    case nork::EngineOptions::Action::kRun:
      break;
  }
  // A run ended by SIGTERM, SIGINT or SIGHUP leaves no module temporary and
  // no NORK_SEG.TMP.
  nork::platform::InstallTerminationCleanup();
  try {
    return nork::RUN_ENGINE(options);
  } catch (const nork::StopRun&) {
    return nork::kStatusFailed;
  } catch (const nork::IoError& error) {
    return RuntimeStop(error.what());
  } catch (const std::bad_alloc&) {
    return RuntimeStop("out of memory");
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::string error;
  const std::optional<nork::EngineOptions> options =
      nork::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::cerr << "NORK_2: " << error << '\n' << nork::UsageText();
    return nork::kStatusFailed;
  }
  int status = Run(*options);
  std::cout.flush();
  if (!std::cout && status != nork::kStatusFailed) {
    status = RuntimeStop("cannot write to standard output");
  }
  return status;
}
