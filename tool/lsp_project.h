// The project of the language server: the documents of a settings file,
// analysed as nork check analyses them, the documents open in the editor
// from their unsaved text. After each analysis the project keeps a plain
// picture of it (stubs, slots, names, findings) for the answers, and the
// analysed run itself, with its store in memory, for the expansions of
// slots. The directory's lock is held only while an analysis lasts, so that
// a nork run in the same directory never waits for the editor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scan/options.h"
#include "engine/text/line_origin.h"
#include "engine/text/report.h"
#include "settings/settings.h"

namespace nork {

class AnalysedRun;
struct SLOT;
struct STUB;

// A piece of a name on a line of a document (from 1): the bytes from its
// first name character to its last, counted from the line's first character
// that is not blank.
struct NameRange {
  int32_t line = 0;
  size_t begin = 0;
  size_t end = 0;
};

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
  explicit Project(std::string settings_file);
  ~Project();
  Project(const Project&) = delete;
  Project& operator=(const Project&) = delete;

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

  // Where the name of a stub of stubs(), of a slot of slots(), or on a stub's
  // END line stands, piece by piece as the scan joins the command's lines;
  // empty when the last analysis failed or the END line names nothing.
  std::vector<NameRange> NameRanges(const ProjectStub& stub) const;
  std::vector<NameRange> NameRanges(const ProjectSlot& slot) const;
  std::vector<NameRange> EndNameRanges(const ProjectStub& stub) const;

  // The code a slot of slots() expands to, as a module holds it below a
  // slot of a main stub: the filling stubs in twin order with their slots
  // filled, each line indented from the slot's column. At most `max_lines`
  // lines; `more` counts the rest. nullopt for an open slot, or when the last
  // analysis failed. Expanded from the run of the last analysis, without the
  // directory's lock, and kept until the next analysis.
  std::optional<std::string> Expansion(const ProjectSlot& slot, size_t max_lines, size_t& more);

 private:
  void KeepAnalysedOptions();
  const STUB& OwnerOf(size_t slot) const;

  std::string settings_file_;
  SETTINGS settings_{};
  std::vector<std::string> documents_;
  std::vector<ProjectStub> stubs_;
  std::vector<ProjectSlot> slots_;
  std::vector<ProjectName> names_;
  std::vector<Location> findings_;
  // The run of the last analysis and the record of each stub of stubs_ and
  // slot of slots_ in it; empty after an analysis that failed.
  std::unique_ptr<AnalysedRun> run_;
  std::vector<const STUB*> stub_records_;
  std::vector<SLOT*> slot_records_;
  std::vector<size_t> slot_owners_;  // the stub of each slot, by index
  // An expansion passes options down into the records it reaches, as a
  // module's does: their options as the analysis left them, put back after
  // each expansion so that none depends on the ones before it.
  std::vector<std::pair<OPTIONS*, OPTIONS>> analysed_options_;
  struct Expanded {
    std::optional<std::string> code;  // its first max_lines lines
    size_t lines = 0;                 // of the whole expansion
    size_t max_lines = 0;
  };
  std::map<size_t, Expanded> expanded_;  // by slot, since the analysis
};

}  // namespace nork
