/*
 * Draws a dialog's frame and title and turns keys into dialog actions. The children see an event
 * first, and the dialog acts on what they leave uncleared. Esc takes two trips: it is queued as
 * cmCancel, which later arrives as a command and can then end the modal loop.
 */
#include "ui/dialog.h"

namespace nork {

TDialog::TDialog(const TRect& bounds, std::string title)
    : TGroup(bounds), title_(std::move(title)) {
  options |= ofSelectable;
}

void TDialog::DrawFrame() {
  const bool active = GetState(sfFocused) || GetState(sfModal);
  const uint8_t attr = GetColor(active ? dcFrameActive : dcFramePassive);
  const int w = size.x, h = size.y;
  FillRect(GetExtent(), ' ', GetColor(dcFramePassive));
  WriteChar(0, 0, active ? gDoubleTopLeft : gTopLeft, attr);
  WriteChar(1, 0, active ? gDoubleHLine : gHLine, attr, w - 2);
  WriteChar(w - 1, 0, active ? gDoubleTopRight : gTopRight, attr);
  for (int y = 1; y < h - 1; ++y) {
    WriteChar(0, y, active ? gDoubleVLine : gVLine, attr);
    WriteChar(w - 1, y, active ? gDoubleVLine : gVLine, attr);
  }
  WriteChar(0, h - 1, active ? gDoubleBottomLeft : gBottomLeft, attr);
  WriteChar(1, h - 1, active ? gDoubleHLine : gHLine, attr, w - 2);
  WriteChar(w - 1, h - 1, active ? gDoubleBottomRight : gBottomRight, attr);
  if (!title_.empty()) {
    const std::string shown = " " + title_ + " ";
    // The title is centred but kept off the left corner: with w = 20 and "Help", shown is 6 wide
    // and x is 7. A title wider than w - 2 starts at 1 and is cut before the right corner.
    const int x = std::max(1, (w - static_cast<int>(shown.size())) / 2);
    WriteStr(x, 0, shown.substr(0, std::max(0, w - 2)), attr);
  }
}

void TDialog::Draw() {
  DrawFrame();
  TGroup::Draw();
}

void TDialog::HandleEvent(TEvent& event) {
  TGroup::HandleEvent(event);
  if (event.what == evKeyDown) {
    switch (event.key_code) {
      case kbTab:
      case kbShiftTab:
        SelectNext(event.key_code == kbTab);
        ClearEvent(event);
        break;
      case kbEsc:
        PutEvent(TEvent::Command(cmCancel));
        ClearEvent(event);
        break;
      case kbEnter:
        Message(this, evBroadcast, cmDefault, nullptr);
        ClearEvent(event);
        break;
      default:
        break;
    }
  } else if (event.what == evCommand) {
    switch (event.message.command) {
      case cmOK:
      case cmCancel:
      case cmYes:
      case cmNo:
        // Outside a modal run the command stays uncleared, so other views can still handle it.
        if (GetState(sfModal)) {
          EndModal(event.message.command);
          ClearEvent(event);
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace nork
