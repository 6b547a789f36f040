// Settings files, engine runs and run reports as the end-to-end tests build,
// start and compare them.
#pragma once

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace nork::testing {

// The bytes of the settings file that the settings library writes for s.
inline std::string SettingsFileText(const SETTINGS& s) {
  TempDir scratch;
  TextWriter f;
  f.OpenWrite(scratch / "NORK.INI");
  WRITE_SETTINGS(f, s);
  f.Close();
  return scratch.Read("NORK.INI");
}

// Default settings that report to the terminal and the report file, with the
// given source documents.
inline SETTINGS ReportingSettings(const std::vector<std::string>& sources) {
  SETTINGS s = DefaultSettings();
  s.DESTINATION = MakeText("BOTH");
  s.INPUT_COUNT = static_cast<int16_t>(sources.size());
  for (size_t i = 0; i < sources.size(); ++i) s.INPUT_FILES[i] = MakeFileSpec(sources[i]);
  return s;
}

// Runs the engine in dir with the message file that the build put beside it.
inline ProgramResult RunEngineBeside(const std::string& engine, const TempDir& dir) {
  ProgramOptions options;
  options.env = {{"NORK_DIR", std::filesystem::path(engine).parent_path().string()}};
  return RunProgram(engine, dir.path().string(), options);
}

// A run report with its elapsed-time figure masked: it differs from run to run.
inline std::string MaskTime(const std::string& text) {
  return std::regex_replace(text, std::regex("time :[ 0-9.-]+ Sec\\."), "time :#### Sec.");
}

}  // namespace nork::testing
