// The view of an analysed run: its stubs and slots, the final order of each
// twin chain, which modules the settings select and which stubs and slots
// each of them reaches, the open slots and the links the cycle check cut.
// Built once from the analysed stub list; the cross-reference, the check and
// the graph only read it. The stub list, its name list and the run's
// services must outlive it.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/analysis/circularity_check.h"
#include "engine/analysis/name_list.h"
#include "engine/scan/stub_tables.h"
#include "engine/text/line_origin.h"
#include "settings/settings.h"

namespace nork {

struct ModuleView {
  std::string path;  // as the run would write it
  const STUB* stub;  // the main stub
  bool selected;     // the settings select it for writing
};

struct SlotUse {
  const SLOT* slot;
  const STUB* owner;  // the stub whose slot list holds it
};

struct NameView {
  std::string reduced;                 // the name as the engine compares it
  std::string spelling;                // as its first stub (or slot) spells it
  std::vector<const STUB*> chain;      // final twin order, separator copies included
  std::vector<const STUB*> documents;  // its stubs in the order of the documents
  std::vector<SlotUse> slots;          // the slots that name it, in document order
  std::vector<size_t> modules;         // indices into RunView::modules that reach it
};

struct RunView {
  const SETTINGS* settings = nullptr;
  std::vector<const STUB*> stubs;  // the stub list in order
  // The spelling of each of `stubs` (SpellingOf), made once; empty for a
  // stub without a name.
  std::vector<std::string> spellings;
  // The spelling of a stub of `stubs`, found by its address.
  const std::string& Spelling(const STUB* stub) const;
  std::vector<std::pair<const STUB*, size_t>> by_address;  // stubs and their indices
  std::vector<ModuleView> modules;                         // main stubs in stub-list order
  std::vector<NameView> names;                             // named stubs and slots, by reduced name
  // For each stub of the list: the modules (indices) whose expansion reaches it.
  std::unordered_map<const STUB*, std::vector<size_t>> reached;
  std::vector<SlotUse> open_slots;  // reached by a selected module; cut slots excluded
  std::vector<CutLink> cut;

  // The stub of the list that a separator copy was made from (itself otherwise).
  const STUB* Original(const STUB* stub) const;
  bool ReachedBySelected(const STUB* stub) const;
  std::unordered_map<const STUB*, const STUB*> originals;  // copies only
  // Slots that the analyser gave MULTIPLE when it reported them.
  std::unordered_set<const SLOT*> multiple_added;
  // The options of a slot as its command line wrote them.
  OPTIONS SlotOptions(const SLOT& slot) const;
  std::string SlotOptionsText(const SLOT& slot) const;
};

// The view of a list that ANALYSE analysed last (what it cut and marked).
RunView BuildRunView(const STUB_LIST& list, const NAME_LIST& names, const SETTINGS& settings);

// The spelling of a stub's or a slot's name.
std::string SpellingOf(const STUB& stub, const SETTINGS& settings);
std::string SpellingOf(const SLOT& slot, const SETTINGS& settings);
// The END record that closes a stub's slot list, or nullptr.
const SLOT* EndRecord(const STUB& stub);

}  // namespace nork
