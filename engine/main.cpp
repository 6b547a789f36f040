// NORK_2, the extraction engine: takes no arguments, reads NORK.INI in the
// current directory, and ends with status 0 whether the run completes or stops.
#include <cstdio>
#include <iostream>
#include <new>

#include "engine/run_driver.h"
#include "engine/text/segment_store.h"
#include "engine/text/source_file_table.h"
#include "settings/file_access.h"

namespace {

// An output failure outside the checked writers, or memory running out,
// ends the engine with one line on standard error and status 2.
int RuntimeStop(const char* what) {
  std::fprintf(stderr, "NORK_2: %s\n", what);
  return 2;
}

// A run that ends early keeps every stored line in NORK_SEG.TMP and leaves
// no half-written module file behind.
void SettleAfterStop() {
  nork::FT_ABANDON_MODULE();
  try {
    nork::ST_FLUSH();
  } catch (const nork::StopRun&) {
    // the disk-full line is already on the terminal
  }
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  int status = 0;
  try {
    nork::RUN_ENGINE();
  } catch (const nork::StopRun&) {
    SettleAfterStop();
    status = 0;
  } catch (const nork::IoError& error) {
    SettleAfterStop();
    status = RuntimeStop(error.what());
  } catch (const std::bad_alloc&) {
    SettleAfterStop();
    status = RuntimeStop("out of memory");
  }
  std::cout.flush();
  if (!std::cout && status == 0) status = RuntimeStop("cannot write to standard output");
  return status;
}
