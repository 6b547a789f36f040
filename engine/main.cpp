// NORK_2, the extraction engine: takes no arguments, reads NORK.INI in the
// current directory, and ends with status 0 whether the run completes or stops.
#include <cstdio>
#include <new>

#include "engine/run_driver.h"
#include "settings/file_access.h"

namespace {

// An output failure outside the checked writers, or memory running out,
// ends the engine with one line on standard error and status 2.
int RuntimeStop(const char* what) {
  std::fprintf(stderr, "NORK_2: %s\n", what);
  return 2;
}

}  // namespace

int main() {
  int status = 0;
  try {
    nork::RUN_ENGINE();
  } catch (const nork::StopRun&) {
    status = 0;
  } catch (const nork::IoError& error) {
    status = RuntimeStop(error.what());
  } catch (const std::bad_alloc&) {
    status = RuntimeStop("out of memory");
  }
  if (!nork::FlushTerminal() && status == 0) {
    status = RuntimeStop("cannot write to standard output");
  }
  return status;
}
