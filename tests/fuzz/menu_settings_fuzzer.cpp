// Fuzz target: the menu's settings round trip on arbitrary settings-file
// bytes. The file is read as the menu reads it (a rejected file gives the
// defaults), turned into the menu's record and back, and written; the written
// file must survive the same round trip unchanged, byte for byte and record
// for record.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "menu/menu_data.h"
#include "settings/settings.h"
#include "tests/fuzz/fuzz_support.h"

namespace nork {
namespace {

// The menu's record of a settings file.
TMenuData Load(const std::string& file) {
  SETTINGS s = DefaultSettings();
  TextReader f;
  bool ok = false;
  int16_t code = 0;
  Text132 message = BlankText();
  READ_SETTINGS(f, s, MakeFileSpec(file), ok, message, code);
  fuzz::Require(ok);
  TMenuData d;
  SettingsToMenuData(s, d);
  return d;
}

// The settings file the menu writes for d, as its bytes.
std::string Save(const TMenuData& d, const std::string& file) {
  SETTINGS s = DefaultSettings();
  MenuDataToSettings(d, s);
  TextWriter out;
  fuzz::Require(out.OpenWrite(file) == 0);
  WRITE_SETTINGS(out, s);
  fuzz::Require(out.Close() == 0);
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace
}  // namespace nork

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nork;
  const fuzz::Workspace& dir = fuzz::Workspace::Get();
  dir.Write("GIVEN.INI", data, size);
  const TMenuData first = Load(dir / "GIVEN.INI");
  const std::string written = Save(first, dir / "FIRST.INI");
  const TMenuData second = Load(dir / "FIRST.INI");
  const std::string rewritten = Save(second, dir / "SECOND.INI");
  fuzz::Require(rewritten == written);
  fuzz::Require(SameMenuData(Load(dir / "SECOND.INI"), second));
  return 0;
}
