/*
 * Runs the engine's analysis once inside a tool's process and keeps the results for the caller,
 * who may then have the modules generated into memory. The constructor reads the settings, scans
 * the documents and analyses them, while a sink gathers the diagnostics' locations. That list, the
 * terminal and the stub tables belong to the process, not to the object, so a second run empties
 * the locations of the first. The destructor finishes the services before it clears the tables.
 */
#include "tool/analysed_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string_view>

#include "engine/analysis/analyser.h"
#include "engine/diag/diagnostics.h"
#include "engine/generate/module_generator.h"
#include "engine/scan/source_scanner.h"
#include "engine/text/source_file_table.h"
#include "settings/file_access.h"

namespace nork {
namespace {

std::vector<Location> g_locations;

void Collect(const Location& location) {
  g_locations.push_back(location);
}

}  // namespace

// A caller that gives up the directory's turn after the analysis always gets a store in memory,
// whatever it asked for, because the store outlives the turn.
AnalysedRun::AnalysedRun(const std::string& settings_file, std::string_view program,
                         DirectoryTurn turn, AnalysisFor use, StorePlace store)
    : setup_(true, Collect),
      program_(program),
      store_(turn == DirectoryTurn::kWhileAnalysing ? StorePlace::kMemory : store) {
  Analyse(settings_file, program, store_, use);
  if (turn == DirectoryTurn::kWhileAnalysing) setup_.ReleaseTurn();
}

void AnalysedRun::Analyse(const std::string& settings_file, std::string_view program,
                          StorePlace store, AnalysisFor use) {
  g_locations.clear();
  SetTerminal(&terminal_);
  if (!setup_.ReadSettings(settings_file, settings_, program)) {
    SetLocationSink(nullptr);
    return;
  }
  try {
    services_.emplace(store);
    // Generate's map tells what each document held as read.
    FT_KEEP_DIGESTS(use == AnalysisFor::kGeneration);
    SCAN_FILES(list_, settings_, settings_file);
    if (list_.first != nullptr) {
      ANALYSE(list_, &names_);
      RecordSharedModules(list_, settings_);
    }
    DIAGNOST_EXIT();
    view_ = BuildRunView(list_, names_, settings_);
    ok_ = !FailureNoted();
  } catch (const StopRun&) {
    ok_ = false;  // the stop's line is in the report
  }
  SetLocationSink(nullptr);
}

void AnalysedRun::FinishServices() {
  SetLocationSink(nullptr);
  // Nothing is finished while another exception unwinds the stack, and no standard exception
  // leaves here, since the destructor calls this.
  if (services_ && std::uncaught_exceptions() == 0) {
    try {
      services_->Finish();
    } catch (const std::exception&) {
      // a store that cannot be erased is left behind
    }
  }
}

void AnalysedRun::ExitProcess(int status) {
  // A store in memory leaves nothing behind: it goes with the process.
  if (store_ == StorePlace::kFile) FinishServices();
  std::cout.flush();
  // Cleared so that the reason printed belongs to this flush. A write that failed earlier still
  // shows in ferror, perhaps without a reason.
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int reason = errno;
  if (!flushed || std::ferror(stdout) != 0 || std::cout.fail()) {
    std::cerr << program_ << ": cannot write the output"
              << (reason != 0 ? ": " + std::string(std::strerror(reason)) : std::string()) << "\n";
    status = 2;
  }
  std::cerr.flush();
  std::fflush(nullptr);
  // _Exit runs no destructors and flushes nothing, so the steps above have to come first.
  std::_Exit(status);
}

AnalysedRun::~AnalysedRun() {
  FinishServices();
  services_.reset();
  ResetStubTables();
  SetTerminal(&std::cerr);
}

bool AnalysedRun::Generate(std::map<std::string, std::string>& modules, SourceMap& map,
                           const GenerateOptions& options) {
  modules.clear();
  map = SourceMap{};
  if (!services_) return false;
  FT_CAPTURE_MODULES(&modules);
  SetMapRecording(true, &settings_);
  bool done = false;
  try {
    if (list_.first != nullptr) GENMOD(list_, settings_, options);
    MapDocuments();
    // Taken while recording is still on. After a StopRun the map stays empty and the result is
    // false.
    map = RecordedMap();
    done = true;
  } catch (const StopRun&) {
    FT_ABANDON_MODULE();  // the stop's line is in the report
  }
  SetMapRecording(false);
  FT_CAPTURE_MODULES(nullptr);
  return done;
}

const std::vector<Location>& AnalysedRun::locations() const {
  return g_locations;
}

std::vector<std::string> AnalysedRun::documents() const {
  return DocumentNames(settings_);
}

}  // namespace nork
