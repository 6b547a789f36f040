/*
 * Paints a raised button and funnels clicks, hot keys, Space, Enter and the default broadcast into
 * Press. HandleEvent first brings the disabled state in line with the command set, so a press is
 * judged by the current state, and clears the event after each press.
 */
#include "ui/button.h"

#include <array>

#include "ui/group.h"
#include "ui/text_util.h"

namespace nork {

namespace {
// Values start at 1 and follow the order of kButtonPalette, so both lists must change together.
enum { kNormal = 1, kDefault, kSelected, kDisabled, kShortcut, kShadow };
constexpr std::array<uint8_t, 6> kButtonPalette = {dcButtonNormal,   dcButtonDefault,
                                                   dcButtonSelected, dcButtonDisabled,
                                                   dcButtonShortcut, dcButtonShadow};
}  // namespace

TButton::TButton(const TRect& bounds, std::string title, uint16_t command, uint8_t flags)
    : TView(bounds), title_(std::move(title)), command_(command), flags_(flags) {
  options |= ofSelectable | ofFirstClick | ofPreProcess | ofPostProcess;
  UpdateEnabled();
}

TPalette TButton::GetPalette() const {
  return kButtonPalette;
}

void TButton::UpdateEnabled() {
  const bool enabled = CommandEnabled(command_);
  if (enabled == !GetState(sfDisabled)) return;
  SetState(sfDisabled, !enabled);
}

void TButton::Draw() {
  const int w = size.x;
  // The last row is shadow, so the title is centred in the rows above it: height 2 gives row 0,
  // height 3 gives row 1.
  const int row = (size.y - 1) / 2;
  const bool disabled = GetState(sfDisabled);
  const uint8_t attr = disabled               ? GetColor(kDisabled)
                       : GetState(sfFocused)  ? GetColor(kSelected)
                       : (flags_ & bfDefault) ? GetColor(kDefault)
                                              : GetColor(kNormal);
  const uint8_t hot = disabled ? attr : GetColor(kShortcut);
  const uint8_t shadow = GetColor(kShadow);
  // The second condition gives a one-row button its face, since size.y - 1 is then 0.
  for (int y = 0; y < size.y - 1 || (size.y == 1 && y == 0); ++y) {
    WriteChar(0, y, ' ', attr, w - 1);
    WriteChar(w - 1, y, y == 0 ? gLowerHalf : gBlock, shadow);
  }
  if (size.y > 1) {
    WriteChar(0, size.y - 1, ' ', shadow);
    WriteChar(1, size.y - 1, gUpperHalf, shadow, w - 1);
  }
  const int len = CStrLen(title_);
  // The right column is shadow. With width 10 and a visible length of 2, x is 3 and the focus
  // marks land in columns 2 and 5.
  const int x = std::max(0, (w - 1 - len) / 2);
  WriteCStr(x, row, title_, attr, hot);
  if (GetState(sfFocused) && !disabled) {
    // Marks that stay visible without colours.
    if (x > 0) WriteChar(x - 1, row, '[', attr);
    if (x + len < w - 1) WriteChar(x + len, row, ']', attr);
  }
}

void TButton::Press() {
  if (flags_ & bfBroadcast) {
    Message(owner, evBroadcast, command_, this);
  } else {
    PutEvent(TEvent::Command(command_, this));
  }
}

void TButton::HandleEvent(TEvent& event) {
  UpdateEnabled();
  // A disabled button swallows the click before the base class handles it.
  if (event.what == evMouseDown && GetState(sfDisabled)) {
    ClearEvent(event);
    return;
  }
  TView::HandleEvent(event);
  switch (event.what) {
    case evMouseDown:
      Press();
      ClearEvent(event);
      break;
    case evKeyDown: {
      // A bare hot-key letter counts only in the post-process phase, after the focused view had
      // its chance.
      const bool in_post = owner && owner->phase == TGroup::Phase::kPostProcess;
      const bool in_focus = owner && owner->phase == TGroup::Phase::kFocused;
      if (GetState(sfDisabled)) break;
      if (MatchesHotKey(title_, event.key_code, in_post) ||
          (in_focus && GetState(sfFocused) &&
           (event.key_code == ' ' || event.key_code == kbEnter))) {
        Press();
        ClearEvent(event);
      }
      break;
    }
    case evBroadcast:
      if (event.message.command == cmDefault && (flags_ & bfDefault) && !GetState(sfDisabled)) {
        Press();
        ClearEvent(event);
      } else if (event.message.command == cmCommandSetChanged) {
        UpdateEnabled();
      }
      break;
    default:
      break;
  }
}

}  // namespace nork
