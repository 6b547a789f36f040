/*
 * Edits one line of text and shows the part of it that fits between two arrow columns. Keys and
 * clicks reach HandleEvent, which changes text, cursor and selection and then calls
 * MakeCursorVisible to scroll; Draw paints from the same fields. cur_pos_, sel_start_ and sel_end_
 * are offsets into data_, the end of the selection being exclusive. Code that shortens data_ must
 * bring them back within it, as SetText and DeleteSelection do.
 */
#include "ui/input_line.h"

#include <algorithm>
#include <array>

namespace nork {

namespace {
// Numbers for GetColor, counted from 1 in the order of kInputPalette. The first two share a
// colour, so the focus shows by the selection and not by the colour of plain text.
enum { kNormal = 1, kFocused, kSelected, kArrow };
constexpr std::array<uint8_t, 4> kInputPalette = {dcInputNormal, dcInputNormal, dcInputSelected,
                                                  dcInputArrow};
}  // namespace

TInputLine::TInputLine(const TRect& bounds, int max_len)
    : TView(bounds), max_len_(std::max(0, max_len)) {
  options |= ofSelectable | ofFirstClick;
  state |= sfCursorVis;
}

TPalette TInputLine::GetPalette() const {
  return kInputPalette;
}

void TInputLine::SetText(std::string text) {
  if (static_cast<int>(text.size()) > max_len_) text.resize(max_len_);
  data_ = std::move(text);
  cur_pos_ = std::min(cur_pos_, static_cast<int>(data_.size()));
  SelectAll(true);
}

// A value of another type than string is ignored and the text stays.
void TInputLine::SetData(const TDataValue& value) {
  if (const auto* s = std::get_if<std::string>(&value)) SetText(*s);
}

void TInputLine::SelectAll(bool enable) {
  sel_start_ = 0;
  sel_end_ = enable ? static_cast<int>(data_.size()) : 0;
  cur_pos_ = sel_end_;
  first_pos_ = 0;
  MakeCursorVisible();
}

void TInputLine::SetState(uint16_t flag, bool enable) {
  TView::SetState(flag, enable);
  if ((flag & sfFocused) && enable) SelectAll(true);
}

void TInputLine::MakeCursorVisible() {
  const int w = TextWidth();
  if (static_cast<int>(data_.size()) <= w) {
    // The whole text fits: it never scrolls, and the cursor after its last
    // character may stand in the column of the right arrow.
    first_pos_ = 0;
  } else {
    if (cur_pos_ < first_pos_) first_pos_ = cur_pos_;
    // With 10 text columns and the cursor after 15 characters, first_pos_ becomes 15 - 10 + 1 = 6
    // and the cursor lands in column 10, the last one for text.
    if (cur_pos_ - first_pos_ >= w) first_pos_ = cur_pos_ - w + 1;
    first_pos_ = std::max(0, first_pos_);
  }
  SetCursor(cur_pos_ - first_pos_ + 1, 0);
}

void TInputLine::Draw() {
  const uint8_t normal = GetColor(GetState(sfFocused) ? kFocused : kNormal);
  const uint8_t selected = GetColor(kSelected);
  const uint8_t arrow = GetColor(kArrow);
  WriteChar(0, 0, ' ', normal, size.x);
  const int w = TextWidth();
  for (int i = 0; i < w; ++i) {
    const int p = first_pos_ + i;
    if (p >= static_cast<int>(data_.size())) break;
    // Losing the focus keeps the selection but hides it.
    const bool in_sel = GetState(sfFocused) && p >= sel_start_ && p < sel_end_;
    WriteChar(1 + i, 0, static_cast<unsigned char>(data_[p]), in_sel ? selected : normal);
  }
  if (first_pos_ > 0) WriteChar(0, 0, gArrowLeft, arrow);
  if (static_cast<int>(data_.size()) - first_pos_ > w) WriteChar(size.x - 1, 0, gArrowRight, arrow);
}

void TInputLine::DeleteSelection() {
  if (!HasSelection()) return;
  data_.erase(sel_start_, sel_end_ - sel_start_);
  cur_pos_ = sel_start_;
  sel_start_ = sel_end_ = 0;
}

bool TInputLine::HandleKey(uint16_t key) {
  const int len = static_cast<int>(data_.size());
  switch (key) {
    case kbLeft:
      cur_pos_ = std::max(0, cur_pos_ - 1);
      break;
    case kbRight:
      cur_pos_ = std::min(len, cur_pos_ + 1);
      break;
    case kbHome:
      cur_pos_ = 0;
      break;
    case kbEnd:
      cur_pos_ = len;
      break;
    case kbBack:
      if (HasSelection()) {
        DeleteSelection();
      } else if (cur_pos_ > 0) {
        data_.erase(--cur_pos_, 1);
      }
      break;
    case kbDel:
      if (HasSelection()) {
        DeleteSelection();
      } else if (cur_pos_ < len) {
        data_.erase(cur_pos_, 1);
      }
      break;
    default:
      if (!IsPrintableKey(key)) return false;
      // The selection goes first, so a line at its full length still takes the new character in
      // its place. Without a selection a full line ignores the character, yet the key counts as
      // handled.
      DeleteSelection();
      if (static_cast<int>(data_.size()) < max_len_)
        data_.insert(data_.begin() + cur_pos_++, static_cast<char>(key));
      break;
  }
  // Each handled key drops the selection, cursor keys included.
  sel_start_ = sel_end_ = 0;
  return true;
}

void TInputLine::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  if (!GetState(sfSelected)) return;
  if (event.what == evMouseDown) {
    const int x = MakeLocal(event.mouse.where).x;
    // Column 1 shows first_pos_, hence the - 1: with first_pos_ 6 a click in column 3 puts the
    // cursor at 8. A click on the left arrow gives 5, which scrolls the text by one.
    cur_pos_ = std::clamp(first_pos_ + x - 1, 0, static_cast<int>(data_.size()));
    sel_start_ = sel_end_ = 0;
    MakeCursorVisible();
    ClearEvent(event);
  } else if (event.what == evKeyDown && HandleKey(event.key_code)) {
    MakeCursorVisible();
    ClearEvent(event);
  }
}

}  // namespace nork
