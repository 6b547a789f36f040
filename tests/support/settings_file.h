// Settings files and run reports as the end-to-end tests build and compare them.
#pragma once

#include <regex>
#include <string>

#include "settings/settings.h"
#include "tests/support/temp_dir.h"

namespace nork::testing {

// The bytes of the settings file that the settings library writes for s.
inline std::string SettingsFileText(const SETTINGS& s) {
  TempDir scratch;
  TextFile f;
  f.OpenWrite(scratch / "NORK.INI");
  WRITE_SETTINGS(f, s);
  f.Close();
  return scratch.Read("NORK.INI");
}

// A run report with its elapsed-time figure masked: it differs from run to run.
inline std::string MaskTime(const std::string& text) {
  return std::regex_replace(text, std::regex("time :[ 0-9.-]+ Sec\\."), "time :#### Sec.");
}

}  // namespace nork::testing
