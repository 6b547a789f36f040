#include "tool/lsp_project.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "engine/generate/stub_expander.h"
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
  explicit ServedSources(const std::map<std::string, std::string>& texts) {
    FT_SERVE_SOURCES(&texts);
  }
  ~ServedSources() { FT_SERVE_SOURCES(nullptr); }
  ServedSources(const ServedSources&) = delete;
  ServedSources& operator=(const ServedSources&) = delete;
};

int32_t LastLineOf(ST_SEGMENT seg) {
  int32_t first = 0;
  int32_t last = 0;
  ST_GET_LINE_RANGE(seg, first, last);
  return last;
}

std::vector<std::string> ModulePaths(const RunView& view, const std::vector<size_t>& modules) {
  std::vector<std::string> paths;
  for (const size_t m : modules) {
    paths.push_back(view.modules[m].path + (view.modules[m].selected ? "" : " (left out)"));
  }
  return paths;
}

// The first line of a report that tells why a run could not go on.
Location FailureAt(const std::string& settings_file, const std::string& report) {
  std::string text = report.substr(0, report.find('\n'));
  if (text.empty()) text = "the documents cannot be read";
  return Location{settings_file, 1, kSeverityError, text};
}

}  // namespace

bool Project::Analyse(const std::map<std::string, std::string>& texts) {
  const ServedSources served(texts);
  AnalysedRun run(settings_file_, kProgram);
  if (!run.ok()) {
    findings_ = run.locations();
    findings_.insert(findings_.begin(), FailureAt(settings_file_, run.report()));
    return false;
  }
  const RunView& view = run.view();
  settings_ = run.settings();
  documents_.clear();
  const int count = std::clamp<int>(settings_.INPUT_COUNT, 0, kMaxInputFiles);
  for (int i = 0; i < count; ++i) {
    documents_.emplace_back(TextOf(settings_.INPUT_FILES[static_cast<size_t>(i)]));
  }

  stubs_.clear();
  slots_.clear();
  names_.clear();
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
    const SLOT* end = EndRecord(*stub, settings_);
    if (end != nullptr) s.end = OriginOfSegment(end->command);
    stub_index[stub] = stubs_.size();
    for (const SLOT* slot = stub->slots; slot != nullptr; slot = slot->next) {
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
    }
    stubs_.push_back(std::move(s));
  }

  for (const NameView& name : view.names) {
    ProjectName n;
    n.reduced = name.reduced;
    n.spelling = name.spelling;
    for (const STUB* stub : name.chain) {
      const auto found = stub_index.find(view.Original(stub));
      if (found == stub_index.end()) continue;
      if (std::find(n.chain.begin(), n.chain.end(), found->second) == n.chain.end()) {
        n.chain.push_back(found->second);
      }
    }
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

const ProjectName* Project::FindName(std::string_view reduced) const {
  const auto found = std::lower_bound(
      names_.begin(), names_.end(), reduced,
      [](const ProjectName& name, std::string_view key) { return name.reduced < key; });
  return found != names_.end() && found->reduced == reduced ? &*found : nullptr;
}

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

const ProjectStub* Project::EndAt(const std::string& file, int32_t line) const {
  for (const ProjectStub& stub : stubs_) {
    if (stub.end.line == line && stub.end.file == file) return &stub;
  }
  return nullptr;
}

std::optional<std::string> Project::Expansion(const LineOrigin& where,
                                              const std::map<std::string, std::string>& texts,
                                              size_t max_lines, size_t& more) {
  more = 0;
  std::map<std::string, std::string> captured;
  {
    const ServedSources served(texts);
    AnalysedRun run(settings_file_, kProgram);
    if (!run.ok()) return std::nullopt;
    SLOT* target = nullptr;
    for (const STUB* stub : run.view().stubs) {
      for (SLOT* slot = stub->slots; slot != nullptr && target == nullptr; slot = slot->next) {
        if (ST_EMPTY_SEG(slot->command)) continue;
        const LineOrigin origin = OriginOfSegment(slot->command);
        if (origin.line == where.line && origin.file == where.file) target = slot;
      }
      if (target != nullptr) break;
    }
    if (target == nullptr || target->stub == nullptr) return std::nullopt;
    const std::string name = "(expansion)";
    FT_CAPTURE_MODULES(&captured);
    try {
      if (FT_OPEN_MODULE(MakeFileSpec(name)) == 0) {
        EXPANSION_STATE state;
        state.module = name;
        EXPAND_FILLERS(*target, state);
        FT_CLOSE_MODULE();
      }
    } catch (const StopRun&) {
      FT_ABANDON_MODULE();
    }
    FT_CAPTURE_MODULES(nullptr);
  }
  if (captured.empty()) return std::nullopt;
  const std::string& text = captured.begin()->second;
  size_t lines = 0;
  size_t cut = text.size();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    ++lines;
    if (lines == max_lines) cut = i + 1;
  }
  if (lines > max_lines) more = lines - max_lines;
  return text.substr(0, cut);
}

}  // namespace nork
