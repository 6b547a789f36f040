// The menu bar: one row of pull-down menus. Alt + a title's highlighted
// letter (or a click on it, or cmMenu from F10) opens a menu; arrows, Enter,
// Esc, the items' letters and the mouse work inside it. An item's shortcut
// key works without opening the menu. Items with a disabled command are
// drawn and refused as such.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/view.h"

namespace nork {

struct TMenuItem {
  std::string name;  // "~L~oad INI-file..."; empty for a separator line
  uint16_t command = 0;
  uint16_t key_code = kbNoKey;
  uint16_t help_ctx = hcNoContext;
  std::string key_text;  // shortcut text shown at the right, "F6"

  static TMenuItem Separator() { return {}; }
  bool IsSeparator() const { return name.empty(); }
};

struct TSubMenu {
  std::string title;  // "~P~roject"
  uint16_t help_ctx = hcNoContext;
  std::vector<TMenuItem> items;
};

class TMenuBox;

class TMenuBar : public TView {
 public:
  TMenuBar(const TRect& bounds, std::vector<TSubMenu> menus);
  ~TMenuBar() override;

  void Draw() override;
  void HandleEvent(TEvent& event) override;
  TPalette GetPalette() const override { return {}; }
  // While a menu is open: the help context of its highlighted item.
  uint16_t GetHelpCtx() const override;

  // Opens menu `index` and runs it until an item is chosen (its command is
  // returned) or the menu is left (0).
  uint16_t Execute(int index);
  using TView::Execute;  // the modal run of a view stays callable beside it

  const std::vector<TSubMenu>& Menus() const { return menus_; }
  // The column of a title on the bar, and the title under column x (or -1).
  int TitleX(int index) const;
  int TitleAt(int x) const;

 private:
  enum class Step { kStay, kChoose, kLeave };
  Step HandleMenuKey(uint16_t key);
  Step HandleMenuMouse(const TEvent& event);
  void OpenAt(int index);
  void MoveItem(int from, int direction);
  const TMenuItem* FindShortcut(uint16_t key) const;

  std::vector<TSubMenu> menus_;
  int open_ = -1;  // open menu, -1 when none
  int item_ = -1;  // highlighted item of the open menu
  std::unique_ptr<TMenuBox> box_;
  friend class TMenuBox;
};

// The pull-down box of the open menu, shown on top of everything.
class TMenuBox : public TView {
 public:
  TMenuBox(TMenuBar& bar, int index);
  void Draw() override;
  // The item at a screen position, or -1.
  int ItemAt(TPoint global) const;

 private:
  TMenuBar& bar_;
  int index_;
};

}  // namespace nork
