#include "ui/terminal_input.h"

#include "ui/event.h"

// Functions only: ncurses' macros would clash with the standard library.
#define NCURSES_NOMACROS
#include <curses.h>

namespace nork {

uint16_t TranslateCursesKey(int ch) {
  switch (ch) {
    case '\r':
    case '\n':
    case KEY_ENTER:
      return kbEnter;
    case '\t':
      return kbTab;
    case KEY_BTAB:
      return kbShiftTab;
    case 8:
    case 127:
    case KEY_BACKSPACE:
      return kbBack;
    case 27:
      return kbEsc;
    case KEY_UP:
      return kbUp;
    case KEY_DOWN:
      return kbDown;
    case KEY_LEFT:
      return kbLeft;
    case KEY_RIGHT:
      return kbRight;
    case KEY_HOME:
      return kbHome;
    case KEY_END:
      return kbEnd;
    case KEY_PPAGE:
      return kbPgUp;
    case KEY_NPAGE:
      return kbPgDn;
    case KEY_IC:
      return kbIns;
    case KEY_DC:
      return kbDel;
    case KEY_F(14):  // terminals report Shift-F2 as F14
      return kbShiftF2;
    default:
      break;
  }
  if (ch >= KEY_F(1) && ch <= KEY_F(10)) return static_cast<uint16_t>(kbF1 + (ch - KEY_F(1)));
  if (ch >= 0x20 && ch <= 0xFF && ch != 127) return static_cast<uint16_t>(ch);
  return kbNoKey;
}

uint16_t TranslateAltKey(int ch) {
  if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))
    return kbAlt(static_cast<char>(ch));
  return kbNoKey;
}

bool TClickTracker::Press(TPoint where, long long time_ms, long long interval_ms) {
  const bool is_double = have_last_ && !last_was_double_ && where == last_where_ &&
                         time_ms - last_time_ <= interval_ms && time_ms >= last_time_;
  have_last_ = true;
  last_was_double_ = is_double;
  last_where_ = where;
  last_time_ = time_ms;
  return is_double;
}

}  // namespace nork
