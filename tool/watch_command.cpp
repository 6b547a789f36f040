// nork watch: runs the engine as nork run does, then again whenever the
// settings file or a document it names changes, until a stop signal ends it.
//
// Each run is NORK_2 as a child process, with the options nork run gives it,
// so that a run is set up
// in one place, the engine's, with its directory lock and its clean-up on
// signals. The watch adds --quiet (the report file stays complete) and
// --locations, whose lines it shows after its summary of the run. A stop
// signal reaches a running engine (Ctrl-C reaches the whole process group;
// the watch passes the signal on as well), which removes its temporaries as
// it ends; then the watch ends with 0.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/command_line.h"
#include "engine/generate/source_map_file.h"
#include "platform/child_process.h"
#include "platform/file_watch.h"
#include "settings/settings.h"
#include "tool/map_places.h"
#include "tool/programs.h"
#include "tool/tool_command.h"

namespace nork {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kProgram = "nork watch";
// A burst of saves is one run: the run starts once the files were quiet so long.
constexpr int kQuietMs = 150;

// The settings file and the documents it names, in its order; only the
// settings file when it cannot be read (the run tells why).
std::vector<std::string> WatchedFiles(const std::string& settings_file) {
  std::vector<std::string> files{settings_file};
  SETTINGS s = DefaultSettings();
  TextReader file;
  bool ok = false;
  Text132 message = BlankText();
  int16_t code = 0;
  if (settings_file.size() > static_cast<size_t>(kFieldWidth)) return files;
  READ_SETTINGS(file, s, MakeFileSpec(settings_file), ok, message, code);
  if (!ok) return files;
  const int count = std::clamp<int>(s.INPUT_COUNT, 0, kMaxInputFiles);
  for (int i = 0; i < count; ++i) {
    files.emplace_back(TextOf(s.INPUT_FILES[static_cast<size_t>(i)]));
  }
  return files;
}

// A module file as it stands before a run: a replaced module is a new file
// with a new time.
struct FileState {
  fs::file_time_type time;
  std::uintmax_t size = 0;
  bool operator==(const FileState&) const = default;
};

std::optional<FileState> StateOf(const std::string& path) {
  std::error_code error;
  const fs::file_time_type time = fs::last_write_time(path, error);
  if (error) return std::nullopt;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) return std::nullopt;
  return FileState{time, size};
}

// Its modules' paths and digests: the outline serves.
std::optional<SourceMap> CurrentMap() {
  std::string ignored;
  return ReadSourceMap(std::string(kSourceMapFile), ignored, true);
}

// The modules of the map as they stand now.
std::map<std::string, std::optional<FileState>> ModuleStates() {
  std::map<std::string, std::optional<FileState>> states;
  if (const std::optional<SourceMap> map = CurrentMap()) {
    for (const ModuleMap& module : map->modules) states[module.module] = StateOf(module.module);
  }
  return states;
}

std::string Plural(size_t count, std::string_view one, std::string_view more) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : more);
}

std::string TimeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

// A line of --locations output: FILE:LINE at its start.
bool IsLocation(std::string_view line) {
  const std::optional<Place> place = NextPlace(line, 0);
  return place && place->begin == 0;
}

class Watch {
 public:
  Watch(std::string engine, std::vector<std::string> engine_args, const EngineOptions& options,
        bool show_locations)
      : engine_(std::move(engine)),
        engine_args_(std::move(engine_args)),
        options_(options),
        show_locations_(show_locations) {}

  int Loop();

 private:
  enum class RunEnd { kDone, kStopped, kNoEngine };
  RunEnd Run();
  void Summarise(int status, double seconds, const std::string& errors,
                 const std::map<std::string, std::optional<FileState>>& before);
  // Reports the files that are not there (once each, until they are back);
  // true when all are.
  bool AllThere(const std::vector<std::string>& files);
  void ReportUnwatched(const std::vector<std::string>& failed);

  std::string engine_;
  std::vector<std::string> engine_args_;
  EngineOptions options_;
  bool show_locations_;
  platform::StopSignals stop_;
  platform::FileWatch watch_;
  std::set<std::string> told_missing_;
  std::set<std::string> told_unwatched_;
};

bool Watch::AllThere(const std::vector<std::string>& files) {
  bool all = true;
  for (const std::string& file : files) {
    std::error_code error;
    if (fs::exists(file, error)) {
      told_missing_.erase(file);
      continue;
    }
    all = false;
    if (told_missing_.insert(file).second) {
      std::cout << kProgram << ": " << file << " is not there; the next run comes when it is back"
                << std::endl;
    }
  }
  return all;
}

void Watch::ReportUnwatched(const std::vector<std::string>& failed) {
  for (const std::string& line : failed) {
    if (told_unwatched_.insert(line).second) {
      std::cerr << kProgram << ": cannot watch the directory " << line << "\n";
    }
  }
}

int Watch::Loop() {
  if (!watch_.Ready()) {
    std::cerr << kProgram << ": cannot watch files: " << watch_.Error() << "\n";
    return 2;
  }
  bool run = true;
  for (;;) {
    // The settings file is read again for each round, so that a changed list
    // of documents is watched from the next change on.
    const std::vector<std::string> files = WatchedFiles(options_.settings_file);
    ReportUnwatched(watch_.Watch(files));
    if (run && AllThere(files)) {
      const RunEnd end = Run();
      if (end == RunEnd::kStopped) return 0;
      if (end == RunEnd::kNoEngine) return 2;
    }
    const platform::FileWatch::Changes changes = watch_.Wait(kQuietMs, stop_.Descriptor());
    if (changes.stopped) {
      stop_.Take();
      return 0;
    }
    run = !changes.files.empty();
  }
}

Watch::RunEnd Watch::Run() {
  const auto before = ModuleStates();
  const auto start = std::chrono::steady_clock::now();
  std::string error;
  const std::optional<platform::ChildProcess> child =
      platform::StartChild(engine_, engine_args_, error);
  if (!child) {
    std::cerr << kProgram << ": cannot run " << engine_ << ": " << error << "\n";
    return RunEnd::kNoEngine;
  }
  std::string errors;
  bool stopped = false;
  const int wait_status = platform::FinishChild(
      *child, stop_.Descriptor(), [&errors](std::string_view text) { errors += text; },
      [this, &child, &stopped] {
        // The engine removes its temporaries when a stop signal ends it.
        const int sig = stop_.Take();
        platform::SignalChild(*child, sig != 0 ? sig : SIGTERM);
        stopped = true;
      });
  if (stopped) return RunEnd::kStopped;
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  Summarise(platform::ExitStatus(wait_status), seconds.count(), errors, before);
  return RunEnd::kDone;
}

void Watch::Summarise(int status, double seconds, const std::string& errors,
                      const std::map<std::string, std::optional<FileState>>& before) {
  std::vector<std::string_view> locations;
  size_t findings = 0;
  for (size_t at = 0; at < errors.size();) {
    size_t end = errors.find('\n', at);
    if (end == std::string::npos) end = errors.size();
    const std::string_view line(errors.data() + at, end - at);
    at = end + 1;
    if (IsLocation(line)) {
      locations.push_back(line);
      // A step of a cycle's trace is a note under its finding.
      if (line.find(": note: ") == std::string_view::npos) ++findings;
    } else {
      std::cerr << line << "\n";
    }
  }
  std::cerr << std::flush;

  std::string summary = std::string(kProgram) + " " + TimeOfDay() + ": ";
  if (options_.map) {
    size_t written = 0;
    size_t unchanged = 0;
    std::vector<std::string> edited;
    if (const std::optional<SourceMap> map = CurrentMap()) {
      MapPlaces places(*map, fs::path(kSourceMapFile));
      for (const ModuleMap& module : map->modules) {
        const std::optional<FileState> now = StateOf(module.module);
        const auto was = before.find(module.module);
        if (was != before.end() && was->second == now) {
          // Left as it was: unchanged, or edited by hand and guarded.
          if (!options_.force && !places.Unchanged(module)) {
            edited.push_back(module.module);
          } else {
            ++unchanged;
          }
        } else if (now) {
          ++written;
        }
      }
    }
    summary += Plural(written, "module", "modules") + " written, " + std::to_string(unchanged) +
               " unchanged, ";
    if (!edited.empty()) {
      summary += std::to_string(edited.size()) + " left as edited by hand (";
      for (size_t i = 0; i < edited.size(); ++i) summary += (i ? " " : "") + edited[i];
      summary += "), ";
    }
  }
  char time[32];
  std::snprintf(time, sizeof time, "%.2f s", seconds);
  summary += Plural(findings, "finding", "findings") + ", " + time;
  if (status != 0) summary += ", status " + std::to_string(status);
  std::cout << summary << "\n";
  if (show_locations_) {
    for (const std::string_view line : locations) std::cout << line << "\n";
  }
  std::cout << std::flush;
}

int RunWatch(const std::vector<std::string>& args) {
  if (!args.empty() && IsHelp(args.front())) {
    return ToolHelp(kWatchCommand);
  }
  const std::optional<std::string> engine = ProgramBeside("NORK_2");
  if (!engine) return 2;
  std::vector<std::string> engine_args = EngineArguments(args);
  std::string error;
  const std::optional<EngineOptions> options = ParseCommandLine(engine_args, error);
  if (!options) return ToolUsageError(kWatchCommand, error);
  if (options->action == EngineOptions::Action::kHelp) return ToolHelp(kWatchCommand);
  if (options->action == EngineOptions::Action::kVersion) {
    return ToolUsageError(kWatchCommand, "option --version stands alone (nork --version)");
  }
  if (!options->quiet) engine_args.push_back("--quiet");
  if (!options->locations) engine_args.push_back("--locations");
  Watch watch(*engine, engine_args, *options, options->locations);
  return watch.Loop();
}

}  // namespace

extern const ToolCommand kWatchCommand{
    "watch",
    "[--lenient] [--no-locations] [--no-map] [ENGINE OPTION...]",
    "run the extraction as nork run does, and again after each change",
    "Runs the engine NORK_2 as nork run does, with the same options, then again\n"
    "whenever the settings file or a document it names changes, until Ctrl-C\n"
    "(SIGINT) or SIGTERM ends it. A burst of saves gives one run, once the\n"
    "files have been quiet for a moment; a changed settings file is read\n"
    "again, and the documents it names now are watched.\n"
    "\n"
    "The engine runs with --quiet: the terminal shows its diagnostics, open\n"
    "slots and failures, the report file stays complete. Each run ends with a\n"
    "line of its own:\n"
    "\n"
    "  nork watch HH:MM:SS: N modules written, N unchanged, N findings, T s\n"
    "\n"
    "(with \", status S\" when the engine ended with other than 0), followed by\n"
    "the findings as FILE:LINE: lines (not with --no-locations). Without the\n"
    "source map (--no-map) the modules are not counted. A run with findings,\n"
    "or one that stopped, does not end the watch. A module edited by hand since\n"
    "the last run is left as it is and named in the line (N left as edited by\n"
    "hand (MODULE)); --force overwrites it. A document that is not there is\n"
    "reported, and the next run comes when it is back.\n"
    "\n"
    "Exit status: 0 when a signal ended the watch (a running engine is stopped\n"
    "first and leaves no temporary file); 2 for a usage error, or when files\n"
    "cannot be watched or the engine cannot be started.\n",
    RunWatch,
};

}  // namespace nork
