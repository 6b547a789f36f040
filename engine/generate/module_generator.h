// Module generation: every main stub (a stub with a FILE name) describes one
// module file. The settings' module list and mode decide which modules are
// written and where; each selected module is created, reported, written by
// the stub expansion, its counts reported, and closed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scan/stub_tables.h"
#include "settings/settings.h"

namespace nork {

// How a run writes its modules beyond what the documents ask for.
struct GenerateOptions {
  bool line_directives = false;  // every C-family module gets line directives
  bool absolute_paths = false;   // line directives name documents by absolute path
  bool keep_tabs = false;        // every module keeps its lines' leading whitespace
};

// Writes the selected modules in stub-list order; a module file that an
// earlier main stub writes too is an error diagnostic at the later stub.
// Gives every main stub met
// the value "ON" for an empty INDENT or COMMENT. A stop during an expansion
// abandons that module (the previous file stays as it was) and passes on.
// A C-family module whose main stub has LINENUMBER (or every one, with
// line_directives) gets line directives instead of line-number comments; a
// module that make reads keeps its lines' leading whitespace as read.
void GENMOD(STUB_LIST list, const SETTINGS& settings, const GenerateOptions& options = {});
// Two main stubs that write one module file: a diagnostic of class error at
// the later one, naming the earlier (GENMOD records them first; nork check,
// which generates nothing, records them after analysis).
void RecordSharedModules(const STUB_LIST& list, const SETTINGS& settings);
// The paths of the modules that the last GENMOD wrote or left unchanged.
const std::vector<std::string>& GeneratedModules();
// The paths of every module that the main stubs of the last GENMOD select,
// also those that could not be written.
const std::vector<std::string>& SelectedModules();

// What the settings make of a main stub: whether this run writes it, and
// where. path is set for every main stub, spec only when it fits 132
// characters.
struct ModuleChoice {
  bool selected = false;
  std::string path;
  std::optional<FILE_SPEC> spec;
};
// nullopt for a stub that is no main stub (its FILE value is empty).
std::optional<ModuleChoice> ChooseModule(const STUB& stub, const SETTINGS& settings);

// A module a run writes: a selected main stub whose path fits 132 characters.
struct WrittenModule {
  const STUB* stub;
  std::string path;  // as opened
};
// The modules a run writes, in stub-list order from `first`.
std::vector<WrittenModule> WrittenModules(const STUB* first, const SETTINGS& settings);
// A module file that two main stubs write, however its names are spelled:
// the later stub's module replaces the earlier one's.
struct SharedModule {
  const STUB* earlier;
  const STUB* later;
  std::string path;  // as the later stub opens it
};
// Each later stub among `modules` whose file an earlier one writes too.
std::vector<SharedModule> SharedModules(const std::vector<WrittenModule>& modules);

// True when MODULES_MODE is exactly "EXTRACTED" followed by blanks.
bool ExtractedMode(const SETTINGS& settings);
// The index of the last module-list entry whose NAME equals the FILE value
// in all 132 characters, or -1 when none does.
int ListedEntry(const SETTINGS& settings, const TEXT_LINE& file_value);
// The directory followed by the FILE value, with a '/' between them when a
// non-empty directory lacks its own; nothing when this exceeds 132 characters.
std::optional<FILE_SPEC> ModuleSpec(const FILE_SPEC& directory, const TEXT_LINE& file_value);

// Why a run writes no module, for its author; empty when the settings select
// one of the main stubs. `main_stubs` counts the main stubs found, `selected`
// those the settings select.
std::string NoModuleFinding(size_t main_stubs, size_t selected, std::string_view settings_file);
// The same for the main stubs of a stub list.
std::string NoModuleFinding(const STUB_LIST& list, const SETTINGS& settings,
                            std::string_view settings_file);

}  // namespace nork
