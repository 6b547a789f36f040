/*
 * Holds the edited entries in a fixed array and shows them with one blank row below. The range is
 * the entry count plus one, and SetEntries and GetEntries convert between the two. Focus
 * broadcasts switch cmRemoveEntries, and selecting a row reports to the owner in MoveMode.
 */
#include "menu/entry_list_viewer.h"

#include <algorithm>

#include "menu/menu_commands.h"
#include "ui/group.h"

namespace nork {

TEntryListViewer::TEntryListViewer(const TRect& bounds, TScrollBar* v_bar)
    : TListViewer(bounds, v_bar) {
  DisableCommand(cmRemoveEntries);
  SetRange(1);
}

void TEntryListViewer::HandleEvent(TEvent& event) {
  if (event.what == evBroadcast && event.message.info == this) {
    if (event.message.command == cmReceivedFocus) EnableCommand(cmRemoveEntries);
    if (event.message.command == cmReleasedFocus) DisableCommand(cmRemoveEntries);
  }
  TListViewer::HandleEvent(event);
}

std::string TEntryListViewer::GetText(int item, int max_len) const {
  if (item < 0 || item >= range - 1) return {};
  return Items[item].Text.substr(0, std::max(0, max_len));
}

bool TEntryListViewer::IsSelected(int item) const {
  return item >= 0 && item < kListSlots && Items[item].Marked;
}

void TEntryListViewer::SelectItem(int item) {
  if (item < 0 || item >= kListSlots) return;
  // The mark flips before the message, so the owner already finds the new state.
  Items[item].Marked = !Items[item].Marked;
  if (MoveMode) Message(owner, evCommand, cmMoveEntries, this);
}

void TEntryListViewer::SetEntries(const TListItems& items, int count) {
  // At most 64 entries fit, since the 65th slot is the blank row; 70 becomes 64.
  count = std::clamp(count, 0, kListSlots - 1);
  std::copy_n(items.begin(), count, Items.begin());
  // No stale text or mark stays behind on the blank row or below it.
  std::fill(Items.begin() + count, Items.end(), TListEntry{});
  SetRange(count + 1);
}

int TEntryListViewer::GetEntries(TListItems& items) const {
  items = Items;
  return range - 1;
}

}  // namespace nork
