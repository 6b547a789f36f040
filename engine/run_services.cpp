#include "engine/run_services.h"

#include <exception>
#include <filesystem>

#include "engine/diag/diagnostics.h"
#include "engine/scan/line_recognizer.h"
#include "engine/scan/option_scanner.h"
#include "engine/text/segment_store.h"
#include "engine/text/source_file_table.h"
#include "engine/text/string_package.h"
#include "platform/termination_cleanup.h"
#include "settings/file_access.h"

namespace nork {

RunServices::RunServices(StorePlace store) : exceptions_at_start_(std::uncaught_exceptions()) {
  FT_INIT();
  if (store == StorePlace::kMemory) {
    ST_INIT_IN_MEMORY();
  } else {
    // Registered before it exists: runs in a directory take turns, so a store
    // found there is this run's or one a killed run left.
    platform::RemoveOnTermination(platform::CleanupFile::kSegmentStore,
                                  std::filesystem::absolute(kSegmentStoreName).string());
    ST_INIT();
  }
  SP_INIT();
  SCAN_LINE_INIT();
  SCAN_OPTIONS_INIT();
  DIAGNOST_INIT();
}

RunServices::~RunServices() {
  if (finished_) return;
  platform::RemoveOnTermination(platform::CleanupFile::kSegmentStore, "");
  if (std::uncaught_exceptions() > exceptions_at_start_) {
    FT_ABANDON_MODULE();
    try {
      ST_FLUSH();
    } catch (const StopRun&) {
      // the disk-full line is already on the terminal
    }
    return;
  }
  FT_ABANDON_MODULE();
  try {
    ST_DONE();
  } catch (const std::exception&) {
    // a store that cannot be erased at teardown is left behind
  }
}

void RunServices::Finish() {
  finished_ = true;
  ST_DONE();
  platform::RemoveOnTermination(platform::CleanupFile::kSegmentStore, "");
}

}  // namespace nork
