#include "engine/analysis/twin_order.h"

#include <algorithm>
#include <iterator>
#include <list>
#include <vector>

#include "engine/diag/diagnostic_tags.h"
#include "engine/diag/diagnostics.h"
#include "engine/text/source_file_table.h"

namespace nork {
namespace {

using Chain = std::list<STUB*>;

Chain ChainOf(STUB* head) {
  Chain chain;
  for (STUB* stub = head; stub != nullptr; stub = stub->twin) chain.push_back(stub);
  return chain;
}

void TakeOut(Chain& chain, Chain::iterator place) {
  (*place)->twin = nullptr;
  chain.erase(place);
}

// Pass 1. Splicing keeps every iterator valid, so each twin is examined once
// in the order the chain had when the pass began.
void PlacePositionalTwins(Chain& chain) {
  std::vector<Chain::iterator> order;
  for (auto place = chain.begin(); place != chain.end(); ++place) order.push_back(place);
  for (const auto place : order) {
    const OPTIONS& options = (*place)->options;
    if (options.DEFAULT_FLAG) {
      if (chain.size() > 1) TakeOut(chain, place);
    } else if (options.LEADER_FLAG) {
      chain.splice(chain.begin(), chain, place);
    } else if (options.TRAILER_FLAG) {
      chain.splice(chain.end(), chain, place);
    }
  }
}

STUB* CopyOf(const STUB& separator, NAME_LIST& names) {
  STUB* copy = NewStub();
  *copy = separator;
  copy->twin = nullptr;
  copy->mark = 0;
  names.separator_copies.push_back(SEPARATOR_COPY{copy, &separator});
  return copy;
}

// Pass 2: only the first separator before the last twin counts.
void PlaceSeparator(Chain& chain, NAME_LIST& names) {
  if (chain.empty()) return;
  const auto last = std::prev(chain.end());
  auto place = chain.begin();
  while (place != last && !(*place)->options.SEPARATOR_FLAG) ++place;
  if (place == last) return;
  const STUB& separator = **place;
  TakeOut(chain, place);
  for (auto twin = chain.begin(); std::next(twin) != chain.end(); ++twin) {
    twin = chain.insert(std::next(twin), CopyOf(separator, names));
  }
}

void Relink(const Chain& chain) {
  for (auto twin = chain.begin(); twin != chain.end(); ++twin) {
    const auto after = std::next(twin);
    (*twin)->twin = after == chain.end() ? nullptr : *after;
  }
}

bool IsPlainTwin(const STUB& stub) {
  const OPTIONS& options = stub.options;
  return !options.LEADER_FLAG && !options.TRAILER_FLAG && !options.SEPARATOR_FLAG;
}

// Pass 3: a chain with no plain twin fills no slot.
bool HasPlainTwin(const Chain& chain) {
  return std::any_of(chain.begin(), chain.end(),
                     [](const STUB* stub) { return IsPlainTwin(*stub); });
}

void WarnNoPlainTwin(const STUB& head) {
  LINE_RECORD none{};
  FT_CLEAR_LN(none);
  DIAGNOST_ENTRY(kWarning, tags::kNoPlainTwin, none, head.command, MakeTextLine(""));
}

// True when a twin of the chain from `head` carries an option that orders
// twins: without one the chain stays as it is, every twin of it plain.
bool HasOrderingOption(const STUB* head) {
  for (const STUB* stub = head; stub != nullptr; stub = stub->twin) {
    const OPTIONS& options = stub->options;
    if (options.DEFAULT_FLAG || options.LEADER_FLAG || options.TRAILER_FLAG ||
        options.SEPARATOR_FLAG) {
      return true;
    }
  }
  return false;
}

// Orders the entry's chain; false when the entry is to be removed. Most
// chains, a single stub or twins written in pieces, need nothing.
bool OrderChain(NAME_ENTRY& entry, NAME_LIST& names) {
  if (!HasOrderingOption(entry.stub)) return true;
  if (entry.stub->twin == nullptr) {
    if (IsPlainTwin(*entry.stub)) return true;
    WarnNoPlainTwin(*entry.stub);
    return false;
  }
  Chain chain = ChainOf(entry.stub);
  if (chain.size() > 1) PlacePositionalTwins(chain);
  PlaceSeparator(chain, names);
  Relink(chain);
  entry.stub = chain.front();
  if (HasPlainTwin(chain)) return true;
  WarnNoPlainTwin(*entry.stub);
  return false;
}

}  // namespace

void ORDER_TWINS(NAME_LIST& names) {
  NAME_ENTRY** link = &names.first;
  while (NAME_ENTRY* entry = *link) {
    if (OrderChain(*entry, names)) {
      link = &entry->next;
    } else {
      *link = entry->next;
      entry->stub = nullptr;  // the name has no head: its slots stay open
    }
  }
}

}  // namespace nork
