// Fuzz target: the help-file reader on arbitrary bytes. Every topic of the
// index is decoded and laid out at the help window's width and at a narrow
// one; a context outside the index shows the no-help page, and every laid-out
// cross reference stays inside its line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "ui/help/help_file.h"

namespace nork {
namespace {

void LayOut(const HelpTopic& topic, int width) {
  const HelpLayout layout = LayOutHelpTopic(topic, width);
  fuzz::Require(layout.refs.size() == topic.cross_refs.size());
  for (const HelpRefSpot& spot : layout.refs) {
    fuzz::Require(spot.line >= 0 && static_cast<size_t>(spot.line) < layout.lines.size());
    const std::string& line = layout.lines[static_cast<size_t>(spot.line)];
    fuzz::Require(spot.column >= 0 && spot.length >= 0 &&
                  static_cast<size_t>(spot.column + spot.length) <= line.size());
  }
}

}  // namespace
}  // namespace nork

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nork;
  const HelpFile file(std::string(reinterpret_cast<const char*>(data), size));
  std::uint16_t missing = 0;
  for (const std::uint16_t context : file.Contexts()) {
    fuzz::Require(file.HasTopic(context));
    const HelpTopic topic = file.GetTopic(context);
    LayOut(topic, 64);
    LayOut(topic, 7);
    if (context == missing) ++missing;
  }
  fuzz::Require(!file.HasTopic(missing) && file.GetTopic(missing) == NoHelpTopic());
  return 0;
}
