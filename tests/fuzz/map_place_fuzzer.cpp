// Fuzz target: nork filter's place scanner and module lookup on arbitrary
// lines with a fixed map, and nork locate's argument parser on the same
// bytes. Places are found in order inside the line, a line without a mapped
// place comes out as it went in, and every answer stays within its run.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/generate/source_map.h"
#include "tests/fuzz/fuzz_support.h"
#include "tool/map_places.h"

namespace {

using namespace nork;

// Module m.c (also reached as sub/../m.c or through the workspace's absolute
// path): runs at the edges of what the map can hold.
SourceMap FixedMap() {
  ModuleMap m;
  m.module = "m.c";
  m.lines = 1'000'000'000'000'000;
  m.runs = {MapRun{1, 3, "d.txt", 10, 4, "S"},
            MapRun{5, 999'999'999'999'990, "d.txt", 2'147'483'647, -2'147'483'647 - 1, "T"}};
  m.made = {MadeRun{4, 1, std::string(kMadeCommand), "d.txt", 9, "S"}};
  SourceMap map;
  map.modules.push_back(m);
  return map;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Workspace& dir = fuzz::Workspace::Get();
  static MapPlaces map(FixedMap(), dir.path() / "NORK_MAP.JSON");
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  size_t last_end = 0;
  bool any = false;
  for (std::optional<Place> p = NextPlace(text, 0); p; p = NextPlace(text, p->end)) {
    fuzz::Require(p->begin >= last_end && p->end <= text.size() && p->begin < p->end);
    fuzz::Require(!p->path.empty() && !p->line.empty());
    fuzz::Require(p->path.data() == text.data() + p->begin);
    last_end = p->end;
    any = true;
  }

  PlaceFilter filter(&map, dir.path());
  const std::string out = filter.Line(text);
  if (!any) fuzz::Require(out == text);

  const std::optional<LocatePlace> place = ParseLocatePlace(text);
  if (place && place->line) {
    const ModuleMap* module = map.Find(place->module, dir.path());
    if (module != nullptr) {
      const MapLookup found = LookUpLine(*module, *place->line);
      fuzz::Require(found.run == nullptr || (found.run->line <= *place->line &&
                                             *place->line - found.run->line < found.run->count));
    }
  }
  return 0;
}
