#include "tool/analysed_run.h"

#include <algorithm>
#include <cerrno>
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

// The settings file did not open or could not be read: its name, the reason
// and, when it is missing, how to write one.
void TellUnreadable(std::ostream& out, std::string_view program, const std::string& file,
                    int error) {
  out << program << ": cannot read the settings file " << file << ": " << std::strerror(error)
      << "\n";
  if (error == ENOENT) out << "  " << kNoSettingsFileHint << "\n";
}

}  // namespace

AnalysedRun::AnalysedRun(const std::string& settings_file, std::string_view program,
                         DirectoryTurn turn) {
  Analyse(settings_file, program, turn);
  if (turn == DirectoryTurn::kWhileAnalysing) turn_.Release();
}

void AnalysedRun::Analyse(const std::string& settings_file, std::string_view program,
                          DirectoryTurn turn) {
  g_locations.clear();
  SetTerminal(&terminal_);
  SetQuiet(true);
  ClearNotes();
  REPORT_OPEN = false;
  settings_ = DefaultSettings();
  TextFile file;
  bool opened = false;
  int16_t code = -1;
  Text132 message = BlankText();
  const FILE_SPEC name = MakeFileSpec(settings_file);
  if (settings_file.size() <= static_cast<size_t>(kFieldWidth)) {
    OPEN_FILE(file, name, false, opened, code, message);
  }
  if (!opened || code != 0) {
    const bool too_long = settings_file.size() > static_cast<size_t>(kFieldWidth);
    TellUnreadable(terminal_, program, settings_file, too_long ? ENAMETOOLONG : code);
    return;
  }
  CLOSE_FILE(file, code);
  READ_SETTINGS(file, settings_, name, opened, message, code);
  if (!opened) {
    TellUnreadable(terminal_, program, settings_file, code);
    return;
  }
  SetLocationSink(Collect);
  try {
    services_.emplace(turn == DirectoryTurn::kWhileAnalysing ? StorePlace::kMemory
                                                             : StorePlace::kFile);
    // Generate's map tells what each document held as read.
    FT_KEEP_DIGESTS(true);
    SCAN_FILES(list_, settings_, settings_file);
    const std::unordered_set<const SLOT*> without_multiple = SlotsWithoutMultiple(list_);
    if (list_.first != nullptr) {
      ANALYSE(list_, &names_);
      RecordSharedModules(list_, settings_);
    }
    DIAGNOST_EXIT();
    view_ = BuildRunView(list_, names_, settings_, without_multiple);
    ok_ = !FailureNoted();
  } catch (const StopRun&) {
    ok_ = false;  // the stop's line is in the report
  }
  SetLocationSink(nullptr);
}

AnalysedRun::~AnalysedRun() {
  SetLocationSink(nullptr);
  if (services_ && std::uncaught_exceptions() == 0) {
    try {
      services_->Finish();
    } catch (const std::exception&) {
      // a store that cannot be erased is left behind
    }
  }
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
