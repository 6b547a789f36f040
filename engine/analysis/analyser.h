// The analyser: turns the scanned stub list into the structure that
// generation walks. It chains the stubs of each name (twins), orders the
// chains, fills every named slot with the head of its chain, and breaks the
// cycles that would make an expansion endless.
#pragma once

#include "engine/analysis/name_list.h"
#include "engine/scan/stub_tables.h"

namespace nork {

// Sets twin links, slot fillers, the MULTIPLE flag of slots reported by
// "ANALYSE (4.1)", and cuts one slot link per cycle. Records diagnostics and
// writes trace backs; never stops the run. The name list, which holds the
// final twin order, is kept in *keep when given.
void ANALYSE(STUB_LIST& list, NAME_LIST* keep = nullptr);

// The steps of ANALYSE, for its tests.
// One entry for the first stub of each non-empty name and one per unnamed
// stub, in stub-list order.
void BuildNameList(const STUB_LIST& list, NAME_LIST& names);
// Links every named stub to the next stub of the same name down the list.
void ChainTwins(const STUB_LIST& list);
// Fills each named slot with the stub of the first entry of its name.
void FillSlots(const STUB_LIST& list, const NAME_LIST& names);

}  // namespace nork
