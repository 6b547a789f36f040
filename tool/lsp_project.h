// The project of the language server: the documents of a settings file,
// analysed as nork check analyses them, the documents open in the editor
// from their unsaved text. After each analysis the project keeps a plain
// picture of it (stubs, slots, names, findings) and lets the run go, so that
// the engine's store and the directory's lock are held only while an
// analysis lasts and a nork run in the same directory never waits for the
// editor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/line_origin.h"
#include "engine/text/report.h"
#include "settings/settings.h"

namespace nork {

struct ProjectStub {
  LineOrigin where;                  // its command line
  int32_t command_end = 0;           // the last line of its command (continuation lines)
  int32_t last_line = 0;             // the last line of the stub (its END line or last code line)
  std::string reduced;               // the name as the engine compares it
  std::string spelling;              // as written
  std::string options;               // as written
  std::string module;                // a main stub: the module it writes
  LineOrigin end;                    // its END line; line 0 when it has none
  std::vector<std::string> modules;  // the modules that reach it ("(left out)" marked)
  size_t place = 0;                  // its place in the final twin order from 1; 0: not used
  size_t twins = 0;                  // the stubs of the final twin order
};

struct ProjectSlot {
  LineOrigin where;
  int32_t command_end = 0;
  std::string reduced;
  std::string spelling;
  std::string options;
  std::string owner;  // the spelling of the stub it stands in
  bool open = false;  // a selected module reaches it and no stub fills it
};

struct ProjectName {
  std::string reduced;
  std::string spelling;
  std::vector<size_t> chain;  // stubs (indices) in final twin order
  std::vector<size_t> stubs;  // its stubs in document order
  std::vector<size_t> slots;  // the slots that name it
  std::vector<std::string> modules;
};

class Project {
 public:
  // `settings_file` is read from the current directory, the workspace.
  explicit Project(std::string settings_file) : settings_file_(std::move(settings_file)) {}

  // Analyses the project afresh; a document named in `texts` (by the name the
  // settings give it) is read from those bytes. False when the settings file
  // or a document could not be read: findings() then hold why, at line 1 of
  // the settings file, and the picture of the last good analysis stays.
  bool Analyse(const std::map<std::string, std::string>& texts);

  const std::string& settings_file() const { return settings_file_; }
  const SETTINGS& settings() const { return settings_; }
  // The documents as the settings name them, in their order.
  const std::vector<std::string>& documents() const { return documents_; }
  const std::vector<ProjectStub>& stubs() const { return stubs_; }
  const std::vector<ProjectSlot>& slots() const { return slots_; }
  const std::vector<ProjectName>& names() const { return names_; }
  // The run's diagnostics and nork check's findings in document order.
  const std::vector<Location>& findings() const { return findings_; }

  const ProjectName* FindName(std::string_view reduced) const;
  // The stub, slot or END line whose command covers line `line` of `file`.
  const ProjectStub* StubAt(const std::string& file, int32_t line) const;
  const ProjectSlot* SlotAt(const std::string& file, int32_t line) const;
  const ProjectStub* EndAt(const std::string& file, int32_t line) const;

  // The code the slot at `where` expands to, as a module holds it below a
  // slot of a main stub: the filling stubs in twin order with their slots
  // filled, each line indented from the slot's column. At most `max_lines`
  // lines; `more` counts the rest. nullopt for an open slot or when the
  // analysis fails. Analyses the project again (the picture holds no code).
  std::optional<std::string> Expansion(const LineOrigin& where,
                                       const std::map<std::string, std::string>& texts,
                                       size_t max_lines, size_t& more);

 private:
  std::string settings_file_;
  SETTINGS settings_{};
  std::vector<std::string> documents_;
  std::vector<ProjectStub> stubs_;
  std::vector<ProjectSlot> slots_;
  std::vector<ProjectName> names_;
  std::vector<Location> findings_;
};

}  // namespace nork
