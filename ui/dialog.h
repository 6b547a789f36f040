// The dialog: a framed group with a centred title on the dialog palette.
// Esc ends it with cmCancel, Enter presses the default button, Tab and
// Shift-Tab move the focus in insertion order.
#pragma once

#include <string>

#include "ui/group.h"

namespace nork {

class TDialog : public TGroup {
 public:
  TDialog(const TRect& bounds, std::string title);

  void Draw() override;
  void HandleEvent(TEvent& event) override;
  TPalette GetPalette() const override { return DialogPalette(); }

  const std::string& Title() const { return title_; }

 private:
  void DrawFrame();
  std::string title_;
};

}  // namespace nork
