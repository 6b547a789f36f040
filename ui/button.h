// The button: sends its command when pressed by Space or Enter while
// focused, by its hot key (Alt + letter anywhere in the dialog, the letter
// alone when the focused control does not take it), by a click, or - for
// the default button - by Enter elsewhere in the dialog. A button whose
// command is disabled is drawn and refused as such.
#pragma once

#include <string>

#include "ui/view.h"

namespace nork {

enum : uint8_t { bfNormal = 0, bfDefault = 1, bfBroadcast = 4 };

class TButton : public TView {
 public:
  TButton(const TRect& bounds, std::string title, uint16_t command, uint8_t flags);

  void Draw() override;
  void HandleEvent(TEvent& event) override;
  TPalette GetPalette() const override;

  // Puts the command into the event queue (or broadcasts it to the owner).
  virtual void Press();

  const std::string& Title() const { return title_; }
  uint16_t Command() const { return command_; }
  bool IsDefault() const { return flags_ & bfDefault; }

 private:
  void UpdateEnabled();
  std::string title_;
  uint16_t command_;
  uint8_t flags_;
};

}  // namespace nork
