// The circularity check: searches the expansion tree of every main stub
// depth first, writes a trace back for each cycle it meets (on the terminal
// and, while the report file is open, there too) and cuts the slot link that
// closed the cycle, so that every expansion ends.
#pragma once

#include <vector>

#include "engine/analysis/name_list.h"
#include "engine/scan/stub_tables.h"

namespace nork {

// Searches from each main stub that heads an entry, in the order of the
// list, then from each main stub of the stub list that heads none (generation
// expands those too). Leaves every mark cleared.
void CHECK_CIRCULARITY(const STUB_LIST& list, const NAME_LIST& names);

// A slot link that the check cut: the stub whose slot closed a cycle, the
// slot, and the filler it held.
struct CutLink {
  const STUB* stub;
  const SLOT* slot;
  const STUB* filler;
};
// The links cut by the last CHECK_CIRCULARITY, in the order they were cut.
const std::vector<CutLink>& CutLinks();
// Whether the last CHECK_CIRCULARITY cut the link of `slot` (it is then left
// open, and its trace back says so).
bool WasCut(const SLOT* slot);

}  // namespace nork
