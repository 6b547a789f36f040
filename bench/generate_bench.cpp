// Writing modules: GENMOD on an analysed structure, from the first line
// expanded to the module file closed. Repeated runs write the same content,
// so after the first one the module file is compared and left in place.
// The WithMap cases also record the source map and write NORK_MAP.JSON.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "bench/scratch_dir.h"
#include "engine/analysis/analyser.h"
#include "engine/generate/module_generator.h"
#include "engine/generate/source_map_file.h"
#include "engine/run_services.h"
#include "engine/scan/source_scanner.h"
#include "engine/scan/stub_tables.h"
#include "settings/file_access.h"
#include "settings/settings.h"

namespace nork {
namespace {

// A main stub with `slots` slots, each filled by one shared stub of 100
// lines: slots * 102 + 2 module lines.
void SharedStub(std::ostream& out, int slots) {
  out << "(*** M #FILE \"m.out\" ***)\n";
  for (int i = 0; i < slots; ++i) out << "  (*** X ***)\n";
  out << "(*** ENDOF ***)\n(*** X ***)\n";
  for (int i = 0; i < 100; ++i) out << "x := x + " << i << "; { a line of code }\n";
  out << "(*** ENDOF ***)\n";
}

// A main stub with one slot filled by a chain of `twins` stubs of 3 lines:
// twins * 5 + 2 module lines.
void TwinChain(std::ostream& out, int twins) {
  out << "(*** M #FILE \"m.out\" ***)\n  (*** T #MULTIPLE ***)\n(*** ENDOF ***)\n";
  for (int i = 0; i < twins; ++i) {
    out << "(*** T ***)\na := " << i << ";\nb := a;\nc := b;\n(*** ENDOF ***)\n";
  }
}

// `per_item` module lines for each of the n items, plus the main stub's two;
// with `map`, the source map is recorded and written as NORK_2 --map does.
void Genmod(benchmark::State& state, void (*write)(std::ostream&, int), int per_item, bool map) {
  const int n = static_cast<int>(state.range(0));
  ScratchDir dir;
  {
    std::ofstream out("doc.txt");
    write(out, n);
  }
  SETTINGS settings = DefaultSettings();
  settings.INPUT_COUNT = 1;
  settings.INPUT_FILES[0] = MakeFileSpec("doc.txt");
  setenv("NORK_DIR", "no-messages", 1);
  std::ostream quiet(nullptr);
  SetTerminal(&quiet);
  RunServices services;
  STUB_LIST list{nullptr, nullptr};
  SCAN_FILES(list, settings);
  ANALYSE(list);
  for (auto _ : state) {
    SetMapRecording(map, &settings);
    GENMOD(list, settings);
    std::string error;
    if (map && !WriteSourceMap("NORK_MAP.JSON", RecordedMap(), error)) state.SkipWithError("map");
  }
  SetMapRecording(false);
  services.Finish();
  SetTerminal(nullptr);
  if (std::filesystem::file_size("m.out") == 0) state.SkipWithError("no module written");
  state.SetItemsProcessed(state.iterations() * (int64_t{n} * per_item + 2));
}
void BM_Genmod(benchmark::State& state, void (*write)(std::ostream&, int), int per_item) {
  Genmod(state, write, per_item, false);
}
void BM_GenmodWithMap(benchmark::State& state, void (*write)(std::ostream&, int), int per_item) {
  Genmod(state, write, per_item, true);
}
BENCHMARK_CAPTURE(BM_Genmod, SharedStub, &SharedStub, 102)->Arg(10)->Arg(100)->Arg(250);
BENCHMARK_CAPTURE(BM_Genmod, TwinChain, &TwinChain, 5)->Arg(100)->Arg(1000)->Arg(5000);
BENCHMARK_CAPTURE(BM_GenmodWithMap, SharedStub, &SharedStub, 102)->Arg(10)->Arg(100)->Arg(250);
BENCHMARK_CAPTURE(BM_GenmodWithMap, TwinChain, &TwinChain, 5)->Arg(100)->Arg(1000)->Arg(5000);

}  // namespace
}  // namespace nork
