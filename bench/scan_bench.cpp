// Scanning a document of many stubs: recognition, option scanning and stub
// building together, from the first line read to the last record built.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "bench/scratch_dir.h"
#include "engine/run_services.h"
#include "engine/scan/source_scanner.h"
#include "engine/scan/stub_tables.h"
#include "settings/file_access.h"
#include "settings/settings.h"

namespace nork {
namespace {

// Per stub: a documentation line, a command line with options, code, a
// slot with an option, more code and the END line. Five lines are stored.
void WriteDocument(const std::string& name, int stubs) {
  std::ofstream out(name);
  for (int i = 0; i < stubs; ++i) {
    out << "Some documentation about part " << i << " of the program.\n"
        << "(*** S" << i << " #INDENT ON #LI ***)\n"
        << "    x := " << i << ";\n"
        << "    (*** P #OPTIONAL ***)\n"
        << "    y := x + 1;\n"
        << "(*** ENDOF ***)\n";
  }
}

void BM_ScanStubs(benchmark::State& state) {
  const int stubs = static_cast<int>(state.range(0));
  ScratchDir dir;
  WriteDocument("doc.txt", stubs);
  SETTINGS settings = DefaultSettings();
  settings.INPUT_COUNT = 1;
  settings.INPUT_FILES[0] = MakeFileSpec("doc.txt");
  setenv("NORK_DIR", "no-messages", 1);
  std::ostream quiet(nullptr);
  SetTerminal(&quiet);
  for (auto _ : state) {
    RunServices services;
    STUB_LIST list{nullptr, nullptr};
    SCAN_FILES(list, settings);
    benchmark::DoNotOptimize(list.last);
  }
  SetTerminal(nullptr);
  state.SetComplexityN(stubs);
  state.SetItemsProcessed(state.iterations() * stubs);
}
BENCHMARK(BM_ScanStubs)->RangeMultiplier(2)->Range(512, 4096)->Complexity(benchmark::oN);

}  // namespace
}  // namespace nork
