// Terminal input without the terminal: turning the key codes that ncurses
// reports into the layer's keys, and telling double clicks from single ones.
#pragma once

#include <cstdint>

#include "ui/geometry.h"

namespace nork {

// A key code from getch() -> the layer's key, or kbNoKey when it has none.
uint16_t TranslateCursesKey(int ch);
// The character that followed an Escape -> its Alt key, or kbNoKey.
uint16_t TranslateAltKey(int ch);

// A press is a double click when it follows the previous press at the same
// place within the interval.
class TClickTracker {
 public:
  // True when this press completes a double click.
  bool Press(TPoint where, long long time_ms, long long interval_ms);

 private:
  bool have_last_ = false;
  bool last_was_double_ = false;
  TPoint last_where_;
  long long last_time_ = 0;
};

}  // namespace nork
