// The list viewer: one column of range items, one of them focused. Arrows
// and paging keys move the focus, Space or a double click selects the
// focused item (SelectItem), a click focuses the item under the mouse. A
// linked vertical scroll bar follows the focus and moves it.
#pragma once

#include <string>

#include "ui/scroll_bar.h"
#include "ui/view.h"

namespace nork {

class TListViewer : public TView {
 public:
  TListViewer(const TRect& bounds, TScrollBar* v_bar);

  void Draw() override;
  void HandleEvent(TEvent& event) override;
  TPalette GetPalette() const override;

  virtual std::string GetText(int item, int max_len) const;
  virtual bool IsSelected(int item) const { return item == focused; }
  // Default: tells the owner with the broadcast cmListItemSelected.
  virtual void SelectItem(int item);
  // Moves the focus to item (and the top row so that it shows).
  virtual void FocusItem(int item);
  // FocusItem with item clamped to the range; nothing when the range is 0.
  void FocusItemNum(int item);
  void SetRange(int new_range);

  int range = 0;
  int focused = 0;
  int top_item = 0;

 private:
  void UpdateBar();
  bool HandleKey(uint16_t key);
  TScrollBar* v_bar_;
};

// The scroller: a view onto a larger area; delta is the top left corner that
// shows, limit the area's size. Linked bars follow and move delta.
class TScroller : public TView {
 public:
  TScroller(const TRect& bounds, TScrollBar* h_bar, TScrollBar* v_bar);

  void HandleEvent(TEvent& event) override;
  TPalette GetPalette() const override;
  void ChangeBounds(const TRect& bounds) override;

  void ScrollTo(int x, int y);
  void SetLimit(int x, int y);

  TPoint delta;
  TPoint limit;

 protected:
  void UpdateBars();
  TScrollBar* h_bar_;
  TScrollBar* v_bar_;

 private:
  bool HandleKey(uint16_t key);
};

}  // namespace nork
