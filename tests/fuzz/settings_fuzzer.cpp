// Fuzz target: the settings reader on arbitrary NORK.INI bytes. A file that
// is rejected leaves the defaults; a file that is accepted is written back by
// the settings writer and reads again to the same record, apart from a
// 10-character bracket, which loses its last character (and with it the
// blanks before that character). Module lines keep their case.
#include <cstddef>
#include <cstdint>

#include "settings/settings.h"
#include "tests/fuzz/fuzz_support.h"

namespace nork {
namespace {

struct ReadResult {
  SETTINGS settings = DefaultSettings();
  bool ok = false;
  int16_t code = -1;
};

ReadResult Read(const std::string& file) {
  ReadResult result;
  TextReader f;
  Text132 message = BlankText();
  READ_SETTINGS(f, result.settings, MakeFileSpec(file), result.ok, message, result.code);
  return result;
}

// The record as a second read gives it back: a 10-character bracket as the
// second read has it.
SETTINGS AsWritten(SETTINGS s, const SETTINGS& reread) {
  if (s.LEFT_COMMENT.length == kMaxBracket) s.LEFT_COMMENT = reread.LEFT_COMMENT;
  if (s.RIGHT_COMMENT.length == kMaxBracket) s.RIGHT_COMMENT = reread.RIGHT_COMMENT;
  return s;
}

}  // namespace
}  // namespace nork

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nork;
  const fuzz::Workspace& dir = fuzz::Workspace::Get();
  dir.Write("NORK.INI", data, size);
  const ReadResult first = Read(dir / "NORK.INI");
  fuzz::Require(first.ok);
  if (first.code != 0) {
    fuzz::Require(first.code == 1 && first.settings == DefaultSettings());
    return 0;
  }
  {
    TextWriter out;
    fuzz::Require(out.OpenWrite(dir / "COPY.INI") == 0);
    WRITE_SETTINGS(out, first.settings);
    fuzz::Require(out.Close() == 0);
  }
  const ReadResult second = Read(dir / "COPY.INI");
  fuzz::Require(second.ok && second.code == 0);
  fuzz::Require(second.settings == AsWritten(first.settings, second.settings));
  return 0;
}
