// The input line: one line of editable text of at most max_len characters,
// scrolled horizontally when it is longer than the view, with scroll arrows
// at the ends only then. When the line
// receives the focus its whole text is selected, and the first typed
// character replaces the selection.
#pragma once

#include <string>

#include "ui/view.h"

namespace nork {

class TInputLine : public TView {
 public:
  TInputLine(const TRect& bounds, int max_len);

  void Draw() override;
  void HandleEvent(TEvent& event) override;
  void SetState(uint16_t flag, bool enable) override;
  TPalette GetPalette() const override;

  bool HasData() const override { return true; }
  void SetData(const TDataValue& value) override;
  TDataValue GetData() const override { return data_; }

  const std::string& Text() const { return data_; }
  void SetText(std::string text);
  void SelectAll(bool enable);
  int MaxLen() const { return max_len_; }
  int CursorPos() const { return cur_pos_; }
  int FirstPos() const { return first_pos_; }
  bool HasSelection() const { return sel_end_ > sel_start_; }

 private:
  bool HandleKey(uint16_t key);
  void DeleteSelection();
  void MakeCursorVisible();
  int TextWidth() const { return std::max(1, size.x - 2); }

  std::string data_;
  int max_len_;
  int cur_pos_ = 0;
  int first_pos_ = 0;
  int sel_start_ = 0;
  int sel_end_ = 0;
};

}  // namespace nork
