// The documents of a settings file, scanned and analysed as a run does it,
// without writing a module: for nork check, xref and graph. The run's report
// is kept, not shown; its locations (diagnostics and cycles) are collected.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/analysis/name_list.h"
#include "engine/generate/module_generator.h"
#include "engine/generate/source_map.h"
#include "engine/run_services.h"
#include "engine/run_setup.h"
#include "engine/scan/stub_tables.h"
#include "engine/text/report.h"
#include "engine/view/run_view.h"
#include "settings/settings.h"

namespace nork {

// How long an analysed run holds the directory's lock, which runs in one
// directory take turns by.
enum class DirectoryTurn {
  kWhileAlive,  // until the object ends
  // Until scanning and analysis end; the store is kept in memory, so that a
  // run kept for later expansions (the language server's) holds up no run
  // in the same directory.
  kWhileAnalysing,
};

// What an analysed run is for: generation (Generate, for nork stitch) needs
// each document's digest as read, which costs a pass over every byte that
// the other commands do without.
enum class AnalysisFor { kViewing, kGeneration };

class AnalysedRun {
 public:
  // Reads the settings file and runs scanning and analysis in the current
  // directory. ok() is false when the settings file or a document cannot be
  // read; report() then tells why, a settings file that cannot be read in a
  // line that begins with `program` ("nork check").
  // The store is NORK_SEG.TMP, read back a block of records at a time,
  // which suits a command that reads the records about in the order of the
  // documents; one that reads them in another order (by name) keeps it in
  // memory (`store`), as a run made kWhileAnalysing always does.
  AnalysedRun(const std::string& settings_file, std::string_view program,
              DirectoryTurn turn = DirectoryTurn::kWhileAlive,
              AnalysisFor use = AnalysisFor::kViewing, StorePlace store = StorePlace::kFile);
  ~AnalysedRun();
  AnalysedRun(const AnalysedRun&) = delete;
  AnalysedRun& operator=(const AnalysedRun&) = delete;

  bool ok() const { return ok_; }
  std::string report() const { return terminal_.str(); }
  // Forgets the report so far, for a run kept after it was read (what later
  // expansions tell would gather there).
  void ClearReport() { terminal_.str(""); }
  const RunView& view() const { return view_; }
  const SETTINGS& settings() const { return settings_; }
  // Diagnostics and the steps of trace backs, in the order the run told them.
  const std::vector<Location>& locations() const;
  // The documents as the settings list them, for InDocumentOrder.
  std::vector<std::string> documents() const;
  // Expands the modules that the settings select as a run writes them, but
  // into memory: `modules` maps each path to its bytes, `map` is the source
  // map a run would write (its documents with their digests only for a run
  // made for generation). Once per analysed run; false when the expansion
  // stopped, report() then tells why.
  // `options` as the run that wrote the modules had them.
  bool Generate(std::map<std::string, std::string>& modules, SourceMap& map,
                const GenerateOptions& options = {});
  // Ends the process with `status` once standard output and standard error
  // are flushed, for a command whose output is the last thing it does; with
  // 2 and a line on standard error when its output could not all be written
  // (a full disk, a closed pipe). The
  // run's store is erased as at its end; what it holds in memory (records,
  // view, tables, each piece freed on its own) is left to the system, which
  // takes a process's memory back at once.
  [[noreturn]] void ExitProcess(int status);

 private:
  void Analyse(const std::string& settings_file, std::string_view program, StorePlace store,
               AnalysisFor use);
  // The services' regular end: NORK_SEG.TMP erased.
  void FinishServices();

  RunSetup setup_;
  std::string program_;  // for its messages: "nork check"
  StorePlace store_;
  std::ostringstream terminal_;
  SETTINGS settings_;
  std::optional<RunServices> services_;
  STUB_LIST list_{nullptr, nullptr};
  NAME_LIST names_;
  RunView view_;
  bool ok_ = false;
};

}  // namespace nork
