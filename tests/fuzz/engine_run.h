// One whole engine run on a fuzzed document, for the engine's fuzz targets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace nork::fuzz {

// Settings for one run of document DOC.TXT: the given syntax, the report
// copied to NORK.RPT, every main stub written under the directory m/.
SETTINGS RunSettings(const TEXT_LINE& left, const TEXT_LINE& right, char command,
                     const TEXT_LINE& end, char marker);

// Writes the document and NORK.INI into a cleared workspace and runs the
// engine there. A stop through STOP_RUN is a normal end. Every ".." of the
// document becomes "._", so that no FILE name leaves the workspace.
void RunEngineOn(std::string_view document, const SETTINGS& settings);

}  // namespace nork::fuzz
