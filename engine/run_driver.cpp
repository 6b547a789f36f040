#include "engine/run_driver.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/analysis/analyser.h"
#include "engine/diag/diagnostics.h"
#include "engine/generate/module_generator.h"
#include "engine/generate/source_map_file.h"
#include "engine/make_rules.h"
#include "engine/run_services.h"
#include "engine/run_setup.h"
#include "engine/scan/source_scanner.h"
#include "engine/scan/stub_tables.h"
#include "engine/text/replacing_file.h"
#include "engine/text/report.h"
#include "engine/text/segment_store.h"
#include "engine/text/source_file_table.h"
#include "platform/clock.h"
#include "settings/file_access.h"
#include "settings/settings.h"

namespace nork {
namespace {

constexpr int32_t kDayMs = 86'400'000;

// The report file is written when it has a name and the destination asks
// for it.
bool ReportFileWanted(const SETTINGS& settings) {
  const std::string_view destination = TrimmedText(settings.DESTINATION);
  return !TrimmedText(settings.REPORT_FILE.text).empty() &&
         (destination == "FILE" || destination == "BOTH");
}

void OpenReportFile(const SETTINGS& settings) {
  if (!ReportFileWanted(settings)) return;
  bool ok = false;
  int16_t code = -1;
  Text132 message = BlankText();
  OPEN_FILE(REPORT_TEXT, settings.REPORT_FILE, ok, code, message);
  if (ok && code == 0) {
    REPORT_OPEN = true;
    return;
  }
  ReportTerminal(std::string_view(message.data(), message.size()));
  ReportTerminal("Continue without report file...");
  ReportTerminal("");
}

// An opening banner: the same line on both, preceded by an empty line in the
// report file.
void BusyBanner(std::string_view title) {
  ProgressTerminal(BannerLine(title));
  ReportFile("");
  ReportFile(BannerLine(title));
}

// A closing banner: followed by an empty line on the terminal, preceded by
// one in the report file.
void EndBanner(std::string_view title) {
  ProgressTerminal(BannerLine(title));
  ProgressTerminal("");
  ReportFile("");
  ReportFile(BannerLine(title));
}

// Make rules and the stamp of a run that ended with 0: every name checked
// first, then the rules under a temporary name moved into place, then the
// stamp; false (with a line on the terminal) when a name cannot be written
// for make or a file cannot be written.
bool WriteMakeRules(const EngineOptions& options, const SETTINGS& settings,
                    const std::vector<std::string>& modules, timespec start) {
  MakeRules rules;
  rules.settings_file = options.settings_file;
  rules.documents = DocumentNames(settings);
  rules.modules = modules;
  rules.stamp = options.stamp_file;
  std::vector<const std::string*> names{&rules.settings_file, &rules.stamp};
  for (const std::string& name : rules.documents) names.push_back(&name);
  for (const std::string& name : rules.modules) names.push_back(&name);
  for (const std::string* name : names) {
    const std::string why = WhyMakeCannotRead(*name);
    if (why.empty()) continue;
    ReportTerminal("Cannot write the make rules " + options.deps_file +
                   ": make cannot read the name " + *name + " (" + why + ").");
    return false;
  }
  if (const ReplaceResult result = ReplaceWholeFile(options.deps_file, MakeRulesText(rules));
      !result.Done()) {
    ReportTerminal("Cannot write the make rules " + options.deps_file + ": " + result.Why());
    return false;
  }
  std::vector<std::string> inputs = rules.documents;
  inputs.push_back(rules.settings_file);
  if (const int code = TouchStamp(rules.stamp, start, inputs); code != 0) {
    ReportTerminal("Cannot write the stamp " + rules.stamp + ": " + std::strerror(code));
    return false;
  }
  return true;
}

// The time the run begins, by the clock the file system stamps files with:
// the coarse one where there is one, which may lag the precise clock by a
// tick, so that a file saved after this moment never carries an older time.
timespec RunStart() {
  timespec now{};
#ifdef CLOCK_REALTIME_COARSE
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
#else
  clock_gettime(CLOCK_REALTIME, &now);
#endif
  return now;
}

// A file of the run: what it is to the run, and its name as given.
struct RunFile {
  std::string role;  // "the document", "the report file", ...
  std::string name;
  std::string resolved;  // the file the name stands for
};

RunFile MakeRunFile(std::string role, std::string_view name) {
  std::string given(name);
  std::string resolved = ResolvedPath(given);
  return RunFile{std::move(role), std::move(given), std::move(resolved)};
}

// The files a run reads, and those it writes whatever its documents hold.
std::vector<RunFile> OwnFiles(const EngineOptions& options, const SETTINGS& settings,
                              std::vector<RunFile>& outputs) {
  std::vector<RunFile> inputs = {MakeRunFile("the settings file", options.settings_file)};
  for (const std::string& document : DocumentNames(settings)) {
    inputs.push_back(MakeRunFile("the document", document));
  }
  if (ReportFileWanted(settings)) {
    outputs.push_back(MakeRunFile("the report file", TrimmedText(settings.REPORT_FILE.text)));
  }
  if (!options.deps_file.empty()) {
    outputs.push_back(MakeRunFile("the make rules", options.deps_file));
    outputs.push_back(MakeRunFile("the stamp", options.stamp_file));
  }
  if (options.map) outputs.push_back(MakeRunFile("the source map", kSourceMapFile));
  outputs.push_back(MakeRunFile("the segment store", kSegmentStoreName));
  return inputs;
}

// The first file of `files` that is `output`, or nullptr.
const RunFile* SameFile(const RunFile& output, const std::vector<RunFile>& files) {
  for (const RunFile& file : files) {
    if (file.resolved == output.resolved) return &file;
  }
  return nullptr;
}

// A run never writes over its own settings file, its documents or another of
// its outputs, however their names are spelled. The first output that would
// is told on the terminal (and in the report file when it is open), with what
// the run then leaves unwritten (`kept`); false then.
bool OutputsAreFree(const std::vector<RunFile>& outputs, const std::vector<RunFile>& inputs,
                    const std::vector<RunFile>& written, std::string_view kept) {
  std::string clash;
  for (const RunFile& output : outputs) {
    if (const RunFile* input = SameFile(output, inputs)) {
      clash = output.role + " " + output.name + " would overwrite " + input->role + " " +
              input->name + " (one file)";
      break;
    }
  }
  // Within one list each pair is met once, the earlier output named first.
  const bool one_list = &outputs == &written;
  for (size_t i = 0; clash.empty() && i < outputs.size(); ++i) {
    for (size_t j = one_list ? i + 1 : 0; clash.empty() && j < written.size(); ++j) {
      if (outputs[i].resolved != written[j].resolved) continue;
      clash = outputs[i].role + " " + outputs[i].name + " and " + written[j].role + " " +
              written[j].name + " are one file";
    }
  }
  if (clash.empty()) return true;
  ReportBoth("Refused: " + clash + "; " + std::string(kept) + " is written.");
  return false;
}

// The modules of the run against its own files, before the first is written;
// two main stubs of one module are a diagnostic of the generation instead.
bool ModulesAreFree(const STUB_LIST& list, const SETTINGS& settings,
                    const std::vector<RunFile>& inputs, const std::vector<RunFile>& outputs) {
  std::vector<RunFile> modules;
  for (const WrittenModule& module : WrittenModules(list.first, settings)) {
    modules.push_back(MakeRunFile("the module", module.path));
  }
  return OutputsAreFree(modules, inputs, outputs, "no module");
}

// A run whose settings select no module says why, at the settings file.
void ReportNoModule(const STUB_LIST& list, const SETTINGS& settings,
                    const std::string& settings_file) {
  const std::string text = NoModuleFinding(list, settings, settings_file);
  if (text.empty()) return;
  ReportBoth(text);
  ReportLocation(Location{settings_file, 1, kSeverityWarning, text});
  NoteFinding();
}

// Locations for editors wait for the run's end and then go to standard
// error, one line each, in document order whichever phase told them; a run
// that stops prints those it has.
std::vector<Location> g_held_locations;

void HoldLocation(const Location& location) {
  g_held_locations.push_back(location);
}

class HeldLocations {
 public:
  explicit HeldLocations(bool wanted) : wanted_(wanted) { g_held_locations.clear(); }
  ~HeldLocations() {
    SetLocationSink(nullptr);
    for (const Location& location : InDocumentOrder(g_held_locations, {}, documents_)) {
      std::fputs((LocationLine(location) + '\n').c_str(), stderr);
    }
    g_held_locations.clear();
  }
  HeldLocations(const HeldLocations&) = delete;
  HeldLocations& operator=(const HeldLocations&) = delete;

  // The sink that holds them; nullptr when they are not wanted.
  LocationSink Sink() const { return wanted_ ? HoldLocation : nullptr; }
  void SetDocuments(std::vector<std::string> documents) { documents_ = std::move(documents); }

 private:
  bool wanted_;
  std::vector<std::string> documents_;
};

// Whether two module paths name the same file, once "." and ".." are
// resolved in their text.
bool SamePath(std::string_view a, std::string_view b) {
  if (a == b) return true;
  return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal();
}

// The modules that the map of an earlier run with the same settings file
// records (written, or already no longer produced) and that no main stub of
// this run selects, while they are still on the disk.
std::vector<LeftModule> LeftModules(const std::optional<SourceMap>& previous,
                                    const std::string& settings_file,
                                    const std::vector<std::string>& selected) {
  if (!previous) return {};
  std::vector<LeftModule> candidates;
  if (!previous->settings.empty() && SamePath(previous->settings, settings_file)) {
    candidates = previous->left;
  }
  for (const ModuleMap& m : previous->modules) {
    const std::string& settings = SettingsOf(*previous, m);
    if (!settings.empty() && SamePath(settings, settings_file)) {
      candidates.push_back(LeftModule{m.module, m.lines});
    }
  }
  std::vector<LeftModule> left;
  for (const LeftModule& candidate : candidates) {
    const auto same = [&](std::string_view path) { return SamePath(path, candidate.module); };
    if (std::any_of(selected.begin(), selected.end(), same) ||
        std::any_of(left.begin(), left.end(),
                    [&](const LeftModule& l) { return same(l.module); })) {
      continue;
    }
    std::error_code ignored;
    if (std::filesystem::exists(std::filesystem::symlink_status(candidate.module, ignored))) {
      left.push_back(candidate);
    }
  }
  return left;
}

// A module left behind is a finding: it would still be compiled or shipped.
void ReportLeftModule(const LeftModule& left) {
  const std::string text =
      "Module " + left.module + " is no longer produced; remove it or run nork clean";
  ReportBoth(text);
  ReportLocation(Location{left.module, 1, kSeverityWarning, text});
  NoteFinding();
}

// The source map of the modules this run wrote, with what the run knows
// besides and the modules that runs with other settings files recorded;
// false (with a line on the terminal) when it cannot be written.
bool WriteMap(const EngineOptions& options, std::vector<LeftModule> left,
              const std::optional<SourceMap>& previous) {
  MapDocuments();
  if (RecordedMap().modules.empty()) return true;
  SourceMap map = TakeRecordedMap();
  map.settings = options.settings_file;
  if (options.line_directives) map.line_directives = options.absolute_paths ? "absolute" : "named";
  map.keep_tabs = options.keep_tabs;
  map.left = std::move(left);
  if (!options.deps_file.empty()) {
    map.rules = options.deps_file;
    map.stamp = options.stamp_file;
  }
  if (previous) CarryOtherSettings(*previous, options.settings_file, SamePath, map);
  std::string error;
  const std::string file(kSourceMapFile);
  if (WriteSourceMap(file, map, error)) return true;
  ReportTerminal("Cannot write the source map " + file + ": " + error);
  return false;
}

// The map of the runs before, when there is a readable one: it guards the
// modules edited by hand since, tells which modules are no longer produced,
// and keeps the modules of runs with other settings files.
// Only the modules of other settings files are kept whole; the outline
// serves the rest.
std::optional<SourceMap> PreviousMap(const std::string& settings_file) {
  std::string ignored;
  std::optional<SourceMap> outline = ReadSourceMap(std::string(kSourceMapFile), ignored, true);
  if (!outline) return outline;
  const bool others =
      std::any_of(outline->modules.begin(), outline->modules.end(), [&](const ModuleMap& module) {
        const std::string& settings = SettingsOf(*outline, module);
        return !settings.empty() && !SamePath(settings, settings_file);
      });
  if (!others) return outline;
  return ReadSourceMap(std::string(kSourceMapFile), ignored);
}

}  // namespace

int RuntimeStop(const char* what) {
  std::fprintf(stderr, "NORK_2: %s\n", what);
  return kStatusFailed;
}

int RunToStatus(const EngineOptions& options) {
  int status = kStatusFailed;
  try {
    status = RUN_ENGINE(options);
  } catch (const StopRun&) {
    status = kStatusFailed;
  } catch (const IoError& error) {
    status = RuntimeStop(error.what());
  } catch (const std::bad_alloc&) {
    status = RuntimeStop("out of memory");
  }
  if (!FlushTerminal() && status != kStatusFailed) {
    status = RuntimeStop("cannot write to standard output");
  }
  return status;
}

int32_t CLOCK_MS() {
  return platform::TimeOfDayMs();
}

std::string ElapsedFigure(int32_t start_ms, int32_t end_ms) {
  int64_t elapsed = int64_t{end_ms} - start_ms;
  if (elapsed < 0) elapsed += kDayMs;
  char figure[32];
  std::snprintf(figure, sizeof figure, "%4.2f", static_cast<double>(elapsed) / 1000.0);
  return figure;
}

int RUN_ENGINE(const EngineOptions& options) {
  const timespec start = RunStart();
  HeldLocations locations(options.locations);
  RunSetup setup(options.quiet, locations.Sink());
  SETTINGS settings;
  if (!setup.ReadSettings(options.settings_file, settings)) STOP_RUN();
  locations.SetDocuments(DocumentNames(settings));
  std::vector<RunFile> outputs;
  const std::vector<RunFile> inputs = OwnFiles(options, settings, outputs);
  if (!OutputsAreFree(outputs, inputs, outputs, "no output")) return kStatusFailed;

  RunServices services;
  STUB_LIST list{nullptr, nullptr};
  // The map tells later what each document held as read and each module as written.
  FT_KEEP_DIGESTS(options.map);
  const std::optional<SourceMap> previous =
      options.map ? PreviousMap(options.settings_file) : std::nullopt;

  OpenReportFile(settings);

  int32_t start_time = CLOCK_MS();
  int32_t end_time = start_time;

  ProgressBoth("");
  ProgressBoth(BannerLine("NoRK version 2.1"));
  ProgressBoth("");
  ProgressBoth(BannerLine("Busy scanning"));
  SCAN_FILES(list, settings, options.settings_file);
  EndBanner("End scanning");

  const bool stubs_exist = list.first != nullptr;
  if (stubs_exist) {
    BusyBanner("Busy analysing");
    ANALYSE(list);
    EndBanner("End analysing");
    if (ModulesAreFree(list, settings, inputs, outputs)) {
      BusyBanner("Busy generating");
      SetMapRecording(options.map, &settings);
      if (previous && !options.force) SetPreviousMap(*previous);
      GENMOD(list, settings,
             GenerateOptions{options.line_directives, options.absolute_paths, options.keep_tabs});
      EndBanner("End generating");
    } else {
      NoteFailure();
    }
    end_time = CLOCK_MS();
  }

  if (!FailureNoted()) ReportNoModule(list, settings, options.settings_file);
  DIAGNOST_EXIT();
  services.Finish();

  // With a map, the previous one tells which modules a run wrote before.
  std::vector<LeftModule> left;
  if (options.map) {
    left = LeftModules(previous, options.settings_file,
                       stubs_exist ? SelectedModules() : std::vector<std::string>{});
    if (!FailureNoted()) {
      for (const LeftModule& module : left) ReportLeftModule(module);
    }
  }

  const std::string time_line = "Used (CPU) time :" + ElapsedFigure(start_time, end_time) + " Sec.";
  ProgressBoth(time_line);
  ProgressBoth("See you next time !");
  if (REPORT_OPEN) {
    int16_t code = 0;
    REPORT_TEXT.Flush();
    if (REPORT_TEXT.Failed()) throw IoError("cannot write the report file");
    CLOSE_FILE(REPORT_TEXT, code);
    REPORT_OPEN = false;
  }
  const bool map_written = !options.map || WriteMap(options, std::move(left), previous);
  SetMapRecording(false);
  if (FailureNoted()) return kStatusFailed;
  if (!map_written) return kStatusFailed;
  if (options.strict && FindingNoted()) return kStatusFindings;
  if (!options.deps_file.empty()) {
    const std::vector<std::string> modules =
        stubs_exist ? GeneratedModules() : std::vector<std::string>{};
    if (!WriteMakeRules(options, settings, modules, start)) return kStatusFailed;
  }
  return kStatusCompleted;
}

}  // namespace nork
