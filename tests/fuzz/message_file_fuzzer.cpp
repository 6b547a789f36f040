// Fuzz target: the message file reader. The input bytes are NORK_MSG.DAT;
// DIAGNOST_INIT loads them, and one diagnostic under each tag the file holds
// (and one under a tag it lacks) is printed by DIAGNOST_EXIT.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/diag/diagnostics.h"
#include "engine/diag/message_file.h"
#include "engine/text/segment_store.h"
#include "engine/text/source_file_table.h"
#include "engine/text/string_package.h"
#include "tests/fuzz/fuzz_support.h"

namespace nork {
namespace {

// The tags of the file as the reader sees them.
MessageTable Tags(const std::string& file) {
  MessageTable table;
  TextReader f;
  fuzz::Require(f.OpenRead(file) == 0);
  ReadMessageFile(f, table);
  return table;
}

// The first line of a one-line source document, as a diagnostic points at it.
LINE_RECORD SourceLine(const fuzz::Workspace& dir) {
  dir.Write("S.TXT", "  a line with a fault\n");
  fuzz::Require(FT_OPEN_SOURCE(MakeFileSpec("S.TXT")) == 0);
  LINE_RECORD line{};
  FT_GET_LN(line);
  FT_CLOSE_SOURCE();
  return line;
}

}  // namespace
}  // namespace nork

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nork;
  const fuzz::Workspace& dir = fuzz::Workspace::Get();
  static const bool env_set = setenv("NORK_DIR", dir.path().c_str(), 1) == 0;
  fuzz::Require(env_set);
  const fuzz::Inside inside;
  dir.Write("NORK_MSG.DAT", data, size);
  const MessageTable table = Tags(dir / "NORK_MSG.DAT");
  fuzz::Require(table.loaded >= 0 && table.loaded <= kMessageRecords);

  FT_INIT();
  ST_INIT();
  SP_INIT();
  DIAGNOST_INIT();
  const LINE_RECORD line = SourceLine(dir);
  ST_SEGMENT no_segment;
  ST_INIT_SEG(no_segment);
  const TEXT_LINE argument = MakeTextLine("ARGUMENT");
  for (int k = 0; k < table.loaded; ++k) {
    const LocationTag& tag = table.records[static_cast<size_t>(k)].tag;
    DIAGNOST_ENTRY(kError, std::string_view(tag.data(), tag.size()), line, no_segment, argument);
  }
  DIAGNOST_ENTRY(kWarning, "NO SUCH TAG (0)", line, no_segment, argument);
  DIAGNOST_EXIT();
  ST_DONE();
  return 0;
}
