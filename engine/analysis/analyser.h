// The analyser: turns the scanned stub list into the structure that
// generation walks. It chains the stubs of each name (twins), orders the
// chains, fills every named slot with the head of its chain, and breaks the
// cycles that would make an expansion endless.
#pragma once

#include <memory_resource>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/analysis/name_list.h"
#include "engine/scan/stub_tables.h"

namespace nork {

// Sets twin links, slot fillers, the MULTIPLE flag of slots reported by
// "ANALYSE (4.1)", and cuts one slot link per cycle. Records diagnostics and
// writes trace backs; never stops the run. The name list, which holds the
// final twin order, is kept in *keep when given.
void ANALYSE(STUB_LIST& list, NAME_LIST* keep = nullptr);
// The slots to which the last ANALYSE gave the MULTIPLE flag (their
// document did not), in the order it did.
const std::vector<const SLOT*>& MultipleAdded();

// The steps of ANALYSE, for its tests.
// Each non-empty name's entry in the name list, and the last stub of its
// chain while the chains are linked.
struct NAME_PLACE {
  NAME_ENTRY* entry;
  STUB* last;
};
using NameIndex = std::pmr::unordered_map<std::string_view, NAME_PLACE>;
// One entry for the first stub of each non-empty name and one per unnamed
// stub, in stub-list order; every named stub is linked to the next stub of
// the same name down the list (its twin). Each name is hashed once: `index`
// gets every name's entry.
void ListNames(const STUB_LIST& list, NAME_LIST& names, NameIndex& index);
// Fills each named slot with the head of its name's chain, unless twin
// ordering removed the name's entry.
void FillSlots(const STUB_LIST& list, const NameIndex& index);

}  // namespace nork
