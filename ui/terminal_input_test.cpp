#include "ui/terminal_input.h"

#include <gtest/gtest.h>

#include "ui/event.h"

// Functions only: ncurses' macros would clash with the standard library.
#define NCURSES_NOMACROS
#include <curses.h>

namespace nork {
namespace {

TEST(TerminalInput, TranslatesTheKeysTheMenuUses) {
  const std::pair<int, uint16_t> cases[] = {
      {'\r', kbEnter},
      {'\n', kbEnter},
      {KEY_ENTER, kbEnter},
      {'\t', kbTab},
      {KEY_BTAB, kbShiftTab},
      {127, kbBack},
      {KEY_BACKSPACE, kbBack},
      {KEY_DC, kbDel},
      {KEY_F(1), kbF1},
      {KEY_F(10), kbF10},
      {KEY_F(14), kbShiftF2},
      {KEY_F(11), kbF11},
      {KEY_F(12), kbF12},
      {KEY_F(13), kbNoKey},
      {KEY_END, kbEnd},
      {KEY_NPAGE, kbPgDn},
      {'a', 'a'},
      {' ', ' '},
      {0xE9, 0xE9},
      {1, kbNoKey},
  };
  for (const auto& [ch, key] : cases) EXPECT_EQ(TranslateCursesKey(ch), key) << ch;
  EXPECT_EQ(TranslateAltKey('x'), kbAlt('X'));
  EXPECT_EQ(TranslateAltKey('X'), kbAlt('X'));
  EXPECT_EQ(TranslateAltKey('['), kbNoKey);
}

// What follows an Escape, as xterm, tmux/screen, rxvt and the Linux console
// send it; anything else gives no key and is dropped whole.
TEST(TerminalInput, EscapeSequencesOfTheCommonTerminals) {
  const std::pair<const char*, uint16_t> cases[] = {
      // cursor keys: normal and application mode, with a modifier
      {"[A", kbUp},
      {"OB", kbDown},
      {"[1;5C", kbRight},
      {"Od", kbLeft},
      // Home and End: xterm, tmux/screen and the Linux console, rxvt
      {"[H", kbHome},
      {"OF", kbEnd},
      {"[1~", kbHome},
      {"[4~", kbEnd},
      {"[7~", kbHome},
      {"[8~", kbEnd},
      {"[7$", kbHome},
      // editing and paging keys
      {"[2~", kbIns},
      {"[3~", kbDel},
      {"[5~", kbPgUp},
      {"[6~", kbPgDn},
      // function keys: xterm, rxvt, the Linux console
      {"OP", kbF1},
      {"[11~", kbF1},
      {"[[A", kbF1},
      {"[[E", kbF5},
      {"[15~", kbF5},
      {"[17~", kbF6},
      {"[21~", kbF10},
      {"[23~", kbF11},
      {"[24~", kbF12},
      // Shift-F2 is the one modified key the menu uses
      {"[1;2Q", kbShiftF2},
      {"O2Q", kbShiftF2},
      {"[12;2~", kbShiftF2},
      {"OQ", kbF2},
      // keypad Enter in application mode, back tab
      {"OM", kbEnter},
      {"[Z", kbShiftTab},
      // Alt + letter or digit; Escape alone; Alt + a key is the key
      {"x", kbAlt('X')},
      {"X", kbAlt('X')},
      {"O", kbAlt('O')},
      {"7", kbAlt('7')},
      {"", kbEsc},
      {"\x1b[A", kbUp},
      // dropped: unknown numbers, mouse reports, cut-off sequences, Alt + punctuation
      {"[99~", kbNoKey},
      {"[<0;5;5M", kbNoKey},
      {"[M !!", kbNoKey},
      {"[1", kbNoKey},
      {"[", kbNoKey},
      {"[E", kbNoKey},
      {",", kbNoKey},
  };
  for (const auto& [seq, key] : cases) EXPECT_EQ(TranslateEscapeSequence(seq), key) << seq;

  // Reading stops exactly at the end of a sequence, so nothing is left over.
  const std::pair<const char*, size_t> ends[] = {
      {"[4~x", 3},      {"OPx", 2}, {"[[Ax", 3},    {"[M !!x", 5},
      {"[<0;5;5Mx", 8}, {"xy", 1},  {"\x1b[Ax", 3},
  };
  for (const auto& [bytes, length] : ends) {
    const std::string_view all(bytes);
    size_t n = 1;
    while (n < all.size() && !EscapeSequenceComplete(all.substr(0, n))) ++n;
    EXPECT_EQ(n, length) << bytes;
  }
}

TEST(TerminalInput, DoubleClickNeedsSamePlaceWithinTheInterval) {
  TClickTracker t;
  EXPECT_FALSE(t.Press({5, 5}, 1000, 550));
  EXPECT_TRUE(t.Press({5, 5}, 1500, 550));
  EXPECT_FALSE(t.Press({5, 5}, 1600, 550));  // a third press starts anew
  EXPECT_FALSE(t.Press({6, 5}, 1700, 550));  // elsewhere
  EXPECT_FALSE(t.Press({6, 5}, 2300, 550));  // too late
}

}  // namespace
}  // namespace nork
