// The scanning phase: checks that every source file opens, then reads the
// files in order, hands each command line found between stubs to the stub
// builder and reports the lines between stubs that look like broken command
// lines.
#pragma once

#include <string_view>

#include "engine/scan/stub_tables.h"
#include "settings/settings.h"

namespace nork {

// Fills list, whose links are both none on entry. Scans nothing when any
// source file fails its check. A document without command lines is a
// finding, told with the name of the settings file that set the syntax.
void SCAN_FILES(STUB_LIST& list, const SETTINGS& settings,
                std::string_view settings_file = "NORK.INI");

}  // namespace nork
