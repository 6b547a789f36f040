// The view: a rectangle of the screen that draws itself, handles events and
// may hold one field of its dialog's data record.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ui/cell_buffer.h"
#include "ui/event.h"
#include "ui/geometry.h"
#include "ui/palette.h"

namespace nork {

class TGroup;

// State flags (TView::state).
enum : uint16_t {
  sfVisible = 0x001,
  sfCursorVis = 0x002,
  sfSelected = 0x004,  // the current view of its owner
  sfFocused = 0x008,   // selected, and every owner is focused
  sfDisabled = 0x010,
  sfModal = 0x020,
  sfActive = 0x040,
  sfDragging = 0x080,
};

// Option flags (TView::options).
enum : uint16_t {
  ofSelectable = 0x001,
  ofFirstClick = 0x002,  // a click that selects the view is also handled by it
  ofFramed = 0x004,      // the owner draws a single-line frame around it
  ofPreProcess = 0x008,
  ofPostProcess = 0x010,
  ofCenterX = 0x020,
  ofCenterY = 0x040,
  ofCentered = ofCenterX | ofCenterY,
};

// Grow modes: which edges follow the owner's lower right corner on a resize.
enum : uint8_t {
  gfGrowLoX = 0x01,
  gfGrowLoY = 0x02,
  gfGrowHiX = 0x04,
  gfGrowHiY = 0x08,
  gfGrowAll = gfGrowLoX | gfGrowLoY | gfGrowHiX | gfGrowHiY,
};

// One field of a data record: a text (input lines) or a number (clusters).
using TDataValue = std::variant<std::monostate, std::string, uint16_t>;
// A dialog's data record: its controls' fields in insertion order.
using TDataRecord = std::vector<TDataValue>;

// The set of disabled commands (0..255).
using TCommandSet = std::bitset<256>;

class TView {
 public:
  explicit TView(const TRect& bounds);
  virtual ~TView();
  TView(const TView&) = delete;
  TView& operator=(const TView&) = delete;

  virtual void Draw();
  virtual void HandleEvent(TEvent& event);
  virtual TPalette GetPalette() const { return {}; }
  virtual void SetState(uint16_t flag, bool enable);
  // False refuses the command (cmValid: the view could not be made).
  virtual bool Valid(uint16_t command);
  virtual uint16_t GetHelpCtx() const;
  virtual void ChangeBounds(const TRect& bounds);
  virtual uint16_t Execute() { return cmCancel; }
  virtual void EndModal(uint16_t command);
  // Events are fetched and put back through the owners, so the application
  // sees every event that any view fetches.
  virtual void GetEvent(TEvent& event);
  virtual void PutEvent(const TEvent& event);

  // The data record field of this view, if it has one.
  virtual bool HasData() const { return false; }
  virtual void SetData(const TDataValue&) {}
  virtual TDataValue GetData() const { return {}; }

  TRect GetBounds() const { return TRect(origin, origin + size); }
  TRect GetExtent() const { return TRect(TPoint{}, size); }
  void SetBounds(const TRect& bounds);
  bool GetState(uint16_t flag) const { return (state & flag) == flag; }
  void Show() { SetState(sfVisible, true); }
  // Makes this view its owner's current view (and so focuses it when the
  // owner is focused). Does nothing for a view that cannot be selected.
  void Select();
  bool Focus();
  void ClearEvent(TEvent& event);
  TPoint MakeGlobal(TPoint local) const;
  TPoint MakeLocal(TPoint global) const;
  bool MouseInView(TPoint global) const;
  // The top-most modal view (the one whose loop is running), or null.
  static TView* TopView();
  // The modal loops in progress, innermost last (kept by ExecView and menus).
  static void PushModal(TView* view);
  static void PopModal(TView* view);

  // Colour entry -> attribute, through the palettes of this view and its owners.
  uint8_t GetColor(int entry) const;
  // Drawing in local coordinates, clipped to the view and its owners.
  void WriteChar(int x, int y, uint16_t ch, uint8_t attr, int count = 1);
  void WriteStr(int x, int y, std::string_view text, uint8_t attr);
  // Writes text with its "~X~" letter in hot_attr; returns the shown length.
  int WriteCStr(int x, int y, std::string_view text, uint8_t attr, uint8_t hot_attr);
  void FillRect(const TRect& local, uint16_t ch, uint8_t attr);
  void SetCursor(int x, int y) { cursor = {x, y}; }

  // Command enabling. Disabled commands are drawn and refused as such.
  static bool CommandEnabled(uint16_t command);
  static void EnableCommand(uint16_t command);
  static void DisableCommand(uint16_t command);
  static void SetCommandSet(const TCommandSet& disabled);
  // True once after the set has changed (the application then broadcasts
  // cmCommandSetChanged).
  static bool TakeCommandSetChanged();

  TGroup* owner = nullptr;
  TPoint origin;
  TPoint size;
  TPoint cursor;
  uint16_t options = 0;
  uint16_t state = sfVisible;
  uint8_t grow_mode = 0;
  uint16_t help_ctx = hcNoContext;

 protected:
  TCellBuffer* Buffer() const;
  TRect ClipRect() const;  // the view's visible part in screen coordinates
};

// Sends an event to receiver; returns the view that handled (cleared) it,
// which handlers mark by putting themselves into message.info, or null.
TView* Message(TView* receiver, uint16_t what, uint16_t command, void* info);

}  // namespace nork
