// Fuzz target: the terminal's key decoder on arbitrary input bytes, read as
// the terminal reads them when the terminal library passes them on one by
// one: a byte alone is a key (or none), an Escape starts a sequence that is
// read to its end, to the end of the input or to its length limit.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_support.h"
#include "ui/event.h"
#include "ui/terminal_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nork;
  constexpr uint8_t kEscape = 27;
  size_t pos = 0;
  while (pos < size) {
    const uint8_t byte = data[pos++];
    if (byte != kEscape) {
      TranslateCursesKey(byte);
      continue;
    }
    const size_t start = pos;
    const uint16_t key = ReadEscapeSequence(
        [&](bool) { return pos < size ? static_cast<int>(data[pos++]) : kNoInput; });
    const size_t read = pos - start;
    fuzz::Require(read <= kLongestEscapeSequence);
    // An Escape with nothing after it is the Esc key.
    if (read == 0) fuzz::Require(key == kbEsc);
  }
  return 0;
}
