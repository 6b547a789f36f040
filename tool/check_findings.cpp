// The findings of nork check beyond the run's own locations. See
// check_findings.h.
#include "tool/check_findings.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory_resource>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/generate/module_generator.h"
#include "engine/generate/module_kind.h"
#include "engine/generate/stub_expander.h"
#include "engine/scan/name_spelling.h"
#include "engine/text/segment_store.h"
#include "engine/text/string_package.h"

namespace nork {
namespace {

std::string Place(const LineOrigin& origin) {
  return origin.file + ":" + std::to_string(origin.line);
}

Location At(ST_SEGMENT command, std::string_view severity, std::string text) {
  const LineOrigin origin = OriginOfSegment(command);
  return Location{origin.file, origin.line, severity, std::move(text)};
}

std::string Quote(std::string_view name) {
  return "'" + std::string(name) + "'";
}

std::string ModuleList(const RunView& view, const std::vector<size_t>& modules) {
  std::string text;
  for (const size_t m : modules) text += (text.empty() ? "" : ", ") + view.modules[m].path;
  return text;
}

void OpenSlots(const RunView& view, std::vector<Location>& out) {
  for (const SlotUse& use : view.open_slots) {
    out.push_back(At(use.slot->command, kSeverityError, OpenSlotText(*use.slot, *view.settings)));
  }
}

void UnusedStubs(const RunView& view, std::vector<Location>& out) {
  for (size_t i = 0; i < view.stubs.size(); ++i) {
    const STUB* stub = view.stubs[i];
    if (view.ReachedBySelected(stub)) continue;
    const std::string name =
        SP_EMPTY_STR(stub->name) ? std::string("without a name") : Quote(view.spellings[i]);
    const auto found = view.reached.find(stub);
    if (found != view.reached.end()) {
      out.push_back(At(stub->command, kSeverityNote,
                       "stub " + name + " is used only by modules the settings leave out: " +
                           ModuleList(view, found->second)));
    } else {
      out.push_back(At(stub->command, kSeverityWarning, "stub " + name + " is used by no module"));
    }
  }
}

// An END line names the stub it closes, or nothing. A line that names
// something else either means another stub or was never meant as an END
// line: a slot or stub whose name begins with the END string.
void EndLines(const RunView& view, std::vector<Location>& out) {
  const std::string end_string = ReducedName(TextOf(view.settings->END_STRING));
  for (size_t i = 0; i < view.stubs.size(); ++i) {
    const STUB* stub = view.stubs[i];
    const SLOT* end = EndRecord(*stub);
    if (end == nullptr) continue;
    const std::string_view rest = SP_VIEW(end->name).substr(end_string.size());
    if (rest.empty() || rest == SP_VIEW(stub->name)) continue;
    const std::string spelling = SpellingOf(*end, *view.settings);
    const std::string stub_name = Quote(view.spellings[i]);
    const std::string first_word = ReducedName(spelling.substr(0, spelling.find(' ')));
    if (first_word != end_string) {
      out.push_back(At(end->command, kSeverityWarning,
                       Quote(spelling) + " begins with the END string " +
                           std::string(TextOf(view.settings->END_STRING)) + ", so it ends stub " +
                           stub_name + " here"));
    } else {
      out.push_back(At(end->command, kSeverityWarning,
                       "END line names " + Quote(rest) + " but closes stub " + stub_name));
    }
  }
}

// The two spellings are one when case is folded.
bool SameFolded(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return UP_CASE(x) == UP_CASE(y); });
}

// Names that reduce to one: each later spelling is told once, where it first
// appears.
void Spellings(const RunView& view, std::vector<Location>& out) {
  struct Seen {
    std::string_view spelling;  // the view's, or one of `kept`
    ST_SEGMENT command;         // where it stands is looked up only for a finding
  };
  // Reduced name (its characters in the string space) -> spellings met; the
  // table and its lists come from one arena, made and given back in a few
  // pieces.
  std::pmr::monotonic_buffer_resource arena;
  std::pmr::unordered_map<std::string_view, std::pmr::vector<Seen>> seen(&arena);
  seen.reserve(view.names.size());
  std::deque<std::string> kept;  // the slots' spellings that were new
  // A spelling from SpellingOf always reduces to its name (NameSpelling).
  // True when the spelling is new for its name.
  auto meet = [&](SP_STRING name, ST_SEGMENT command, std::string_view spelling) {
    std::pmr::vector<Seen>& met = seen[SP_VIEW(name)];
    for (const Seen& s : met) {
      if (SameFolded(s.spelling, spelling)) return false;
    }
    if (!met.empty()) {
      const LineOrigin where = OriginOfSegment(command);
      out.push_back(Location{where.file, where.line, kSeverityWarning,
                             Quote(spelling) + " and " + Quote(met.front().spelling) + " (" +
                                 Place(OriginOfSegment(met.front().command)) + ") are one name"});
    }
    met.push_back(Seen{spelling, command});
    return true;
  };
  for (size_t i = 0; i < view.stubs.size(); ++i) {
    const STUB* stub = view.stubs[i];
    if (!SP_EMPTY_STR(stub->name)) meet(stub->name, stub->command, view.spellings[i]);
    const SLOT* end = EndRecord(*stub);
    for (const SLOT* slot = stub->slots; slot != nullptr; slot = slot->next) {
      if (slot == end || SP_EMPTY_STR(slot->name)) continue;
      kept.push_back(SpellingOf(*slot, *view.settings));
      if (!meet(slot->name, slot->command, kept.back())) kept.pop_back();
    }
  }
}

std::string Places(const RunView& view, const std::vector<const STUB*>& stubs) {
  std::string text;
  for (const STUB* stub : stubs) {
    text += (text.empty() ? "" : ", ") + Place(OriginOfSegment(view.Original(stub)->command));
  }
  return text;
}

void TwinOrder(const RunView& view, std::vector<Location>& out) {
  for (const NameView& name : view.names) {
    if (name.documents.size() < 2) continue;
    std::vector<const STUB*> final_order;
    for (const STUB* stub : name.chain) final_order.push_back(view.Original(stub));
    if (final_order == name.documents) continue;
    const STUB* head = name.chain.empty() ? name.documents.front() : view.Original(name.chain[0]);
    out.push_back(At(head->command, kSeverityNote,
                     "twins of " + Quote(name.spelling) + " go in the order " +
                         (final_order.empty() ? std::string("(none)") : Places(view, final_order)) +
                         "; in the documents: " + Places(view, name.documents)));
  }
}

// A run would write no module: the settings select none.
void NoModule(const RunView& view, const std::string& settings_file, std::vector<Location>& out) {
  const auto selected = std::ranges::count_if(view.modules, &ModuleView::selected);
  const std::string text =
      NoModuleFinding(view.modules.size(), static_cast<size_t>(selected), settings_file);
  if (!text.empty()) out.push_back(Location{settings_file, 1, kSeverityWarning, text});
}

bool Reaches(const RunView& view, const STUB* stub, size_t module) {
  const auto found = view.reached.find(stub);
  return found != view.reached.end() &&
         std::find(found->second.begin(), found->second.end(), module) != found->second.end();
}

// A run writes leading tabs as blanks except in the modules make reads; in a
// module whose name says tabs matter, each code line that began with a tab
// is told once.
void ExpandedTabs(const RunView& view, std::vector<Location>& out) {
  for (size_t m = 0; m < view.modules.size(); ++m) {
    const ModuleView& module = view.modules[m];
    if (!module.selected || ReadByMake(module.path) || !TabSignificant(module.path)) continue;
    std::set<int32_t> told;  // line ids
    for (const STUB* stub : view.stubs) {
      if (!Reaches(view, view.Original(stub), m)) continue;
      for (const SLOT* slot = stub->slots; slot != nullptr; slot = slot->next) {
        for (int32_t k = slot->code.first; k > 0 && k <= slot->code.last; ++k) {
          LINE_RECORD line{};
          ST_READ_LN(k, line);
          if (LeadOf(line).find('\t') == std::string_view::npos) continue;
          if (!told.insert(line.line_id).second) continue;
          const LineOrigin origin = OriginOfLine(line);
          out.push_back(Location{origin.file, origin.line, kSeverityWarning,
                                 "the leading tab becomes blanks in " + module.path +
                                     " (nork run --keep-tabs keeps it)"});
        }
      }
    }
  }
}

}  // namespace

std::vector<Location> CheckFindings(const RunView& view, const std::string& settings_file,
                                    bool keep_tabs) {
  std::vector<Location> found;
  OpenSlots(view, found);
  UnusedStubs(view, found);
  EndLines(view, found);
  Spellings(view, found);
  TwinOrder(view, found);
  NoModule(view, settings_file, found);
  if (!keep_tabs) ExpandedTabs(view, found);
  return found;
}

}  // namespace nork
