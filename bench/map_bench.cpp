// One nork filter on a large build's output, from the map read: 2,000
// compiler lines, each with a place in one of the 2,000 modules of the map
// and two places of files the map does not know, and one line of a
// 30,000-character word.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/scratch_dir.h"
#include "tool/map_places.h"

namespace nork {
namespace {

constexpr int kModules = 2'000;

SourceMap ManyModules() {
  SourceMap map;
  for (int i = 0; i < kModules; ++i) {
    ModuleMap module;
    module.module = "src/m" + std::to_string(i) + ".c";
    module.lines = 100;
    module.runs.push_back(MapRun{1, 100, "doc.txt", 10 * i, 4, "Stub"});
    map.modules.push_back(std::move(module));
  }
  return map;
}

void BM_FilterCompilerOutput(benchmark::State& state) {
  ScratchDir dir;
  const SourceMap modules = ManyModules();
  std::vector<std::string> lines;
  for (int i = 0; i < kModules; ++i) {
    lines.push_back("src/m" + std::to_string(i) + ".c:" + std::to_string(i % 100 + 1) +
                    ":7: error: 'x' undeclared, see stdio.h:12 and util.h:4");
  }
  lines.push_back(std::string(30'000, 'w') + " m.c:1");
  for (auto _ : state) {
    MapPlaces map(modules, std::filesystem::current_path() / "NORK_MAP.JSON");
    PlaceFilter filter(&map, std::filesystem::current_path());
    size_t bytes = 0;
    for (const std::string& line : lines) bytes += filter.Line(line).size();
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_FilterCompilerOutput)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nork
