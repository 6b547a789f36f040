// Analysis of generated documents: many distinct names, expansion trees that
// share their sub-stubs along exponentially many paths, and long twin chains.
// Each iteration analyses a freshly built stub list; only ANALYSE is timed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/analysis/analyser.h"
#include "engine/run_services.h"
#include "engine/scan/stub_tables.h"
#include "engine/text/segment_store.h"
#include "engine/text/source_file_table.h"
#include "engine/text/string_package.h"
#include "settings/file_access.h"

namespace nork {
namespace {

std::optional<RunServices> g_services;

// The services of a fresh run, in a scratch directory (the segment store
// writes NORK_SEG.TMP into the current directory) with a silent terminal.
// The previous run's services end first, outside the timed part.
void StartServices() {
  static const std::filesystem::path scratch = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "nork-bench-XXXXXX").string();
    std::filesystem::path dir = mkdtemp(pattern.data());
    std::filesystem::current_path(dir);
    static std::ostream quiet(nullptr);
    SetTerminal(&quiet);
    std::atexit([] {
      g_services.reset();
      std::error_code ignored;
      std::filesystem::remove_all(scratch, ignored);
    });
    return dir;
  }();
  g_services.reset();
  g_services.emplace();
}

class Document {
 public:
  Document() { StartServices(); }

  STUB* Stub(SP_STRING name) {
    STUB* stub = NewStub();
    stub->name = name;
    stub->command = Line();
    if (list_.first == nullptr) {
      list_.first = stub;
    } else {
      list_.last->next = stub;
    }
    list_.last = stub;
    return stub;
  }

  // Slots share the descriptor of the name they call for, as the string
  // space could not hold a second copy of 10,000 names.
  SLOT* Slot(STUB* stub, SP_STRING name) {
    SLOT* slot = NewSlot();
    slot->name = name;
    slot->command = Line();
    slot->options.MULTIPLE_FLAG = true;
    SLOT** tail = &stub->slots;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = slot;
    return slot;
  }

  static SP_STRING Name(std::string_view text) {
    SP_STRING s;
    SP_INIT_STR(s);
    for (char c : text) SP_ADD_CHAR(c, s);
    return s;
  }

  static void MakeMain(STUB* stub) { stub->options.FILE_NAME = Name("OUT"); }

  STUB_LIST& list() { return list_; }

 private:
  ST_SEGMENT Line() {
    LINE_RECORD line{};
    line.text[0] = 'x';
    line.length = 1;
    line.line_id = ++line_id_;
    ST_SEGMENT segment;
    ST_PUT_SEG(line, segment);
    return segment;
  }

  STUB_LIST list_{nullptr, nullptr};
  int32_t line_id_ = 0;
};

std::string Base36(int value) {
  const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string text;
  do {
    text.insert(text.begin(), digits[value % 36]);
    value /= 36;
  } while (value > 0);
  return text;
}

// n distinct names; stub i fills the slots of stub (i - 1) / 2, a tree of
// n - 1 slots below one main stub, listed with the slots' names in reverse.
void DistinctNames(Document& doc, int n) {
  std::vector<SP_STRING> names;
  for (int i = 0; i < n; ++i) names.push_back(Document::Name("N" + Base36(i)));
  std::vector<STUB*> stubs;
  for (int i = n - 1; i >= 0; --i) stubs.push_back(doc.Stub(names[static_cast<size_t>(i)]));
  Document::MakeMain(stubs.back());
  for (int i = 1; i < n; ++i) doc.Slot(stubs[static_cast<size_t>(n - 1 - (i - 1) / 2)], names[i]);
}

// levels of two stubs each; both stubs of a level fill both slots of each
// stub of the level above: 2^levels paths, 4 * levels slot links.
void SharedSubStubs(Document& doc, int levels) {
  std::vector<SP_STRING> names;
  for (int i = 0; i < 2 * levels; ++i) names.push_back(Document::Name("L" + Base36(i)));
  STUB* top = doc.Stub(Document::Name("TOP"));
  Document::MakeMain(top);
  doc.Slot(top, names[0]);
  doc.Slot(top, names[1]);
  for (int level = 0; level < levels; ++level) {
    for (int k = 0; k < 2; ++k) {
      STUB* stub = doc.Stub(names[static_cast<size_t>(2 * level + k)]);
      if (level + 1 == levels) continue;
      doc.Slot(stub, names[static_cast<size_t>(2 * level + 2)]);
      doc.Slot(stub, names[static_cast<size_t>(2 * level + 3)]);
    }
  }
}

// One name with n twins: a quarter LEADER, a quarter TRAILER, a separator
// second, a DEFAULT third; the main stub's slot takes them all.
void LongTwinChain(Document& doc, int n) {
  const SP_STRING name = Document::Name("TWIN");
  STUB* main = doc.Stub(Document::Name("MAIN"));
  Document::MakeMain(main);
  doc.Slot(main, name);
  for (int i = 0; i < n; ++i) {
    OPTIONS& options = doc.Stub(name)->options;
    options.LEADER_FLAG = i % 4 == 0;
    options.TRAILER_FLAG = i % 4 == 1;
    options.SEPARATOR_FLAG = i == 2;
    options.DEFAULT_FLAG = i == 3;
  }
}

template <void (*Build)(Document&, int)>
void BM_Analyse(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Document doc;
    Build(doc, n);
    state.ResumeTiming();
    ANALYSE(doc.list());
  }
  state.SetComplexityN(n);
}

BENCHMARK(BM_Analyse<DistinctNames>)
    ->Name("Analyse/DistinctNames")
    ->RangeMultiplier(2)
    ->Range(1250, 10000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();
BENCHMARK(BM_Analyse<SharedSubStubs>)
    ->Name("Analyse/SharedSubStubs")
    ->DenseRange(10, 40, 10)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();
BENCHMARK(BM_Analyse<LongTwinChain>)
    ->Name("Analyse/LongTwinChain")
    ->RangeMultiplier(2)
    ->Range(1250, 10000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

}  // namespace
}  // namespace nork
