#include "engine/analysis/analyser.h"

#include <memory_resource>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "engine/analysis/circularity_check.h"
#include "engine/analysis/twin_order.h"
#include "engine/diag/diagnostic_tags.h"
#include "engine/diag/diagnostics.h"
#include "engine/text/source_file_table.h"
#include "engine/text/string_package.h"

namespace nork {
namespace {

// Names are compared by their characters (SP_EQUAL_STR); hashing the same
// characters finds a name without walking the list.
std::string_view NameOf(const STUB& stub) {
  return SP_VIEW(stub.name);
}

// The slots that got the MULTIPLE flag from the last ANALYSE.
std::vector<const SLOT*> g_multiple_added;

size_t StubCount(const STUB_LIST& list) {
  size_t count = 0;
  for (const STUB* stub = list.first; stub != nullptr; stub = stub->next) ++count;
  return count;
}

void ReportMultipleFillers(SLOT& slot) {
  LINE_RECORD none{};
  FT_CLEAR_LN(none);
  DIAGNOST_ENTRY(kError, tags::kSeveralFillers, none, slot.command, MakeTextLine(""));
  slot.options.MULTIPLE_FLAG = true;
  g_multiple_added.push_back(&slot);
}

void FillSlot(SLOT& slot, const NameIndex& index) {
  if (SP_EMPTY_STR(slot.name)) return;
  const auto found = index.find(SP_VIEW(slot.name));
  if (found == index.end() || found->second.entry->stub == nullptr) return;
  slot.stub = found->second.entry->stub;
  if (!slot.options.MULTIPLE_FLAG && slot.stub->twin != nullptr) ReportMultipleFillers(slot);
}

}  // namespace

void ListNames(const STUB_LIST& list, NAME_LIST& names, NameIndex& index) {
  index.reserve(StubCount(list));
  NAME_ENTRY** tail = &names.first;
  while (*tail != nullptr) tail = &(*tail)->next;
  for (STUB* stub = list.first; stub != nullptr; stub = stub->next) {
    if (!SP_EMPTY_STR(stub->name)) {
      auto [place, fresh] = index.try_emplace(NameOf(*stub), NAME_PLACE{nullptr, stub});
      if (!fresh) {
        place->second.last->twin = stub;
        place->second.last = stub;
        continue;
      }
      *tail = place->second.entry = &names.entries.emplace_back(NAME_ENTRY{stub, nullptr});
    } else {
      *tail = &names.entries.emplace_back(NAME_ENTRY{stub, nullptr});
    }
    tail = &(*tail)->next;
  }
}

void FillSlots(const STUB_LIST& list, const NameIndex& index) {
  for (STUB* stub = list.first; stub != nullptr; stub = stub->next) {
    for (SLOT* slot = stub->slots; slot != nullptr; slot = slot->next) FillSlot(*slot, index);
  }
}

void ANALYSE(STUB_LIST& list, NAME_LIST* keep) {
  g_multiple_added.clear();
  NAME_LIST names;
  // The index takes its memory from an arena that is given back whole at the
  // end, and has room for every stub's name, so that it never grows.
  std::pmr::monotonic_buffer_resource arena;
  NameIndex index(&arena);
  ListNames(list, names, index);
  ORDER_TWINS(names);
  FillSlots(list, index);
  CHECK_CIRCULARITY(list, names);
  if (keep != nullptr) *keep = std::move(names);  // entries keep their places in the deque
}

const std::vector<const SLOT*>& MultipleAdded() {
  return g_multiple_added;
}

}  // namespace nork
