// The stub and slot tables: the stubs of all documents in source order, each
// with its slot list. Records hold descriptors only: names and option values
// live in the string space, lines in the segment store. Records are created
// by the stub builder (and separator copies by the analyser) and stay until
// the run ends.
#pragma once

#include <cstdint>

#include "engine/scan/options.h"
#include "engine/text/segment_store.h"
#include "engine/text/string_package.h"

namespace nork {

struct SLOT;

struct STUB {
  SP_STRING name;      // upper case, may be empty
  ST_SEGMENT command;  // the command line and its continuation lines; never empty
  OPTIONS options;
  SLOT* slots;             // leading record, slots, end record
  STUB* twin;              // next stub of the same name (set by the analyser)
  STUB* next;              // source order
  uint8_t mark;            // working mark of the circularity check
  bool expanding = false;  // its expansion is being written (the expander's path)
  // Opened by a command line inside a QUICK stub: its command line's option
  // marker does not end its name for the continuation lines.
  bool in_quick_chain = false;
  // Closed by an END line: the last record of its slot list is the END line's.
  bool ended = false;
};

struct SLOT {
  SP_STRING name;      // empty for a leading record
  ST_SEGMENT command;  // empty for a leading record; the END line for an end record
  OPTIONS options;
  STUB* stub;       // the stub that fills the slot (set by the analyser)
  ST_SEGMENT code;  // the code lines behind the slot
  SLOT* next;
};

struct STUB_LIST {
  STUB* first;
  STUB* last;
};

// A slot that its stub needs filled: named, not OPTIONAL, and not the end
// record (the last). Left without a filler it is an open slot.
inline bool NeedsFiller(const SLOT& slot) {
  return slot.next != nullptr && !SP_EMPTY_STR(slot.name) && !slot.options.OPTIONAL_FLAG;
}
inline bool IsOpenSlot(const SLOT& slot) {
  return slot.stub == nullptr && NeedsFiller(slot);
}

// A new record with empty strings and segments, default options and no links.
STUB* NewStub();
SLOT* NewSlot();
// Releases every record made since the last call; for the start of a run.
void ResetStubTables();

}  // namespace nork
