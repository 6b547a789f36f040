/*
 * Maps a value in a range to a thumb cell on the bar, and mouse presses back to changes of that
 * value. Drawing and hit testing both use ThumbPos, so a press is judged against the thumb as
 * drawn. Presses go through ChangeBy, which clamps and notifies the owner; SetParams changes the
 * same fields silently.
 */
#include "ui/scroll_bar.h"

#include <algorithm>
#include <array>

#include "ui/group.h"

namespace nork {

namespace {
enum { kPage = 1, kControls };
constexpr std::array<uint8_t, 2> kBarPalette = {dcScrollBarPage, dcScrollBarControls};
}  // namespace

TScrollBar::TScrollBar(const TRect& bounds) : TView(bounds) {
  grow_mode =
      Vertical() ? (gfGrowLoX | gfGrowHiX | gfGrowHiY) : (gfGrowLoY | gfGrowHiX | gfGrowHiY);
}

TPalette TScrollBar::GetPalette() const {
  return kBarPalette;
}

void TScrollBar::SetParams(int value, int min, int max, int page_step, int arrow_step) {
  // A max below min collapses the range to min, which keeps the bounds valid for std::clamp.
  max_ = std::max(min, max);
  min_ = min;
  value_ = std::clamp(value, min_, max_);
  page_step_ = std::max(1, page_step);
  arrow_step_ = std::max(1, arrow_step);
}

int TScrollBar::ThumbPos() const {
  const int track = Length() - 2;
  if (track <= 1 || max_ == min_) return 1;
  // Multiplying before dividing keeps the fraction. With length 12, range 0..100 and value 50, the
  // track is 10 and the thumb is at 1 + 50 * 9 / 100 = 5; value 100 gives 10, the last track cell.
  return 1 + static_cast<int>(static_cast<long>(value_ - min_) * (track - 1) / (max_ - min_));
}

void TScrollBar::Draw() {
  const uint8_t page = GetColor(kPage);
  const uint8_t ctl = GetColor(kControls);
  const int len = Length();
  const int thumb = ThumbPos();
  for (int i = 0; i < len; ++i) {
    uint16_t ch = gShade;
    uint8_t attr = page;
    if (i == 0) {
      ch = Vertical() ? gArrowUp : gArrowLeft, attr = ctl;
    } else if (i == len - 1) {
      ch = Vertical() ? gArrowDown : gArrowRight, attr = ctl;
    } else if (i == thumb) {
      ch = gBlock, attr = ctl;
    }
    if (Vertical())
      WriteChar(0, i, ch, attr);
    else
      WriteChar(i, 0, ch, attr);
  }
}

void TScrollBar::ChangeBy(int delta) {
  const int old = value_;
  value_ = std::clamp(value_ + delta, min_, max_);
  // A step that clamping cancels, such as an arrow press at the end of the range, sends no
  // broadcast.
  if (value_ != old) Message(owner, evBroadcast, cmScrollBarChanged, this);
}

void TScrollBar::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  if (event.what != evMouseDown) return;
  const TPoint p = MakeLocal(event.mouse.where);
  const int at = Vertical() ? p.y : p.x;
  if (at == 0)
    ChangeBy(-arrow_step_);
  else if (at == Length() - 1)
    ChangeBy(arrow_step_);
  else if (at < ThumbPos())
    ChangeBy(-page_step_);
  else if (at > ThumbPos())
    ChangeBy(page_step_);
  // A press on the thumb itself changes nothing but is still consumed.
  ClearEvent(event);
}

}  // namespace nork
