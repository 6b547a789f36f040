// The windowing layer's demo program in a real terminal (tmux): menu bar,
// status line, a dialog with every control, keys and the mouse.
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace nork::testing {
namespace {

class UiDemo : public ::testing::Test {
 protected:
  TempDir dir;
  TmuxSession tmux{dir.path().string(), NORK_UI_DEMO_PATH, dir.path().string()};
};

TEST_F(UiDemo, DialogByKeysReturnsItsDataAndAltXEndsWithZero) {
  ASSERT_TRUE(tmux.WaitFor("Alt-X Exit  F2 Dialog  F10 Menu")) << tmux.Screen();
  tmux.Keys({"F2"});
  ASSERT_TRUE(tmux.WaitFor("DEMO DIALOG")) << tmux.Screen();
  tmux.Type("hello");
  tmux.Keys({"M-g"});  // Alt + the radio button's letter
  tmux.Keys({"M-l"});  // the list's label focuses the list
  tmux.Keys({"Down", "Down", "Space"});
  ASSERT_TRUE(tmux.WaitFor("Line 3 *")) << tmux.Screen();
  tmux.Hex("1b 4f 46");  // End: the last line
  ASSERT_TRUE(tmux.WaitFor("Line 30")) << tmux.Screen();
  tmux.Keys({"Enter"});  // the default button
  ASSERT_TRUE(tmux.WaitFor("Name=hello Colour=1 Options=0 Line=3")) << tmux.Screen();
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitForGone("RESULT")) << tmux.Screen();
  tmux.Keys({"M-x"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

TEST_F(UiDemo, MenuAndMouse) {
  ASSERT_TRUE(tmux.WaitFor("F10 Menu")) << tmux.Screen();
  tmux.Keys({"F10"});
  ASSERT_TRUE(tmux.WaitFor("Dialog...")) << tmux.Screen();
  tmux.Keys({"Right", "Enter"});  // Help / About
  ASSERT_TRUE(tmux.WaitFor("The windowing layer's demo")) << tmux.Screen();
  tmux.Keys({"Escape"});
  ASSERT_TRUE(tmux.WaitForGone("RESULT")) << tmux.Screen();
  tmux.Click(14, 24);  // "F2 Dialog" on the status line
  ASSERT_TRUE(tmux.WaitFor("DEMO DIALOG")) << tmux.Screen();
  tmux.Click(30, 18);  // the Cancel button
  ASSERT_TRUE(tmux.WaitForGone("DEMO DIALOG")) << tmux.Screen();
  tmux.Keys({"M-f", "x"});  // the Exit item by its letter
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

}  // namespace
}  // namespace nork::testing
