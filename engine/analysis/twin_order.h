// Twin ordering: applies the DEFAULT, LEADER, TRAILER and SEPARATOR options
// of the stubs of each twin chain, so that a slot receives them in the order
// the chain has afterwards.
#pragma once

#include "engine/analysis/name_list.h"

namespace nork {

// For each entry: pass 1 takes out DEFAULT twins and moves LEADER twins to
// the front and TRAILER twins to the end (each twin once, in the order the
// chain had when the pass began; a twin with several of these options is
// treated by the first of DEFAULT, LEADER, TRAILER); pass 2 takes out the
// first SEPARATOR twin before the last and puts a fresh copy of it between
// every two neighbours; pass 3 drops the entry with the warning
// "ORDER_TWINS (1.5)" when every stub of the chain is a LEADER, TRAILER or
// SEPARATOR (its stub becomes null). Entries follow their chain's head.
void ORDER_TWINS(NAME_LIST& names);

}  // namespace nork
