// The analyser's name list: one entry per head of a twin chain, in the order
// of the stub list. Twin ordering rewrites and removes entries; the
// circularity check starts its searches from them. The list owns its entries
// and remembers the separator copies made while its chains were ordered,
// which belong to no stub list.
#pragma once

#include <deque>
#include <vector>

#include "engine/scan/stub_tables.h"

namespace nork {

struct NAME_ENTRY {
  STUB* stub;  // head of the chain
  NAME_ENTRY* next;
};

// A copy of a SEPARATOR stub that ORDER_TWINS put between two twins, and the
// stub of the list it was made from.
struct SEPARATOR_COPY {
  STUB* copy;
  const STUB* original;
};

struct NAME_LIST {
  NAME_ENTRY* first = nullptr;
  std::deque<NAME_ENTRY> entries;  // storage; removed entries stay here, unlinked, heading nothing
  std::vector<SEPARATOR_COPY> separator_copies;  // every copy made by ORDER_TWINS
};

}  // namespace nork
