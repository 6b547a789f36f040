// Stub building: from a command line found between stubs, reads on through
// the stub that it opens, stores its command and code lines in the segment
// store, appends its STUB and SLOT records to the list and has the options of
// every command read once the command is complete.
#pragma once

#include <cstdint>

#include "engine/scan/line_recognizer.h"
#include "engine/scan/stub_tables.h"
#include "engine/text/source_file_table.h"
#include "settings/settings.h"

namespace nork {

// The state of one call; also the kind of options scan it asks for.
enum BUILD_STATE : int16_t {
  STUB_HEADER = 0,  // the current stub's command segment is open
  SLOT_HEADER = 1,  // the current slot's command segment is open
  CODE = 2,         // code lines go to the current slot record
  ENDED = 3,        // the stub met its END line
};

// line: the CMD_LINE that opens the stub, with result as SCAN_LINE left it
// and its name still in the collecting buffer. Returns after the line that
// ended the stub (or chain of QUICK stubs), or at the end of the source file.
void BUILD_C_S(STUB_LIST& list, const SETTINGS& settings, const LINE_RECORD& line,
               SCAN_RESULT result);

}  // namespace nork
