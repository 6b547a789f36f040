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
      {KEY_F(11), kbNoKey},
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
