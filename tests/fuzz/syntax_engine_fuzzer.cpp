// Fuzz target: a whole engine run under a syntax taken from the input. The
// first line holds five words separated by single blanks: the left bracket
// and the right bracket without the command character, the command
// character, the END string and the option marker ("/* */ * ENDOF #"). The
// rest of the input is the document. A syntax that the settings checks
// refuse ends the input early.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"
#include "tests/fuzz/engine_run.h"

namespace {

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t start = 0;
  for (size_t blank = line.find(' '); blank != std::string_view::npos;
       blank = line.find(' ', start)) {
    words.push_back(line.substr(start, blank - start));
    start = blank + 1;
  }
  words.push_back(line.substr(start));
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nork;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t line_end = input.find('\n');
  if (line_end == std::string_view::npos || input.substr(0, line_end).find('\r') != input.npos) {
    return 0;
  }
  const std::vector<std::string_view> words = Words(input.substr(0, line_end));
  if (words.size() != 5 || words[2].size() != 1 || words[4].size() != 1) return 0;
  const char command = words[2][0];
  const char marker = words[4][0];
  const std::string left = std::string(words[0]) + command;
  const std::string right = command + std::string(words[1]);
  if (left.size() > kMaxBracket || right.size() > kMaxBracket || words[3].size() > kMaxBracket) {
    return 0;
  }
  const TEXT_LINE end = MakeTextLine(words[3]);
  if (!SYNTAX_OK(MakeTextLine(left), MakeTextLine(right), end, command, marker)) return 0;
  fuzz::RunEngineOn(
      input.substr(line_end + 1),
      fuzz::RunSettings(MakeTextLine(left), MakeTextLine(right), command, end, marker));
  return 0;
}
