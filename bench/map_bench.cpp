// One nork filter on a large build's output, from the map read: 2,000
// compiler lines, each with a place in one of the 2,000 modules of the map
// and two places of files the map does not know, and one line of a
// 30,000-character word.
// And the map's file on a map of the size of the 28,000-line document of
// bench/peers: written by the map's own writer and, for comparison, by the
// JSON library's value and dump; read whole and as an outline.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/scratch_dir.h"
#include "engine/generate/source_map_file.h"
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

// One module of 10,685 lines in 2,384 runs taken from one document, with
// stub names as long as the document's: the map of bench/peers' 28,000-line
// document (300 KB).
SourceMap PeersMap() {
  SourceMap map;
  map.settings = "NORK.INI";
  ModuleMap module;
  module.module = "out.txt";
  module.written = ContentDigest(HashKind::kWord, 840'951, 0x855a2073c6fea2fd);
  int64_t line = 1;
  for (int i = 0; i < 2'384; ++i) {
    const int64_t count = i % 3 == 0 ? 1 + i % 10 : 1 + i % 5;
    module.runs.push_back(MapRun{line, count, "../doc.txt", 10 + 11 * i, 4 * (i % 12),
                                 "Report counters " + std::to_string(i % 400)});
    line += count;
  }
  module.lines = line - 1;
  map.modules.push_back(std::move(module));
  map.documents.push_back(
      MapDocument{"../doc.txt", ContentDigest(HashKind::kWord, 1'124'510, 0x717e7c42878c0934)});
  map.rules = "d.mk";
  map.stamp = ".nork.stamp";
  return map;
}

void BM_WriteMap(benchmark::State& state) {
  const SourceMap map = PeersMap();
  for (auto _ : state) benchmark::DoNotOptimize(SourceMapJson(map));
  state.SetLabel(std::to_string(SourceMapJson(map).size()) + " bytes");
}
BENCHMARK(BM_WriteMap)->Unit(benchmark::kMillisecond);

// The same members through the JSON library: its value built, then dumped
// without indentation (its fastest).
void BM_WriteMapThroughLibraryDump(benchmark::State& state) {
  const SourceMap map = PeersMap();
  const auto text = [&map] {
    nlohmann::json modules = nlohmann::json::array();
    for (const ModuleMap& m : map.modules) {
      nlohmann::json runs = nlohmann::json::array();
      for (const MapRun& r : m.runs) {
        runs.push_back({{"line", r.line},
                        {"count", r.count},
                        {"document", r.document},
                        {"document_line", r.document_line},
                        {"shift", r.shift},
                        {"stub", r.stub}});
      }
      modules.push_back({{"module", m.module},
                         {"lines", m.lines},
                         {"size", m.written->size},
                         {"hash", HashText(m.written->hash)},
                         {"runs", std::move(runs)},
                         {"made", nlohmann::json::array()}});
    }
    nlohmann::json documents = nlohmann::json::array();
    for (const MapDocument& d : map.documents) {
      documents.push_back(
          {{"document", d.document}, {"size", d.read.size}, {"hash", HashText(d.read.hash)}});
    }
    const nlohmann::json root = {{"format", "NORK_MAP"},
                                 {"version", map.version},
                                 {"settings", map.settings},
                                 {"modules", std::move(modules)},
                                 {"documents", std::move(documents)},
                                 {"rules", map.rules},
                                 {"stamp", map.stamp}};
    return root.dump();
  };
  for (auto _ : state) benchmark::DoNotOptimize(text());
  state.SetLabel(std::to_string(text().size()) + " bytes");
}
BENCHMARK(BM_WriteMapThroughLibraryDump)->Unit(benchmark::kMillisecond);

void BM_ReadMap(benchmark::State& state) {
  const std::string text = SourceMapJson(PeersMap());
  const bool outline = state.range(0) != 0;
  std::string error;
  for (auto _ : state) benchmark::DoNotOptimize(ParseSourceMap(text, error, outline));
  state.SetLabel(outline ? "outline" : "whole");
}
BENCHMARK(BM_ReadMap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nork
