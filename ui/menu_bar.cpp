/*
 * Runs the menus of the bar. HandleEvent turns a title key, a click on a title or cmMenu into a
 * call of Execute, which holds a modal loop of its own until a command is chosen or the menu is
 * left. During the loop open_ and item_ say what is highlighted, and TMenuBox draws the open menu
 * from them; afterwards both are -1. The chosen command is not carried out here but put in the
 * event queue, once the box is gone.
 */
#include "ui/menu_bar.h"

#include <algorithm>

#include "ui/group.h"
#include "ui/text_util.h"

namespace nork {

namespace {
// Application palette entries of menus.
enum { kNormal = 2, kDisabled, kShortcut, kSelected, kSelDisabled, kSelShortcut };

// Must agree with the columns TMenuBox::Draw uses. A name of 4 and a key text of 2 need 4 + (2 +
// 2) + 5 = 13 columns: the name starts in column 2, the key text in 9, and the frame stands in 12.
int BoxWidth(const TSubMenu& menu) {
  int w = 10;
  for (const auto& item : menu.items) {
    const int k = item.key_text.empty() ? 0 : static_cast<int>(item.key_text.size()) + 2;
    w = std::max(w, CStrLen(item.name) + k + 5);
  }
  return w;
}
}  // namespace

TMenuBar::TMenuBar(const TRect& bounds, std::vector<TSubMenu> menus)
    : TView(bounds), menus_(std::move(menus)) {
  options |= ofPreProcess;
  grow_mode = gfGrowHiX;
}

TMenuBar::~TMenuBar() {
  // The owner was given a plain pointer to the box, which box_ deletes next, so the box must be
  // taken out first.
  if (box_ && box_->owner) box_->owner->Remove(box_.get());
}

int TMenuBar::TitleX(int index) const {
  int x = 2;
  for (int i = 0; i < index; ++i) x += CStrLen(menus_[i].title) + 2;
  return x;
}

// The blank on each side belongs to a title, so the fields touch: for two titles of 4 letters they
// are columns 1 to 6 and 7 to 12. Draw highlights the same columns.
int TMenuBar::TitleAt(int x) const {
  for (int i = 0; i < static_cast<int>(menus_.size()); ++i) {
    const int start = TitleX(i) - 1;
    if (x >= start && x < start + CStrLen(menus_[i].title) + 2) return i;
  }
  return -1;
}

void TMenuBar::Draw() {
  WriteChar(0, 0, ' ', GetColor(kNormal), size.x);
  for (int i = 0; i < static_cast<int>(menus_.size()); ++i) {
    const bool sel = i == open_;
    const uint8_t attr = GetColor(sel ? kSelected : kNormal);
    const int x = TitleX(i);
    WriteChar(x - 1, 0, ' ', attr, CStrLen(menus_[i].title) + 2);
    WriteCStr(x, 0, menus_[i].title, attr, GetColor(sel ? kSelShortcut : kShortcut));
  }
}

uint16_t TMenuBar::GetHelpCtx() const {
  if (open_ < 0) return help_ctx;
  const auto& menu = menus_[open_];
  if (item_ >= 0 && item_ < static_cast<int>(menu.items.size())) return menu.items[item_].help_ctx;
  return menu.help_ctx;
}

const TMenuItem* TMenuBar::FindShortcut(uint16_t key) const {
  // An item that holds kbNoKey for want of a shortcut must not match.
  if (key == kbNoKey) return nullptr;
  for (const auto& menu : menus_)
    for (const auto& item : menu.items)
      if (!item.IsSeparator() && item.key_code == key) return &item;
  return nullptr;
}

// The search starts one step away from `from`: -1 going forward finds the first item, the item
// count going backward the last. It wraps at both ends, with 4 items (0 - 1 + 4) % 4 = 3. In a
// menu of separators alone item_ stays as it was.
void TMenuBar::MoveItem(int from, int direction) {
  const auto& items = menus_[open_].items;
  const int n = static_cast<int>(items.size());
  if (n == 0) return;
  int at = from;
  for (int step = 0; step < n; ++step) {
    at = (at + direction + n) % n;
    if (!items[at].IsSeparator()) {
      item_ = at;
      return;
    }
  }
}

void TMenuBar::OpenAt(int index) {
  const int n = static_cast<int>(menus_.size());
  // Wraps for Left and Right: with 3 menus -1 gives 2 and 3 gives 0. There must be at least one
  // menu, which Execute checks.
  open_ = (index % n + n) % n;
  item_ = -1;
  MoveItem(-1, 1);
  // The old box must leave the owner before the assignment below deletes it.
  if (box_ && box_->owner) box_->owner->Remove(box_.get());
  box_ = std::make_unique<TMenuBox>(*this, open_);
  if (owner) owner->InsertView(box_.get());
}

TMenuBar::Step TMenuBar::HandleMenuKey(uint16_t key) {
  const auto& items = menus_[open_].items;
  switch (key) {
    case kbEsc:
      return Step::kLeave;
    case kbLeft:
      OpenAt(open_ - 1);
      return Step::kStay;
    case kbRight:
      OpenAt(open_ + 1);
      return Step::kStay;
    case kbUp:
      MoveItem(item_, -1);
      return Step::kStay;
    case kbDown:
      MoveItem(item_, 1);
      return Step::kStay;
    case kbHome:
      MoveItem(-1, 1);
      return Step::kStay;
    case kbEnd:
      MoveItem(static_cast<int>(items.size()), -1);
      return Step::kStay;
    case kbEnter:
      return Step::kChoose;
    default:
      break;
  }
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    // Letters of the open menu win over the Alt letters of the titles, tried below. A disabled
    // item is highlighted too, but Execute does not accept it and the menu stays open.
    if (!items[i].IsSeparator() && MatchesHotKey(items[i].name, key, true)) {
      item_ = i;
      return Step::kChoose;
    }
  }
  for (int i = 0; i < static_cast<int>(menus_.size()); ++i) {
    if (AltLetter(key) && MatchesHotKey(menus_[i].title, key, false)) {
      OpenAt(i);
      return Step::kStay;
    }
  }
  return Step::kStay;
}

TMenuBar::Step TMenuBar::HandleMenuMouse(const TEvent& event) {
  const TPoint where = event.mouse.where;
  if (MouseInView(where)) {
    const int title = TitleAt(MakeLocal(where).x);
    // Moving along the bar does not switch menus; that takes a press on another title.
    if (title >= 0 && title != open_ && event.what == evMouseDown) OpenAt(title);
    return title >= 0 ? Step::kStay : Step::kLeave;
  }
  const int item = box_ ? box_->ItemAt(where) : -1;
  if (item >= 0) {
    // The highlight follows the mouse even before the button is released, which makes the choice.
    item_ = item;
    return event.what == evMouseUp ? Step::kChoose : Step::kStay;
  }
  if (box_ && box_->MouseInView(where)) return Step::kStay;  // frame
  return event.what == evMouseDown ? Step::kLeave : Step::kStay;
}

uint16_t TMenuBar::Execute(int index) {
  if (menus_.empty()) return 0;
  OpenAt(index);
  PushModal(this);
  // Closed also when the loop is left by an exception.
  struct Close {
    TMenuBar* bar;
    ~Close() {
      // The box leaves the owner before it is deleted. With both indices at -1, Draw highlights no
      // title and GetHelpCtx answers with the bar's own context.
      PopModal(bar);
      if (bar->box_ && bar->box_->owner) bar->box_->owner->Remove(bar->box_.get());
      bar->box_.reset();
      bar->open_ = bar->item_ = -1;
    }
  } close{this};
  uint16_t result = 0;
  for (;;) {
    TEvent event;
    GetEvent(event);
    Step step = Step::kStay;
    if (event.what == evKeyDown) {
      // Shortcuts of the menus that are not open work too. Alt letters are left to HandleMenuKey,
      // where they can pick an item or open a title.
      if (const TMenuItem* item = FindShortcut(event.key_code);
          item && AltLetter(event.key_code) == 0) {
        if (CommandEnabled(item->command)) {
          result = item->command;
          break;
        }
        continue;
      }
      step = HandleMenuKey(event.key_code);
    } else if (event.what & evMouse) {
      step = HandleMenuMouse(event);
    } else if (event.what == evCommand) {
      // Another command goes back into the queue and the menu closes at once, so this loop does
      // not read it again.
      if (event.message.command != cmMenu) PutEvent(event);
      step = event.message.command == cmMenu ? Step::kStay : Step::kLeave;
    }
    if (step == Step::kLeave) break;
    // Enter can come without an item, when the menu has nothing but separators or is empty.
    if (step == Step::kChoose && item_ >= 0) {
      const TMenuItem& item = menus_[open_].items[item_];
      if (CommandEnabled(item.command)) {
        result = item.command;
        break;
      }
    }
  }
  return result;
}

void TMenuBar::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  int open = -1;
  if (event.what == evKeyDown) {
    for (int i = 0; i < static_cast<int>(menus_.size()); ++i)
      if (AltLetter(event.key_code) && MatchesHotKey(menus_[i].title, event.key_code, false))
        open = i;
    if (open < 0) {
      const TMenuItem* item = FindShortcut(event.key_code);
      // The key of a disabled command is not cleared, so other views can still get it.
      if (item && CommandEnabled(item->command)) {
        ClearEvent(event);
        PutEvent(TEvent::Command(item->command));
      }
      return;
    }
  } else if (event.what == evCommand && event.message.command == cmMenu) {
    open = 0;
  } else if (event.what == evMouseDown && MouseInView(event.mouse.where)) {
    open = TitleAt(MakeLocal(event.mouse.where).x);
    if (open < 0) ClearEvent(event);
  }
  if (open < 0) return;
  ClearEvent(event);
  const uint16_t command = Execute(open);
  if (command != 0) PutEvent(TEvent::Command(command));
}

TMenuBox::TMenuBox(TMenuBar& bar, int index) : TView(TRect(0, 0, 0, 0)), bar_(bar), index_(index) {
  const auto& menu = bar.menus_[index];
  const TPoint at = bar.MakeGlobal({bar.TitleX(index) - 1, 1});
  SetBounds(
      TRect(at.x, at.y, at.x + BoxWidth(menu), at.y + static_cast<int>(menu.items.size()) + 2));
}

// The reverse of the layout in Draw: item i stands in row i + 1, inside the frame. The frame and
// separators give -1.
int TMenuBox::ItemAt(TPoint global) const {
  const TPoint p = MakeLocal(global);
  const int item = p.y - 1;
  const auto& items = bar_.menus_[index_].items;
  if (p.x < 1 || p.x >= size.x - 1 || item < 0 || item >= static_cast<int>(items.size())) return -1;
  return items[item].IsSeparator() ? -1 : item;
}

void TMenuBox::Draw() {
  const uint8_t normal = GetColor(kNormal);
  const int w = size.x;
  const auto& items = bar_.menus_[index_].items;
  FillRect(GetExtent(), ' ', normal);
  WriteChar(0, 0, gTopLeft, normal);
  WriteChar(1, 0, gHLine, normal, w - 2);
  WriteChar(w - 1, 0, gTopRight, normal);
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    const int y = i + 1;
    const auto& item = items[i];
    if (item.IsSeparator()) {
      WriteChar(0, y, gLeftTee, normal);
      WriteChar(1, y, gHLine, normal, w - 2);
      WriteChar(w - 1, y, gRightTee, normal);
      continue;
    }
    const bool sel = i == bar_.item_;
    const bool enabled = TView::CommandEnabled(item.command);
    const uint8_t attr =
        GetColor(sel ? (enabled ? kSelected : kSelDisabled) : (enabled ? kNormal : kDisabled));
    // A disabled item shows its hot letter in the colour of the rest of its name.
    const uint8_t hot = enabled ? GetColor(sel ? kSelShortcut : kShortcut) : attr;
    WriteChar(0, y, gVLine, normal);
    WriteChar(w - 1, y, gVLine, normal);
    WriteChar(1, y, ' ', attr, w - 2);
    WriteCStr(2, y, item.name, attr, hot);
    if (!item.key_text.empty())
      WriteStr(w - 2 - static_cast<int>(item.key_text.size()), y, item.key_text, attr);
  }
  const int bottom = static_cast<int>(items.size()) + 1;
  WriteChar(0, bottom, gBottomLeft, normal);
  WriteChar(1, bottom, gHLine, normal, w - 2);
  WriteChar(w - 1, bottom, gBottomRight, normal);
}

}  // namespace nork
