// Fuzz target: the source-map reader on arbitrary bytes. A map it accepts is
// written again and read back to the same text, its outline is the same map
// without the modules' lines, and every line of every module (and the lines
// just outside) can be looked up: a run found holds the line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/generate/source_map_file.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nork;
  const fuzz::Workspace& dir = fuzz::Workspace::Get();
  dir.Write("NORK_MAP.JSON", data, size);
  std::string error;
  const std::optional<SourceMap> map = ReadSourceMap(dir / "NORK_MAP.JSON", error);
  if (!map) {
    fuzz::Require(!error.empty());
    return 0;
  }
  const std::string text = SourceMapJson(*map);
  dir.Write("again.json", text);
  const std::optional<SourceMap> again = ReadSourceMap(dir / "again.json", error);
  fuzz::Require(again.has_value() && SourceMapJson(*again) == text);
  const std::optional<SourceMap> outline = ReadSourceMap(dir / "NORK_MAP.JSON", error, true);
  SourceMap without_lines = *map;
  for (ModuleMap& module : without_lines.modules) {
    module.runs.clear();
    module.made.clear();
  }
  fuzz::Require(outline.has_value() && SourceMapJson(*outline) == SourceMapJson(without_lines));
  for (const ModuleMap& module : map->modules) {
    fuzz::Require(FindModule(*map, module.module) != nullptr);
    const int64_t last = std::min<int64_t>(module.lines, 2'000) + 1;
    for (int64_t line = 0; line <= last; ++line) {
      const MapLookup found = LookUpLine(module, line);
      fuzz::Require(found.run == nullptr ||
                    (found.run->line <= line && line < found.run->line + found.run->count));
    }
  }
  return 0;
}
