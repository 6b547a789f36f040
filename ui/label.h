// The label: a caption linked to a control. Its hot key or a click on it
// focuses the linked control; it is highlighted while that control has the
// focus. A label is never selectable itself.
#pragma once

#include <string>

#include "ui/view.h"

namespace nork {

class TLabel : public TView {
 public:
  TLabel(const TRect& bounds, std::string text, TView* link);

  void Draw() override;
  void HandleEvent(TEvent& event) override;
  TPalette GetPalette() const override;

  bool Light() const { return light_; }

 private:
  void FocusLink(TEvent& event);
  std::string text_;
  TView* link_;
  bool light_ = false;
};

// Static text: wrapped to the view's width; a line that starts with the
// character 3 is centred.
class TStaticText : public TView {
 public:
  TStaticText(const TRect& bounds, std::string text);

  void Draw() override;
  TPalette GetPalette() const override;
  const std::string& Text() const { return text_; }
  // The text broken into the lines that are shown, without the centring mark.
  std::vector<std::string> Lines() const;

 private:
  std::string text_;
};

}  // namespace nork
