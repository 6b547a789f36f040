/*
 * Lays out items in columns, draws their marks and turns keys and clicks into calls of Press or
 * MovedTo, which subclasses use to change value. ItemPos and ItemAt are inverses and must agree on
 * the layout. sel_ is where the cursor stands, while value is the data, and the two can differ.
 */
#include "ui/cluster.h"

#include <array>

#include "ui/group.h"
#include "ui/text_util.h"

namespace nork {

namespace {
enum { kNormal = 1, kSelected, kShortcut, kDisabled };
constexpr std::array<uint8_t, 4> kClusterPalette = {dcClusterNormal, dcClusterSelected,
                                                    dcClusterShortcut, dcClusterDisabled};
}  // namespace

TCluster::TCluster(const TRect& bounds, std::vector<std::string> items)
    : TView(bounds), items_(std::move(items)) {
  options |= ofSelectable | ofFirstClick | ofPreProcess | ofPostProcess;
  state |= sfCursorVis;
}

TPalette TCluster::GetPalette() const {
  return kClusterPalette;
}

void TCluster::SetData(const TDataValue& v) {
  // A variant holding another type leaves value as it was.
  if (const auto* n = std::get_if<uint16_t>(&v)) value = *n;
}

int TCluster::ColumnWidth() const {
  int w = 0;
  // Five columns precede the text (blank, three-character icon, blank) and one follows, so a
  // widest item of 5 characters gives 11.
  for (const auto& item : items_) w = std::max(w, CStrLen(item) + 6);
  return w;
}

TPoint TCluster::ItemPos(int item) const {
  const int rows = std::max(1, size.y);
  // Items fill a column before the next one starts: with 2 rows, item 3 is in column 1, row 1.
  return {(item / rows) * ColumnWidth(), item % rows};
}

int TCluster::ItemAt(TPoint local) const {
  const int rows = std::max(1, size.y);
  const int col = local.x / std::max(1, ColumnWidth());
  const int item = col * rows + local.y;
  // The row check matters because a y equal to rows would otherwise name the first item of the
  // next column.
  return (item >= 0 && item < ItemCount() && local.y >= 0 && local.y < rows) ? item : -1;
}

void TCluster::Draw() {
  const bool disabled = GetState(sfDisabled);
  const uint8_t normal = GetColor(disabled ? kDisabled : kNormal);
  const uint8_t selected = GetColor(kSelected);
  const uint8_t hot = disabled ? normal : GetColor(kShortcut);
  FillRect(GetExtent(), ' ', normal);
  for (int i = 0; i < ItemCount(); ++i) {
    const TPoint p = ItemPos(i);
    const bool focus = GetState(sfFocused) && i == sel_;
    const uint8_t attr = focus ? selected : normal;
    WriteChar(p.x, p.y, ' ', attr, ColumnWidth());
    std::string icon = Icon();
    WriteStr(p.x + 1, p.y, icon, attr);
    // The mark overwrites the middle character of the icon, and the opening bracket decides which
    // mark is used.
    if (Mark(i)) WriteChar(p.x + 2, p.y, icon[0] == '(' ? uint16_t{gBullet} : uint16_t{'X'}, attr);
    WriteCStr(p.x + 5, p.y, items_[i], attr, focus ? attr : hot);
  }
  const TPoint c = ItemPos(sel_);
  SetCursor(c.x + 2, c.y);
}

void TCluster::MoveSel(int item) {
  // This also covers an empty cluster, where Up asks for item -1 and Down for item 0.
  if (item < 0 || item >= ItemCount()) return;
  sel_ = item;
  MovedTo(item);
}

bool TCluster::HandleKey(uint16_t key) {
  const int rows = std::max(1, size.y);
  switch (key) {
    case kbUp:
      MoveSel(sel_ > 0 ? sel_ - 1 : ItemCount() - 1);
      return true;
    case kbDown:
      MoveSel(sel_ + 1 < ItemCount() ? sel_ + 1 : 0);
      return true;
    case kbLeft:
      // Left and Right stay put at the edge columns instead of wrapping as Up and Down do.
      MoveSel(sel_ - rows >= 0 ? sel_ - rows : sel_);
      return true;
    case kbRight:
      MoveSel(sel_ + rows < ItemCount() ? sel_ + rows : sel_);
      return true;
    case ' ':
      Press(sel_);
      return true;
    default:
      return false;
  }
}

void TCluster::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  if (GetState(sfDisabled)) return;
  if (event.what == evMouseDown) {
    const int item = ItemAt(MakeLocal(event.mouse.where));
    if (item >= 0) {
      sel_ = item;
      Press(item);
    }
    ClearEvent(event);
    return;
  }
  if (event.what != evKeyDown) return;
  const auto phase = owner ? owner->phase : TGroup::Phase::kFocused;
  if (phase == TGroup::Phase::kFocused && GetState(sfFocused) && HandleKey(event.key_code)) {
    ClearEvent(event);
    return;
  }
  // Before the focused view has had the key, only the Alt form may match, or typing in an input
  // line would press items here.
  const bool plain = phase != TGroup::Phase::kPreProcess &&
                     (GetState(sfFocused) || phase == TGroup::Phase::kPostProcess);
  for (int i = 0; i < ItemCount(); ++i) {
    if (!MatchesHotKey(items_[i], event.key_code, plain)) continue;
    Focus();
    sel_ = i;
    Press(i);
    ClearEvent(event);
    return;
  }
}

}  // namespace nork
