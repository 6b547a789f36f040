#include "engine/analysis/circularity_check.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/text/line_origin.h"
#include "engine/text/report.h"
#include "engine/text/segment_store.h"
#include "engine/text/source_file_table.h"
#include "engine/text/string_package.h"

namespace nork {
namespace {

// Bits of STUB::mark while the check runs. kOnPath: the stub lies on the
// current search path. kAcyclic: a search from the stub ended without
// finding a cycle, so nothing below it reaches a stub on any path that leads
// to it (that stub would close a cycle below it); links are only ever cut,
// so this stays true and a second search below it could find nothing. Shared
// sub-stubs are thus searched once, not once per path.
constexpr uint8_t kOnPath = 1;
constexpr uint8_t kAcyclic = 2;

constexpr std::string_view kDashes =
    "------------------------------------"
    "------------------------------------";

// State of one search from a main stub. `marked` holds every stub whose
// kOnPath bit was set since the last clearing, separator copies included, so
// that clearing all marks reaches copies as well as members of the stub list.
struct Search {
  bool found = false;     // a cycle was detected and the search is unwinding
  bool reported = false;  // the current trace back has its header and its cut
  std::vector<STUB*> marked;
};
Search g_search;
std::vector<CutLink> g_cut_links;

bool IsMainStub(const STUB& stub) {
  return !SP_EMPTY_STR(stub.options.FILE_NAME);
}

void SetMark(STUB& stub) {
  stub.mark |= kOnPath;
  g_search.marked.push_back(&stub);
}

void ClearMark(STUB& stub) {
  stub.mark &= static_cast<uint8_t>(~kOnPath);
}

void ClearAllMarks() {
  for (STUB* stub : g_search.marked) ClearMark(*stub);
  g_search.marked.clear();
}

void WriteSegment(ST_SEGMENT segment) {
  ST_WRITE_SEG(segment, 0, kTargetTerminal);
  if (REPORT_OPEN) ST_WRITE_SEG(segment, 0, kTargetReport);
}

// One level of a trace back as a location at the command line it shows.
void TellStep(ST_SEGMENT command, std::string_view severity, std::string_view what) {
  if (!LocationsWanted()) return;
  const LineOrigin origin = OriginOfSegment(command);
  ReportLocation(
      Location{origin.file, origin.line, severity, std::string(what) + FirstLineText(command)});
}

// One level of a trace back. The first level of a trace back also cuts the
// slot that closed the cycle. The empty line that ends a level goes to the
// terminal only.
void TRACE_BACK(STUB& stub, SLOT& slot) {
  if (!g_search.reported) {
    g_cut_links.push_back(CutLink{&stub, &slot, slot.stub});
    slot.stub = nullptr;
    g_search.reported = true;
    TellStep(slot.command, kSeverityError, "this slot closes a cycle and is left open: ");
    NoteFinding();
    ReportBoth("Circularity detected !!! TRACE BACK:");
    ReportBoth("slot:");
    WriteSegment(slot.command);
    ReportBoth("");
  }
  if (!IsMainStub(stub)) {
    ReportBoth("Stub:");
    WriteSegment(stub.command);
    TellStep(stub.command, kSeverityNote, "the cycle passes through this stub: ");
  } else {
    ReportBoth("Main stub:");
    WriteSegment(stub.command);
    TellStep(stub.command, kSeverityNote, "the cycle begins at this main stub: ");
    ReportBoth(kDashes);
  }
  ReportTerminal("");
}

void SEARCH_CIRCULARITY(STUB& stub);

// The filler of a slot and its twins, in chain order; true when a cycle was
// found below one of them.
bool SearchFillers(STUB& filler) {
  for (STUB* twin = &filler; twin != nullptr; twin = twin->twin) {
    SEARCH_CIRCULARITY(*twin);
    if (g_search.found) return true;
  }
  return false;
}

enum class Outcome { kDone, kSearchAgain };

// One search below stub. A cycle found below it through a slot prints this
// level of the trace back while the search unwinds; a main stub ends the
// trace back and asks for a new search from itself, now without the cut link.
Outcome SearchOnce(STUB& stub) {
  if ((stub.mark & kOnPath) != 0) {
    g_search.found = true;
    return Outcome::kDone;
  }
  if ((stub.mark & kAcyclic) != 0) return Outcome::kDone;
  SetMark(stub);
  for (SLOT* slot = stub.slots; slot != nullptr; slot = slot->next) {
    if (slot->stub == nullptr) continue;
    STUB& filler = *slot->stub;
    if (SearchFillers(filler)) {
      TRACE_BACK(stub, *slot);
      return IsMainStub(stub) ? Outcome::kSearchAgain : Outcome::kDone;
    }
    ClearMark(filler);
  }
  ClearMark(stub);
  stub.mark |= kAcyclic;
  return Outcome::kDone;
}

// Searches below stub; from a main stub, again from the start after each
// cycle that it cut, so that further cycles are found one by one.
void SEARCH_CIRCULARITY(STUB& stub) {
  while (SearchOnce(stub) == Outcome::kSearchAgain) {
    g_search.found = false;
    g_search.reported = false;
    ClearAllMarks();
  }
}

void SearchFrom(STUB& main_stub) {
  ClearAllMarks();
  g_search.found = false;
  g_search.reported = false;
  SEARCH_CIRCULARITY(main_stub);
  // Every cycle below a main stub was cut before its search ended.
  assert(!g_search.found);
}

void ResetMarks(const STUB_LIST& list, const NAME_LIST& names) {
  for (STUB* stub = list.first; stub != nullptr; stub = stub->next) stub->mark = 0;
  for (const SEPARATOR_COPY& made : names.separator_copies) made.copy->mark = 0;
  g_search = Search{};
}

}  // namespace

void CHECK_CIRCULARITY(const STUB_LIST& list, const NAME_LIST& names) {
  g_cut_links.clear();
  ResetMarks(list, names);
  std::vector<const STUB*> heads;  // sorted before it is searched
  for (const NAME_ENTRY* entry = names.first; entry != nullptr; entry = entry->next) {
    heads.push_back(entry->stub);
    if (IsMainStub(*entry->stub)) SearchFrom(*entry->stub);
  }
  std::sort(heads.begin(), heads.end(), std::less<>());
  for (STUB* stub = list.first; stub != nullptr; stub = stub->next) {
    if (IsMainStub(*stub) && !std::binary_search(heads.begin(), heads.end(), stub, std::less<>())) {
      SearchFrom(*stub);
    }
  }
  ResetMarks(list, names);
}

const std::vector<CutLink>& CutLinks() {
  return g_cut_links;
}

bool WasCut(const SLOT* slot) {
  return std::any_of(g_cut_links.begin(), g_cut_links.end(),
                     [slot](const CutLink& cut) { return cut.slot == slot; });
}

}  // namespace nork
