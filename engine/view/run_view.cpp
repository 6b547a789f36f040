/*
 * Turns the stub and name lists of a run into one cross-referenced view. BuildRunView tables the
 * stubs with their spellings, walks the expansion of each chosen module to learn which stubs it
 * reaches and which slots stay open, then gathers stubs, chains and slots under their names. The
 * steps depend on each other: the walks need the separator originals, and the module numbers of a
 * name need the finished walks. The view keeps pointers to the stubs, slots and settings, so these
 * must outlive it.
 */
#include "engine/view/run_view.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <memory_resource>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "engine/analysis/analyser.h"
#include "engine/generate/module_generator.h"
#include "engine/scan/name_spelling.h"
#include "engine/scan/option_table.h"

namespace nork {
namespace {

// Every stub that the expansion of `main_stub` reaches, main stub included,
// with the twins of each filler; separator copies count as their originals.
void Reach(const RunView& view, const STUB* main_stub, size_t module,
           std::unordered_map<const STUB*, std::vector<size_t>>& reached,
           std::vector<SlotUse>& open_slots) {
  // The stubs met in this expansion, in nodes from one arena that goes back
  // in a few pieces at the end.
  std::pmr::monotonic_buffer_resource arena;
  // Holds stubs as met, not their originals, so a separator copy has its own slots walked even
  // though it is credited to its original.
  std::pmr::unordered_set<const STUB*> seen(&arena);
  std::vector<const STUB*> pending{main_stub};
  while (!pending.empty()) {
    const STUB* stub = pending.back();
    pending.pop_back();
    // Ends cycles and keeps a stub shared by several slots from being expanded twice.
    if (!seen.insert(stub).second) continue;
    std::vector<size_t>& modules = reached[view.Original(stub)];
    // Modules are walked in rising order, so if this one is already listed it is the last entry.
    // The check matters when a stub and its separator copy are both met in one module.
    if (modules.empty() || modules.back() != module) modules.push_back(module);
    for (const SLOT* slot = stub->slots; slot != nullptr; slot = slot->next) {
      if (slot->stub == nullptr) {
        if (IsOpenSlot(*slot)) open_slots.push_back(SlotUse{slot, view.Original(stub)});
        continue;
      }
      for (const STUB* filler = slot->stub; filler != nullptr; filler = filler->twin) {
        pending.push_back(filler);
      }
    }
  }
}

// The names met, each made once, keyed by their characters in the string
// space, which stay for the run; put in the order of their names once all
// are met.
class NameRecords {
 public:
  explicit NameRecords(size_t expected) {
    index_.reserve(expected);
    records_.reserve(expected);
  }

  // The reference holds only until a later call adds a name, since the records may then move in
  // memory.
  NameView& Of(SP_STRING name) {
    // The current size is the place a new record will take; for a known name it is ignored and the
    // stored place is used.
    const auto [place, fresh] = index_.try_emplace(SP_VIEW(name), records_.size());
    if (fresh) records_.emplace_back().reduced = place->first;
    return records_[place->second];
  }

  // The records by their reduced names, as the view lists them: put in
  // their places where they are, each moved once along the cycles of the
  // order, without a second table of records.
  std::vector<NameView> Sorted() {
    // Compared by their first eight characters as one number first (as the
    // characters compare, unsigned), by all of them only where those agree.
    struct Key {
      uint64_t prefix;
      std::string_view name;
      size_t record;
      bool operator<(const Key& other) const {
        return prefix != other.prefix ? prefix < other.prefix : name < other.name;
      }
    };
    std::vector<Key> order;
    order.reserve(index_.size());
    for (const auto& [name, record] : index_) {
      uint64_t prefix = 0;
      for (size_t k = 0; k < 8; ++k) {
        // Short names are filled up with zero bytes: "AB" gives 0x4142000000000000, which sorts
        // before "ABC" with 0x4142430000000000.
        prefix = prefix << 8 | (k < name.size() ? static_cast<unsigned char>(name[k]) : 0U);
      }
      order.push_back(Key{prefix, name, record});
    }
    std::sort(order.begin(), order.end());
    std::vector<bool> placed(order.size());
    for (size_t start = 0; start < order.size(); ++start) {
      if (placed[start]) continue;
      // order[i].record tells which record belongs at place i. With records C, A, B the order is
      // 1, 2, 0: C is held, A moves to 0, B to 1, and C goes to 2 when the cycle returns to its
      // start.
      NameView held = std::move(records_[start]);
      size_t to = start;
      for (size_t from = order[to].record; from != start; from = order[to].record) {
        records_[to] = std::move(records_[from]);
        placed[to] = true;
        to = from;
      }
      records_[to] = std::move(held);
      placed[to] = true;
    }
    // Gives the records away while the index still refers to them, so this is the last call on the
    // object.
    return std::move(records_);
  }

 private:
  std::unordered_map<std::string_view, size_t> index_;
  std::vector<NameView> records_;
};

}  // namespace

const STUB* RunView::Original(const STUB* stub) const {
  const auto found = originals.find(stub);
  return found == originals.end() ? stub : found->second;
}

// A binary search by address, which relies on by_address being sorted. The stub must be one of the
// view's own; an unnamed one has an empty spelling.
const std::string& RunView::Spelling(const STUB* stub) const {
  const auto found = std::lower_bound(by_address.begin(), by_address.end(),
                                      std::pair<const STUB*, size_t>(stub, 0));
  assert(found != by_address.end() && found->first == stub);
  return spellings[found->second];
}

// The reached table is keyed by originals, so a separator copy is looked up through its original.
// A stub that no module reaches gives false.
bool RunView::ReachedBySelected(const STUB* stub) const {
  const auto found = reached.find(Original(stub));
  if (found == reached.end()) return false;
  return std::any_of(found->second.begin(), found->second.end(),
                     [this](size_t m) { return modules[m].selected; });
}

std::string SpellingOf(const STUB& stub, const SETTINGS& settings) {
  return NameSpelling(stub.command, stub.name, settings);
}

std::string SpellingOf(const SLOT& slot, const SETTINGS& settings) {
  return NameSpelling(slot.command, slot.name, settings);
}

// The last slot of an ended stub, or null for one not ended. An ended stub must have at least one
// slot, as the first is followed without a check.
const SLOT* EndRecord(const STUB& stub) {
  if (!stub.ended) return nullptr;
  const SLOT* last = stub.slots;
  while (last->next != nullptr) last = last->next;
  return last;
}

// Works on a copy: the flag is cleared for slots in multiple_added, and the slot itself keeps its
// options.
OPTIONS RunView::SlotOptions(const SLOT& slot) const {
  OPTIONS written = slot.options;
  if (multiple_added.contains(&slot)) written.MULTIPLE_FLAG = false;
  return written;
}

std::string RunView::SlotOptionsText(const SLOT& slot) const {
  return OptionsText(SlotOptions(slot));
}

RunView BuildRunView(const STUB_LIST& list, const NAME_LIST& names, const SETTINGS& settings) {
  RunView view;
  view.multiple_added.insert(MultipleAdded().begin(), MultipleAdded().end());
  view.settings = &settings;
  view.cut = CutLinks();
  for (const STUB* stub = list.first; stub != nullptr; stub = stub->next) {
    view.by_address.emplace_back(stub, view.stubs.size());
    view.stubs.push_back(stub);
    // Unnamed stubs get an empty entry too, so that spellings and stubs share the same index.
    view.spellings.push_back(SP_EMPTY_STR(stub->name) ? std::string()
                                                      : SpellingOf(*stub, settings));
  }
  // Stubs are mostly made in the order of the list, at rising addresses.
  if (!std::is_sorted(view.by_address.begin(), view.by_address.end())) {
    std::sort(view.by_address.begin(), view.by_address.end());
  }
  // Must be filled before the walks below, which map each stub through Original.
  for (const SEPARATOR_COPY& made : names.separator_copies) {
    view.originals.emplace(made.copy, made.original);
  }

  for (const STUB* stub : view.stubs) {
    const std::optional<ModuleChoice> choice = ChooseModule(*stub, settings);
    // A module's place in this list is the number by which the reached table and the names refer
    // to it.
    if (choice) view.modules.push_back(ModuleView{choice->path, stub, choice->selected});
  }
  view.reached.reserve(view.stubs.size());
  for (size_t m = 0; m < view.modules.size(); ++m) {
    std::vector<SlotUse> open;
    Reach(view, view.modules[m].stub, m, view.reached, open);
    // Unselected modules are still walked, so that reached covers them, but their open slots are
    // not listed.
    if (!view.modules[m].selected) continue;
    for (const SlotUse& use : open) {
      const bool cut = WasCut(use.slot);
      // Several modules can reach the same slot; it is listed once, with the first use found.
      const bool listed = std::any_of(view.open_slots.begin(), view.open_slots.end(),
                                      [&use](const SlotUse& u) { return u.slot == use.slot; });
      if (!cut && !listed) view.open_slots.push_back(use);
    }
  }

  NameRecords by_name(view.stubs.size());
  for (size_t i = 0; i < view.stubs.size(); ++i) {
    const STUB* stub = view.stubs[i];
    if (SP_EMPTY_STR(stub->name)) continue;
    NameView& name = by_name.Of(stub->name);
    // The first spelling that is not empty stays. Stubs come before slots, so a slot's spelling
    // serves only where no stub gave one.
    if (name.spelling.empty()) name.spelling = view.spellings[i];
    name.documents.push_back(stub);
  }
  for (const NAME_ENTRY* entry = names.first; entry != nullptr; entry = entry->next) {
    if (SP_EMPTY_STR(entry->stub->name)) continue;
    NameView& name = by_name.Of(entry->stub->name);
    // Follows the twins from the entry's stub, so the chain keeps their linked order.
    for (const STUB* s = entry->stub; s != nullptr; s = s->twin) name.chain.push_back(s);
  }
  const SLOT* end = nullptr;
  for (const STUB* stub : view.stubs) {
    end = EndRecord(*stub);
    for (const SLOT* slot = stub->slots; slot != nullptr; slot = slot->next) {
      // The end record of an ended stub is no use of a name and is skipped. A name met only in
      // slots still gets a record, with no documents.
      if (SP_EMPTY_STR(slot->name) || slot == end) continue;
      NameView& name = by_name.Of(slot->name);
      if (name.spelling.empty()) name.spelling = SpellingOf(*slot, settings);
      name.slots.push_back(SlotUse{slot, stub});
    }
  }
  view.names = by_name.Sorted();
  for (NameView& name : view.names) {
    for (const STUB* stub : name.documents) {
      const auto found = view.reached.find(stub);
      if (found == view.reached.end()) continue;
      for (const size_t m : found->second) {
        // Stubs of one name may share modules. Lists {0, 2} and {1, 2} merge to 0, 2, 1, which the
        // sort below puts in order.
        if (std::find(name.modules.begin(), name.modules.end(), m) == name.modules.end()) {
          name.modules.push_back(m);
        }
      }
    }
    std::sort(name.modules.begin(), name.modules.end());
  }
  return view;
}

}  // namespace nork
