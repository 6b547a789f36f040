// What every run does before it scans, the same for NORK_2 and for the tools
// that analyse documents as a run does (nork check, xref, graph, stitch, the
// language server): the report starts closed and without notes, quiet or not,
// locations go to the caller's sink; runs in one directory take turns (the
// directory lock, so that they never share NORK_SEG.TMP) and module
// temporaries that a killed run left go first. The settings file is then read
// with its notes (a rejected file, ignored document or module entries), each
// told as a report line and a location and counted as a finding, so that a
// run and nork check find the same.
#pragma once

#include <string>
#include <string_view>

#include "engine/text/report.h"
#include "platform/directory_lock.h"
#include "settings/settings.h"

namespace nork {

class RunSetup {
 public:
  RunSetup(bool quiet, LocationSink sink);
  ~RunSetup();
  RunSetup(const RunSetup&) = delete;
  RunSetup& operator=(const RunSetup&) = delete;

  // Reads `file` into `settings` (the defaults where the file is rejected).
  // False when it cannot be read: the engine's report lines say so, or, for
  // a tool (`program` not empty), one line "PROGRAM: cannot read the settings
  // file FILE: REASON"; a missing file adds how to write one.
  bool ReadSettings(const std::string& file, SETTINGS& settings, std::string_view program = {});
  // Gives the directory's turn to the next run before the object ends (a
  // run whose store is kept in memory no longer needs it).
  void ReleaseTurn() { turn_.Release(); }

 private:
  platform::DirectoryLock turn_{"."};
};

}  // namespace nork
