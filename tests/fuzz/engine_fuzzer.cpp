// Fuzz target: a whole engine run on arbitrary document bytes under the
// default syntax.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tests/fuzz/engine_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nork;
  static const SETTINGS settings =
      fuzz::RunSettings(MakeTextLine("(**"), MakeTextLine("**)"), '*', MakeTextLine("ENDOF"), '#');
  fuzz::RunEngineOn(std::string_view(reinterpret_cast<const char*>(data), size), settings);
  return 0;
}
