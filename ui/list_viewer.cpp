/*
 * Shows part of something larger: TListViewer a column of numbered items, TScroller an area. Keys,
 * clicks and scroll bar broadcasts come in through HandleEvent and end in the function that moves
 * the position, FocusItem or ScrollTo, which then hands the new position to the linked bars. A bar
 * may be null. SetRange and SetLimit set the size of the content and pull the position back into
 * it.
 */
#include "ui/list_viewer.h"

#include <algorithm>
#include <array>

#include "ui/group.h"

namespace nork {

namespace {
enum { kNormal = 1, kFocused, kSelected };
constexpr std::array<uint8_t, 3> kListPalette = {dcListNormal, dcListFocused, dcListSelected};
constexpr std::array<uint8_t, 1> kScrollerPalette = {dcScrollerText};
}  // namespace

TListViewer::TListViewer(const TRect& bounds, TScrollBar* v_bar) : TView(bounds), v_bar_(v_bar) {
  options |= ofSelectable | ofFirstClick;
  UpdateBar();
}

TPalette TListViewer::GetPalette() const {
  return kListPalette;
}

std::string TListViewer::GetText(int, int) const {
  return {};
}

void TListViewer::SelectItem(int item) {
  (void)item;
  // The message carries the viewer, not the item, so the receiver has to read focused. HandleEvent
  // and HandleKey call this with the focused item.
  Message(owner, evBroadcast, cmListItemSelected, this);
}

void TListViewer::UpdateBar() {
  if (v_bar_) v_bar_->SetParams(focused, 0, std::max(0, range - 1), std::max(1, size.y - 1), 1);
}

// Scrolls no further than it takes to show item: with 5 rows and top_item 0, item 7 gives top_item
// 3 and rows 3 to 7. item is not checked against range here; FocusItemNum does that.
void TListViewer::FocusItem(int item) {
  focused = item;
  if (item < top_item)
    top_item = item;
  else if (item >= top_item + size.y)
    top_item = item - size.y + 1;
  top_item = std::max(0, top_item);
  UpdateBar();
}

void TListViewer::FocusItemNum(int item) {
  // For an empty list the upper bound would be -1, below the lower one, which std::clamp does not
  // allow.
  if (range <= 0) return;
  FocusItem(std::clamp(item, 0, range - 1));
}

void TListViewer::SetRange(int new_range) {
  range = std::max(0, new_range);
  // Set without FocusItem, so an override of that is not called. With focused 9 and top_item 6, a
  // new range of 4 makes both 3.
  if (focused >= range) focused = std::max(0, range - 1);
  if (top_item > focused) top_item = focused;
  UpdateBar();
}

void TListViewer::Draw() {
  const uint8_t normal = GetColor(kNormal);
  const uint8_t focus_attr = GetColor(kFocused);
  const uint8_t selected = GetColor(kSelected);
  const bool active = GetState(sfFocused);
  for (int row = 0; row < size.y; ++row) {
    const int item = top_item + row;
    uint8_t attr = normal;
    std::string text;
    if (item < range) {
      // Without the focus the list shows this item in the selected colour, as IsSelected by
      // default answers true for it.
      if (active && item == focused)
        attr = focus_attr;
      else if (IsSelected(item))
        attr = selected;
      text = GetText(item, size.x - 1);
    }
    WriteChar(0, row, ' ', attr, size.x);
    WriteStr(1, row, text.substr(0, std::max(0, size.x - 1)), attr);
  }
  SetCursor(0, focused - top_item);
}

bool TListViewer::HandleKey(uint16_t key) {
  const int page = std::max(1, size.y);
  switch (key) {
    case kbUp:
      FocusItemNum(focused - 1);
      return true;
    case kbDown:
      FocusItemNum(focused + 1);
      return true;
    case kbPgUp:
      FocusItemNum(focused - page);
      return true;
    case kbPgDn:
      FocusItemNum(focused + page);
      return true;
    case kbHome:
      FocusItemNum(0);
      return true;
    case kbEnd:
      FocusItemNum(range - 1);
      return true;
    case ' ':
      if (focused < range) SelectItem(focused);
      return true;
    default:
      return false;
  }
}

void TListViewer::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  if (event.what == evMouseDown) {
    const int item = top_item + MakeLocal(event.mouse.where).y;
    if (item < range) {
      FocusItem(item);
      if (event.mouse.double_click) SelectItem(item);
    }
    // A click below the last item moves nothing but is used up too.
    ClearEvent(event);
  } else if (event.what == evKeyDown && GetState(sfSelected)) {
    if (HandleKey(event.key_code)) ClearEvent(event);
  } else if (event.what == evBroadcast && event.message.command == cmScrollBarChanged &&
             event.message.info == v_bar_ && v_bar_) {
    FocusItemNum(v_bar_->Value());
  }
}

TScroller::TScroller(const TRect& bounds, TScrollBar* h_bar, TScrollBar* v_bar)
    : TView(bounds), h_bar_(h_bar), v_bar_(v_bar) {
  options |= ofSelectable;
  UpdateBars();
}

TPalette TScroller::GetPalette() const {
  return kScrollerPalette;
}

void TScroller::ChangeBounds(const TRect& bounds) {
  TView::ChangeBounds(bounds);
  // At the old delta a larger view may reach past the end of the area; ScrollTo pulls it back.
  ScrollTo(delta.x, delta.y);
}

void TScroller::UpdateBars() {
  if (h_bar_)
    h_bar_->SetParams(delta.x, 0, std::max(0, limit.x - size.x), std::max(1, size.x - 1), 1);
  if (v_bar_)
    v_bar_->SetParams(delta.y, 0, std::max(0, limit.y - size.y), std::max(1, size.y - 1), 1);
}

void TScroller::ScrollTo(int x, int y) {
  delta.x = std::clamp(x, 0, std::max(0, limit.x - size.x));
  // 100 lines in 20 rows scroll from 0 to 80; an area smaller than the view stays at 0.
  delta.y = std::clamp(y, 0, std::max(0, limit.y - size.y));
  UpdateBars();
}

void TScroller::SetLimit(int x, int y) {
  limit = {x, y};
  ScrollTo(delta.x, delta.y);
}

bool TScroller::HandleKey(uint16_t key) {
  // One line less than the view, so that a line of the old page stays in sight.
  const int page = std::max(1, size.y - 1);
  switch (key) {
    case kbUp:
      ScrollTo(delta.x, delta.y - 1);
      return true;
    case kbDown:
      ScrollTo(delta.x, delta.y + 1);
      return true;
    case kbLeft:
      ScrollTo(delta.x - 1, delta.y);
      return true;
    case kbRight:
      ScrollTo(delta.x + 1, delta.y);
      return true;
    case kbPgUp:
      ScrollTo(delta.x, delta.y - page);
      return true;
    case kbPgDn:
      ScrollTo(delta.x, delta.y + page);
      return true;
    case kbHome:
      ScrollTo(0, 0);
      return true;
    case kbEnd:
      // ScrollTo clamps this to the last full page, limit.y - size.y.
      ScrollTo(0, limit.y);
      return true;
    default:
      return false;
  }
}

void TScroller::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  if (event.what == evKeyDown && GetState(sfSelected)) {
    if (HandleKey(event.key_code)) ClearEvent(event);
  } else if (event.what == evBroadcast && event.message.command == cmScrollBarChanged &&
             event.message.info && (event.message.info == h_bar_ || event.message.info == v_bar_)) {
    // An axis without a bar keeps its delta. Both values are read before ScrollTo sets the bars
    // again.
    ScrollTo(h_bar_ ? h_bar_->Value() : delta.x, v_bar_ ? v_bar_->Value() : delta.y);
  }
}

}  // namespace nork
