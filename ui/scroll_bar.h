// The scroll bar: vertical when one column wide, else horizontal. A click on
// an arrow moves by one step, on the track by one page; each change is
// broadcast to the owner as cmScrollBarChanged with the bar as information.
#pragma once

#include "ui/view.h"

namespace nork {

class TScrollBar : public TView {
 public:
  explicit TScrollBar(const TRect& bounds);

  void Draw() override;
  void HandleEvent(TEvent& event) override;
  TPalette GetPalette() const override;

  // Sets the parameters without telling the owner.
  void SetParams(int value, int min, int max, int page_step, int arrow_step);
  int Value() const { return value_; }
  int Max() const { return max_; }
  bool Vertical() const { return size.x == 1; }

 private:
  int Length() const { return Vertical() ? size.y : size.x; }
  int ThumbPos() const;  // position of the thumb from 1 to Length() - 2
  void ChangeBy(int delta);

  int value_ = 0;
  int min_ = 0;
  int max_ = 0;
  int page_step_ = 1;
  int arrow_step_ = 1;
};

}  // namespace nork
