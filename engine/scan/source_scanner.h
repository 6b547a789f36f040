// The scanning phase: checks that every source file opens, then reads the
// files in order, hands each command line found between stubs to the stub
// builder and reports the lines between stubs that look like broken command
// lines.
#pragma once

#include "engine/scan/stub_tables.h"
#include "settings/settings.h"

namespace nork {

// Fills list, whose links are both none on entry. Scans nothing when any
// source file fails its check.
void SCAN_FILES(STUB_LIST& list, const SETTINGS& settings);

}  // namespace nork
