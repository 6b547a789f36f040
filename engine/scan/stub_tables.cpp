#include "engine/scan/stub_tables.h"

#include <deque>

namespace nork {
namespace {

// Deques keep their elements in place as they grow, so the links stay valid.
std::deque<STUB> g_stubs;
std::deque<SLOT> g_slots;

}  // namespace

OPTIONS DefaultOptions() {
  OPTIONS options{};
  options.INDENT_VALUE = kEmptyString;
  options.FILE_NAME = kEmptyString;
  options.COMMENT_VALUE = kEmptyString;
  return options;
}

STUB* NewStub() {
  return &g_stubs.emplace_back(
      STUB{kEmptyString, kEmptySegment, DefaultOptions(), nullptr, nullptr, nullptr, 0});
}

SLOT* NewSlot() {
  return &g_slots.emplace_back(
      SLOT{kEmptyString, kEmptySegment, DefaultOptions(), nullptr, kEmptySegment, nullptr});
}

void ResetStubTables() {
  g_stubs.clear();
  g_slots.clear();
}

}  // namespace nork
