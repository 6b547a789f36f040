// The right-hand list of the list dialogs: the entries being edited, each
// with a mark, and one blank row below the last entry that stands for the
// place after it. Space or a double click inverts a row's mark; while a move
// is in progress it also finishes the move (cmMoveEntries to the owner).
#pragma once

#include <array>
#include <string>

#include "ui/list_viewer.h"

namespace nork {

struct TListEntry {
  std::string Text;  // a file specification, max 132
  bool Marked = false;
};

// Entries 1..65 at indexes 0..64: one slot more than the largest list.
inline constexpr int kListSlots = 65;
using TListItems = std::array<TListEntry, kListSlots>;

class TEntryListViewer : public TListViewer {
 public:
  // Disables cmRemoveEntries: it is enabled only while this list is focused.
  TEntryListViewer(const TRect& bounds, TScrollBar* v_bar);

  void HandleEvent(TEvent& event) override;
  std::string GetText(int item, int max_len) const override;
  bool IsSelected(int item) const override;
  void SelectItem(int item) override;

  // Entries 1..count become the shown ones (the slots after them are
  // cleared); the range is count + 1.
  void SetEntries(const TListItems& items, int count);
  // Copies all slots into items; returns the entry count (range - 1).
  int GetEntries(TListItems& items) const;

  TListItems Items;
  bool MoveMode = false;
};

}  // namespace nork
