/*
 * Runs the engine over the open documents and turns its result into index-linked tables of stubs,
 * slots and names that position and name lookups can be answered from. Analyse must come first: it
 * fills the tables and keeps the run alive, because the name ranges and expansions go back to the
 * engine's own records. Those records are reached through pointer lists parallel to the tables, so
 * an element's position in its table is the key to its record. Expansion is the one query that
 * changes engine records, and it puts their options back before returning.
 */
#include "tool/lsp_project.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "engine/generate/stub_expander.h"
#include "engine/scan/name_spelling.h"
#include "engine/scan/option_table.h"
#include "engine/text/segment_store.h"
#include "engine/text/source_file_table.h"
#include "engine/text/string_package.h"
#include "settings/file_access.h"
#include "tool/analysed_run.h"
#include "tool/check_findings.h"

namespace nork {
namespace {

constexpr std::string_view kProgram = "nork lsp";

// Documents are served from `texts` while the object lives.
class ServedSources {
 public:
  // The map is handed over by address and not owned, so it must outlive this object.
  explicit ServedSources(const std::map<std::string, std::string>& texts) {
    FT_SERVE_SOURCES(&texts);
  }
  ~ServedSources() { FT_SERVE_SOURCES(nullptr); }
  // A copy's destructor would end the serving while the first object still relies on it.
  ServedSources(const ServedSources&) = delete;
  ServedSources& operator=(const ServedSources&) = delete;
};

int32_t LastLineOf(ST_SEGMENT seg) {
  int32_t first = 0;
  int32_t last = 0;
  ST_GET_LINE_RANGE(seg, first, last);
  return last;
}

// `modules` holds indices into view.modules; a module that is not selected gets " (left out)"
// after its path.
std::vector<std::string> ModulePaths(const RunView& view, const std::vector<size_t>& modules) {
  std::vector<std::string> paths;
  for (const size_t m : modules) {
    paths.push_back(view.modules[m].path + (view.modules[m].selected ? "" : " (left out)"));
  }
  return paths;
}

// The first line of a report that tells why a run could not go on.
Location FailureAt(const std::string& settings_file, const std::string& report) {
  // Without a line break find gives npos, and substr then takes the whole report. An empty report
  // or an empty first line gets the stock text, so the finding is never blank.
  std::string text = report.substr(0, report.find('\n'));
  if (text.empty()) text = "the documents cannot be read";
  return Location{settings_file, 1, kSeverityError, text};
}

}  // namespace

Project::Project(std::string settings_file) : settings_file_(std::move(settings_file)) {}

// Defined here because destroying run_ needs the complete AnalysedRun type, which this source
// includes.
Project::~Project() = default;

// On failure this returns false with the reason as the first finding, while the settings,
// documents and tables of the last successful analysis stay as they were. The record lists are
// empty by then and run_ is null, so range and expansion queries on those older entries give
// nothing.
bool Project::Analyse(const std::map<std::string, std::string>& texts) {
  // The engine's state is one per process: the last run ends before the next
  // begins.
  stub_records_.clear();
  // These lists hold pointers to the old run's records, or results worked out from them, so they
  // must go with it.
  slot_records_.clear();
  slot_owners_.clear();
  analysed_options_.clear();
  expanded_.clear();
  // The reset has to be explicit: assigning the new run directly would construct it before the old
  // one is destroyed.
  run_.reset();
  {
    // The inner block ends the serving as soon as the run is constructed, also when the
    // constructor throws.
    const ServedSources served(texts);
    run_ = std::make_unique<AnalysedRun>(settings_file_, kProgram, DirectoryTurn::kWhileAnalysing);
  }
  AnalysedRun& run = *run_;
  if (!run.ok()) {
    findings_ = run.locations();
    findings_.insert(findings_.begin(), FailureAt(settings_file_, run.report()));
    run_.reset();
    return false;
  }
  const RunView& view = run.view();
  settings_ = run.settings();
  documents_.clear();
  // The clamp keeps the loop within the kMaxInputFiles bound, and a negative count gives no
  // documents.
  const int count = std::clamp<int>(settings_.INPUT_COUNT, 0, kMaxInputFiles);
  for (int i = 0; i < count; ++i) {
    documents_.emplace_back(TextOf(settings_.INPUT_FILES[static_cast<size_t>(i)]));
  }

  stubs_.clear();
  slots_.clear();
  names_.clear();
  // These maps lead from engine records to positions in stubs_ and slots_, so that the names below
  // can refer to table entries by index.
  std::unordered_map<const STUB*, size_t> stub_index;
  std::unordered_map<const SLOT*, size_t> slot_index;
  std::unordered_map<const STUB*, std::string> module_of;
  for (const ModuleView& module : view.modules) module_of[module.stub] = module.path;
  std::unordered_map<const SLOT*, bool> open;
  for (const SlotUse& use : view.open_slots) open[use.slot] = true;

  for (const STUB* stub : view.stubs) {
    ProjectStub s;
    s.where = OriginOfSegment(stub->command);
    s.command_end = LastLineOf(stub->command);
    s.last_line = s.command_end;
    s.reduced = std::string(SP_VIEW(stub->name));
    s.spelling = SP_EMPTY_STR(stub->name) ? std::string() : SpellingOf(*stub, settings_);
    s.options = OptionsText(stub->options);
    if (const auto found = module_of.find(stub); found != module_of.end()) s.module = found->second;
    if (const auto found = view.reached.find(stub); found != view.reached.end()) {
      s.modules = ModulePaths(view, found->second);
    }
    const SLOT* end = EndRecord(*stub);
    if (end != nullptr) s.end = OriginOfSegment(end->command);
    stub_index[stub] = stubs_.size();
    stub_records_.push_back(stub);
    for (SLOT* slot = stub->slots; slot != nullptr; slot = slot->next) {
      // Taken before the skip below, so the end record and nameless slots still extend the stub's
      // last line though they get no entry in slots_.
      s.last_line = std::max({s.last_line, LastLineOf(slot->command), LastLineOf(slot->code)});
      if (slot == end || ST_EMPTY_SEG(slot->command) || SP_EMPTY_STR(slot->name)) continue;
      ProjectSlot q;
      q.where = OriginOfSegment(slot->command);
      q.command_end = LastLineOf(slot->command);
      q.reduced = std::string(SP_VIEW(slot->name));
      q.spelling = SpellingOf(*slot, settings_);
      q.options = view.SlotOptionsText(*slot);
      q.owner = s.spelling;
      q.open = open.contains(slot);
      slot_index[slot] = slots_.size();
      slots_.push_back(std::move(q));
      slot_records_.push_back(slot);
      // The stub is pushed only after its slots, so the present size of stubs_ is the index it is
      // about to get.
      slot_owners_.push_back(stubs_.size());
    }
    stubs_.push_back(std::move(s));
  }

  for (const NameView& name : view.names) {
    ProjectName n;
    n.reduced = name.reduced;
    n.spelling = name.spelling;
    for (const STUB* stub : name.chain) {
      // A chain can hold the analyser's copies of a stub; each is traced to its original, and an
      // original already listed is not added again. Entries leading to stubs 4, 7 and 4 give the
      // chain 4, 7.
      const auto found = stub_index.find(view.Original(stub));
      if (found == stub_index.end()) continue;
      if (std::find(n.chain.begin(), n.chain.end(), found->second) == n.chain.end()) {
        n.chain.push_back(found->second);
      }
    }
    // Places count from 1: in the chain 4, 7 stub 4 gets place 1, stub 7 place 2, and both get
    // twins 2.
    for (size_t i = 0; i < n.chain.size(); ++i) {
      stubs_[n.chain[i]].place = i + 1;
      stubs_[n.chain[i]].twins = n.chain.size();
    }
    for (const STUB* stub : name.documents) {
      if (const auto found = stub_index.find(stub); found != stub_index.end()) {
        n.stubs.push_back(found->second);
      }
    }
    for (const SlotUse& use : name.slots) {
      if (const auto found = slot_index.find(use.slot); found != slot_index.end()) {
        n.slots.push_back(found->second);
      }
    }
    n.modules = ModulePaths(view, name.modules);
    names_.push_back(std::move(n));
  }
  findings_ =
      InDocumentOrder(run.locations(), CheckFindings(view, settings_file_, false), run.documents());
  return true;
}

// The binary search relies on names_ being sorted by `reduced`; Analyse keeps the order of
// view.names and does not sort.
const ProjectName* Project::FindName(std::string_view reduced) const {
  const auto found = std::lower_bound(
      names_.begin(), names_.end(), reduced,
      [](const ProjectName& name, std::string_view key) { return name.reduced < key; });
  return found != names_.end() && found->reduced == reduced ? &*found : nullptr;
}

// Only the lines of the stub's command count, both ends included; a line in the code below it
// gives null.
const ProjectStub* Project::StubAt(const std::string& file, int32_t line) const {
  for (const ProjectStub& stub : stubs_) {
    if (stub.where.file == file && stub.where.line <= line && line <= stub.command_end) {
      return &stub;
    }
  }
  return nullptr;
}

const ProjectSlot* Project::SlotAt(const std::string& file, int32_t line) const {
  for (const ProjectSlot& slot : slots_) {
    if (slot.where.file == file && slot.where.line <= line && line <= slot.command_end) {
      return &slot;
    }
  }
  return nullptr;
}

// Matches only the line on which the end record starts, not later lines of its command.
const ProjectStub* Project::EndAt(const std::string& file, int32_t line) const {
  for (const ProjectStub& stub : stubs_) {
    if (stub.end.line == line && stub.end.file == file) return &stub;
  }
  return nullptr;
}

namespace {

std::vector<NameRange> RangesOf(const std::vector<NamePlace>& places, int32_t first_line) {
  std::vector<NameRange> ranges;
  for (const NamePlace& place : places) {
    ranges.push_back(
        NameRange{first_line + static_cast<int32_t>(place.line), place.begin, place.end});
  }
  return ranges;
}

}  // namespace

// `stub` must be an element of stubs_, not a copy, since its index comes from its address. The
// same holds for the slot and stub arguments of the queries below.
std::vector<NameRange> Project::NameRanges(const ProjectStub& stub) const {
  const auto index = static_cast<size_t>(&stub - stubs_.data());
  if (!run_ || index >= stub_records_.size()) return {};
  return RangesOf(NamePlacesOf(*stub_records_[index], settings_), stub.where.line);
}

std::vector<NameRange> Project::NameRanges(const ProjectSlot& slot) const {
  const auto index = static_cast<size_t>(&slot - slots_.data());
  if (!run_ || index >= slot_records_.size()) return {};
  return RangesOf(NamePlacesOf(*slot_records_[index], settings_, false), slot.where.line);
}

std::vector<NameRange> Project::EndNameRanges(const ProjectStub& stub) const {
  const auto index = static_cast<size_t>(&stub - stubs_.data());
  if (!run_ || index >= stub_records_.size()) return {};
  const SLOT* end = EndRecord(*stub_records_[index]);
  if (end == nullptr) return {};
  return RangesOf(NamePlacesOf(*end, settings_, true), stub.end.line);
}

// Copies the options once per run, before the first expansion can alter them; later calls find the
// list filled and return. Chains may share stubs, so `seen` keeps each stub from being saved
// twice.
void Project::KeepAnalysedOptions() {
  if (!analysed_options_.empty()) return;
  // What an expansion reaches: the slots, and the chains of their fillers
  // (with the analyser's copies of SEPARATOR stubs) with their records.
  std::unordered_set<const STUB*> seen;
  for (SLOT* slot : slot_records_) {
    analysed_options_.emplace_back(&slot->options, slot->options);
    for (STUB* stub = slot->stub; stub != nullptr; stub = stub->twin) {
      if (!seen.insert(stub).second) continue;
      analysed_options_.emplace_back(&stub->options, stub->options);
      for (SLOT* record = stub->slots; record != nullptr; record = record->next) {
        analysed_options_.emplace_back(&record->options, record->options);
      }
    }
  }
}

const STUB& Project::OwnerOf(size_t slot) const {
  return *stub_records_[slot_owners_[slot]];
}

// Gives at most max_lines lines of the slot's expanded code and sets `more` to the number of lines
// cut off. The result is nullopt when the slot has no filler or the expansion stops early.
std::optional<std::string> Project::Expansion(const ProjectSlot& slot, size_t max_lines,
                                              size_t& more) {
  more = 0;
  const auto index = static_cast<size_t>(&slot - slots_.data());
  if (!run_ || index >= slot_records_.size()) return std::nullopt;
  auto [cached, fresh] = expanded_.try_emplace(index);
  Expanded& expanded = cached->second;
  // One result is cached per slot, with the limit it was cut to; another limit expands the slot
  // again.
  if (fresh || expanded.max_lines != max_lines) {
    expanded = Expanded{std::nullopt, 0, max_lines};
    SLOT& target = *slot_records_[index];
    if (target.stub == nullptr) return std::nullopt;
    KeepAnalysedOptions();
    std::map<std::string, std::string> captured;
    const std::string name = "(expansion)";
    FT_CAPTURE_MODULES(&captured);
    try {
      // As below a main stub, whose INDENT is ON unless it says otherwise:
      // the slot's own INDENT, else its stub's, else ON.
      SP_STRING& indent = target.options.INDENT_VALUE;
      if (SP_EMPTY_STR(indent)) indent = OwnerOf(index).options.INDENT_VALUE;
      if (SP_EMPTY_STR(indent)) {
        SP_INIT_STR(indent);
        SP_ADD_CHAR('O', indent);
        SP_ADD_CHAR('N', indent);
      }
      if (FT_OPEN_MODULE(MakeFileSpec(name)) == 0) {
        EXPANSION_STATE state;
        state.module = name;
        EXPAND_FILLERS(target, state);
        FT_CLOSE_MODULE();
      }
    } catch (const StopRun&) {
      // A stopped expansion leaves a partial module; its text is dropped, so the cached code stays
      // nullopt.
      FT_ABANDON_MODULE();
      captured.clear();
    }
    FT_CAPTURE_MODULES(nullptr);
    // Expanding writes into the shared records, the INDENT above included; without this the next
    // expansion would start from altered options.
    for (auto& [options, analysed] : analysed_options_) *options = analysed;
    run_->ClearReport();  // the open slots it met, told as a run tells them
    if (!captured.empty()) {
      const std::string& text = captured.begin()->second;
      size_t cut = text.size();
      for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        ++expanded.lines;
        // Counting goes on past the cut so that the rest can be told: with 5 lines and a limit of
        // 3 the text ends after the third line break and `more` becomes 2.
        if (expanded.lines == max_lines) cut = i + 1;
      }
      expanded.code = text.substr(0, cut);
    }
  }
  if (expanded.lines > max_lines) more = expanded.lines - max_lines;
  return expanded.code;
}

}  // namespace nork
