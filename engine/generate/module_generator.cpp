#include "engine/generate/module_generator.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/diag/diagnostic_tags.h"
#include "engine/diag/diagnostics.h"
#include "engine/generate/module_kind.h"
#include "engine/generate/source_map.h"
#include "engine/generate/stub_expander.h"
#include "engine/text/line_origin.h"
#include "engine/text/replacing_file.h"
#include "engine/text/report.h"
#include "engine/text/segment_store.h"
#include "engine/text/source_file_table.h"
#include "engine/text/string_package.h"
#include "settings/content_digest.h"

namespace nork {
namespace {

// The modules of the last GENMOD that were written or left unchanged.
std::vector<std::string> g_generated;
// The modules of the last GENMOD's selected main stubs.
std::vector<std::string> g_selected;

// An empty option value becomes "ON".
void DefaultOn(SP_STRING& value) {
  if (!SP_EMPTY_STR(value)) return;
  SP_INIT_STR(value);
  SP_ADD_CHAR('O', value);
  SP_ADD_CHAR('N', value);
}

void RecordFailure(std::string_view tag, const STUB& stub, const TEXT_LINE& file_value) {
  LINE_RECORD line{};
  line.text = BlankText();
  FT_CLEAR_LN(line);
  DIAGNOST_ENTRY(kError, tag, line, stub.command, file_value);
}

// A module that cannot be created is named by its whole path, as opened,
// with the system's reason.
void RecordNotCreated(const STUB& stub, std::string_view path, std::string_view reason) {
  std::string text(path);
  text += " (";
  text += reason;
  text += ')';
  RecordFailure(tags::kModuleNotCreated, stub, MakeTextLine(text));
}

void ReportCounts(const EXPANSION_STATE& state) {
  const std::string open_count = std::to_string(state.open_slots);
  ProgressTerminal("Number of open slots in this module: " + open_count);
  ReportFile(std::string("Number of open slots") + " in this module: " + open_count);
  ProgressBoth("Number of generated lines:  " + std::to_string(state.generated_lines));
  ProgressBoth(RuleLine());
  ProgressBoth("");
}

// The previous run's record of the module at `path` when the file there is
// no longer what that run wrote and the expansion just made would replace
// it; nullptr when it can be written (no record, written by this run
// already, the file gone or no regular file, as written, or already holding
// the new bytes).
const ModuleMap* EditedSinceLastRun(std::string_view path) {
  const ModuleMap* previous = PreviousModule(path);
  if (previous == nullptr ||
      std::find(g_generated.begin(), g_generated.end(), path) != g_generated.end()) {
    return nullptr;
  }
  // The file compared equal with the new bytes while they were written: no
  // digest of it is needed to tell that it holds them.
  if (FT_MODULE_MATCHES_TARGET()) return nullptr;
  int error = 0;
  std::optional<ContentDigest> on_disk =
      DigestOfFile(std::string(path), previous->written->kind, error);
  if (!on_disk || *on_disk == *previous->written) return nullptr;
  FT_FLUSH_MODULE();
  const std::optional<ContentDigest> new_text = FT_MODULE_DIGEST();
  // A map of an earlier version holds a hash of another kind.
  if (new_text && new_text->kind != on_disk->kind) {
    on_disk = DigestOfFile(std::string(path), new_text->kind, error);
  }
  if (new_text && on_disk && *new_text == *on_disk) return nullptr;
  return previous;
}

// Writes one module: the file is created, the stub expanded into it, and
// only a completed expansion is closed into place.
void WriteModule(STUB& stub, const FILE_SPEC& spec, const TEXT_LINE& file_value,
                 const SETTINGS& settings, const GenerateOptions& options) {
  if (const int16_t code = FT_OPEN_MODULE(spec); code != 0) {
    RecordNotCreated(stub, TextOf(spec), std::strerror(code));
    return;
  }
  FT_KEEP_LEADS(options.keep_tabs || ReadByMake(TextOf(spec)));
  ProgressBoth("Generating file:  " + std::string(TextOf(spec)));
  EXPANSION_STATE state;
  state.extra = ST_GET_INDENT(stub.command);
  state.module = TextOf(spec);
  state.settings = &settings;
  state.directives = ReadsLineDirectives(TextOf(spec)) &&
                     (options.line_directives || stub.options.LINENUMBER_FLAG);
  state.absolute_paths = options.absolute_paths;
  MapBeginModule();
  EXPAND_STUB(&stub, state);  // a stop abandons the module on the run's stop path
  ReportCounts(state);
  if (const ModuleMap* previous = EditedSinceLastRun(TextOf(spec))) {
    FT_ABANDON_MODULE();
    ReportTerminal("Module " + std::string(TextOf(spec)) +
                   " was edited since the last run; nork stitch brings the edit into the "
                   "document, nork run --force overwrites it");
    NoteFailure();
    MapKeepModule(*previous);
    return;
  }
  if (!FT_CLOSE_MODULE()) {
    RecordFailure(tags::kModuleNotWritten, stub, file_value);
    return;
  }
  g_generated.emplace_back(TextOf(spec));
  MapEndModule(TextOf(spec), state.generated_lines);
}

}  // namespace

bool ExtractedMode(const SETTINGS& settings) {
  return settings.MODULES_MODE == MakeText("EXTRACTED");
}

int ListedEntry(const SETTINGS& settings, const TEXT_LINE& file_value) {
  const int count = std::clamp<int>(settings.MODULE_COUNT, 0, kMaxModules);
  int listed = -1;
  for (int i = 0; i < count; ++i) {
    if (settings.MODULES[static_cast<size_t>(i)].NAME.text == file_value.text) listed = i;
  }
  return listed;
}

std::string ModulePath(const FILE_SPEC& directory, const TEXT_LINE& file_value) {
  std::string name(TextOf(directory));
  if (!name.empty() && name.back() != '/') name += '/';
  name += TextOf(file_value);
  return name;
}

std::optional<FILE_SPEC> ModuleSpec(const FILE_SPEC& directory, const TEXT_LINE& file_value) {
  const std::string name = ModulePath(directory, file_value);
  if (name.size() > static_cast<size_t>(kFieldWidth)) return std::nullopt;
  return MakeFileSpec(name);
}

const std::vector<std::string>& GeneratedModules() {
  return g_generated;
}

const std::vector<std::string>& SelectedModules() {
  return g_selected;
}

std::optional<ModuleChoice> ChooseModule(const STUB& stub, const SETTINGS& settings) {
  if (SP_EMPTY_STR(stub.options.FILE_NAME)) return std::nullopt;
  const bool extracted = ExtractedMode(settings);
  TEXT_LINE file_value{};
  SP_EXTR_STR(stub.options.FILE_NAME, file_value);
  const int listed = ListedEntry(settings, file_value);
  const FILE_SPEC& directory = extracted && listed >= 0
                                   ? settings.MODULES[static_cast<size_t>(listed)].DIRECTORY
                                   : settings.MODULE_DIRECTORY;
  ModuleChoice choice;
  choice.selected = extracted == (listed >= 0);
  choice.path = ModulePath(directory, file_value);
  choice.spec = ModuleSpec(directory, file_value);
  return choice;
}

std::vector<WrittenModule> WrittenModules(const STUB* first, const SETTINGS& settings) {
  std::vector<WrittenModule> modules;
  for (const STUB* stub = first; stub != nullptr; stub = stub->next) {
    if (SP_EMPTY_STR(stub->options.FILE_NAME)) continue;  // not a main stub
    const std::optional<ModuleChoice> choice = ChooseModule(*stub, settings);
    if (choice && choice->selected && choice->spec) {
      modules.push_back(WrittenModule{stub, std::string(TextOf(*choice->spec))});
    }
  }
  return modules;
}

std::vector<SharedModule> SharedModules(const std::vector<WrittenModule>& modules) {
  std::vector<SharedModule> shared;
  std::unordered_map<std::string, const STUB*> first_writer;  // resolved path -> stub
  for (const WrittenModule& module : modules) {
    const auto [it, added] = first_writer.emplace(ResolvedPath(module.path), module.stub);
    if (!added) shared.push_back(SharedModule{it->second, module.stub, module.path});
  }
  return shared;
}

void RecordSharedModules(const STUB_LIST& list, const SETTINGS& settings) {
  for (const SharedModule& twice : SharedModules(WrittenModules(list.first, settings))) {
    const LineOrigin earlier = OriginOfSegment(twice.earlier->command);
    RecordFailure(tags::kSharedModule, *twice.later,
                  MakeTextLine(twice.path + " of the main stub at " + earlier.file + ":" +
                               std::to_string(earlier.line)));
  }
}

void GENMOD(STUB_LIST list, const SETTINGS& settings, const GenerateOptions& options) {
  g_generated.clear();
  g_selected.clear();
  RecordSharedModules(list, settings);
  for (STUB* stub = list.first; stub != nullptr; stub = stub->next) {
    if (SP_EMPTY_STR(stub->options.FILE_NAME)) continue;
    DefaultOn(stub->options.INDENT_VALUE);
    DefaultOn(stub->options.COMMENT_VALUE);
    const std::optional<ModuleChoice> choice = ChooseModule(*stub, settings);
    if (!choice->selected) continue;
    g_selected.push_back(choice->path);
    if (!choice->spec) {
      RecordNotCreated(*stub, choice->path, "name longer than 132 characters");
      continue;
    }
    TEXT_LINE file_value{};
    SP_EXTR_STR(stub->options.FILE_NAME, file_value);
    WriteModule(*stub, *choice->spec, file_value, settings, options);
  }
}

std::string NoModuleFinding(size_t main_stubs, size_t selected, std::string_view settings_file) {
  if (selected > 0) return "";
  if (main_stubs == 0) return "No module was written: no main stub (FILE option) was found";
  return "No module was written: the module list of " + std::string(settings_file) +
         " selects none of the " + std::to_string(main_stubs) + " main stubs (FILE option)";
}

std::string NoModuleFinding(const STUB_LIST& list, const SETTINGS& settings,
                            std::string_view settings_file) {
  size_t main_stubs = 0;
  size_t selected = 0;
  for (const STUB* stub = list.first; stub != nullptr; stub = stub->next) {
    if (SP_EMPTY_STR(stub->options.FILE_NAME)) continue;  // not a main stub
    if (const std::optional<ModuleChoice> choice = ChooseModule(*stub, settings)) {
      ++main_stubs;
      selected += choice->selected ? 1 : 0;
    }
  }
  return NoModuleFinding(main_stubs, selected, settings_file);
}

}  // namespace nork
