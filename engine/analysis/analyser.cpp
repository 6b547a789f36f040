#include "engine/analysis/analyser.h"

#include <memory_resource>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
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

// The name tables of one pass take their memory from an arena that is given
// back whole when the pass ends, and have room for every stub's name, so
// that they never grow on the way.
using NameTable = std::pmr::unordered_map<std::string_view, STUB*>;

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
}

void FillSlot(SLOT& slot, const NameTable& heads) {
  if (SP_EMPTY_STR(slot.name)) return;
  const auto found = heads.find(SP_VIEW(slot.name));
  if (found == heads.end()) return;
  slot.stub = found->second;
  if (!slot.options.MULTIPLE_FLAG && slot.stub->twin != nullptr) ReportMultipleFillers(slot);
}

}  // namespace

void BuildNameList(const STUB_LIST& list, NAME_LIST& names) {
  std::pmr::monotonic_buffer_resource arena;
  std::pmr::unordered_set<std::string_view> named(&arena);
  named.reserve(StubCount(list));
  NAME_ENTRY** tail = &names.first;
  while (*tail != nullptr) tail = &(*tail)->next;
  for (STUB* stub = list.first; stub != nullptr; stub = stub->next) {
    if (!SP_EMPTY_STR(stub->name) && !named.insert(NameOf(*stub)).second) continue;
    *tail = &names.entries.emplace_back(NAME_ENTRY{stub, nullptr});
    tail = &(*tail)->next;
  }
}

void ChainTwins(const STUB_LIST& list) {
  std::pmr::monotonic_buffer_resource arena;
  NameTable last_of_name(&arena);
  last_of_name.reserve(StubCount(list));
  for (STUB* stub = list.first; stub != nullptr; stub = stub->next) {
    if (SP_EMPTY_STR(stub->name)) continue;
    auto [place, fresh] = last_of_name.try_emplace(NameOf(*stub), stub);
    if (!fresh) {
      place->second->twin = stub;
      place->second = stub;
    }
  }
}

void FillSlots(const STUB_LIST& list, const NAME_LIST& names) {
  std::pmr::monotonic_buffer_resource arena;
  NameTable heads(&arena);
  heads.reserve(StubCount(list));
  for (const NAME_ENTRY* entry = names.first; entry != nullptr; entry = entry->next) {
    if (!SP_EMPTY_STR(entry->stub->name)) heads.try_emplace(NameOf(*entry->stub), entry->stub);
  }
  for (STUB* stub = list.first; stub != nullptr; stub = stub->next) {
    for (SLOT* slot = stub->slots; slot != nullptr; slot = slot->next) FillSlot(*slot, heads);
  }
}

void ANALYSE(STUB_LIST& list, NAME_LIST* keep) {
  NAME_LIST names;
  BuildNameList(list, names);
  ChainTwins(list);
  ORDER_TWINS(names);
  FillSlots(list, names);
  CHECK_CIRCULARITY(list, names);
  if (keep != nullptr) *keep = std::move(names);  // entries keep their places in the deque
}

}  // namespace nork
