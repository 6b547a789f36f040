// Terminal input without the terminal: turning the key codes that ncurses
// reports into the layer's keys, and telling double clicks from single ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "ui/geometry.h"

namespace nork {

// A key code from getch() -> the layer's key, or kbNoKey when it has none.
uint16_t TranslateCursesKey(int ch);
// The character that followed an Escape -> its Alt key, or kbNoKey.
uint16_t TranslateAltKey(int ch);

// Escape sequences that the terminal library does not know for the terminal
// type in TERM arrive byte by byte after an Escape. These two read them as
// xterm, tmux/screen, rxvt and the Linux console send them, whatever TERM
// says. `seq` is what followed the Escape.
//
// Whether seq is a whole sequence: a CSI ("[" parameters, then a final
// byte), an SS3 ("O", then a final byte), the Linux console's "[[" + a
// letter, or one other character (Alt + it).
bool EscapeSequenceComplete(std::string_view seq);
// The key of seq: a cursor, editing or function key (modifiers are ignored,
// except Shift on F2), Alt + letter or digit, or Esc for an Escape alone.
// kbNoKey for anything else, which the caller drops whole.
uint16_t TranslateEscapeSequence(std::string_view seq);

// Sequences longer than this are no keys; reading stops there.
inline constexpr std::size_t kLongestEscapeSequence = 32;
// What a byte source hands back when nothing came in time.
inline constexpr int kNoInput = -1;

// Reads what follows an Escape, byte by byte from next(first) (first: the
// byte right after the Escape), until the sequence is complete, nothing comes
// (kNoInput) or it grows too long; a key code above 0xFF that the terminal
// library recognised right after the Escape is Alt + that key. A sequence cut
// short or too long gives kbNoKey and is dropped whole.
uint16_t ReadEscapeSequence(const std::function<int(bool first)>& next);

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
