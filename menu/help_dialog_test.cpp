// The help window on the off-screen screen: its layout, the keys and the
// mouse in the pane, Back and its button, the page on using help through F1,
// and the ways it closes. The history itself is tested with HelpNavigator.
#include "menu/help_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "menu/menu_app.h"
#include "menu/menu_commands.h"
#include "tests/support/temp_dir.h"
#include "ui/button.h"
#include "ui/help/help_compiler.h"
#include "ui/scroll_bar.h"
#include "ui/ui_test_support.h"

namespace nork {
namespace {

using testing::RecordingApp;
using testing::Row;
using testing::ScreenHas;
using testing::TempDir;

// Topic 0 with three references (to 100, 101, 102), topic 25 with none,
// topic 26 with one reference far below its top, and topics 100 to 130 in a
// chain, each referring to the next.
std::string HelpBytes() {
  // In "{a:100}" the text before the colon is displayed and the rest names the target, so the
  // third line appears as "a b c" with one column between references.
  std::string source =
      ".topic start 0\nStart\n{a:100} {b:101} {c:102}\n.topic params 25\nParams\nplain\n";
  source += ".topic long 26\nLong\n";
  // Thirty lines are more than the pane's 14 rows, so the reference after them starts out of
  // sight.
  for (int i = 0; i < 30; ++i) source += " line\n";
  source += "{end:start}\n";
  for (int i = 100; i <= 130; ++i) {
    const std::string n = std::to_string(i);
    source += ".topic t" + n + " " + n + "\nT" + n + "\n";
    // Topic 130 ends the chain and gets no reference, since there is no topic 131 to point to.
    if (i < 130) source += "next {go:" + std::to_string(i + 1) + "}\n";
  }
  const HelpCompileResult result = CompileHelpSource(source);
  EXPECT_TRUE(result.errors.empty());
  return EncodeHelpFile(result.image);
}

// On the 80 x 25 screen the window stands at (5,2); its pane's text begins at
// (8,4), so topic 0's references a, b and c are at columns 8, 10 and 12 of
// row 6, and the Back button's caption row is row 20.
constexpr int kRefRow = 6;
// The button starts at (45,18) in the dialog; moved by (5,2) that is (50,20), so column 52 falls
// inside it.
constexpr TPoint kBackButton{52, 20};

// Keeps the help file apart from the current directory. A test reaches it only through the path or
// program directory it passes, which lets the tests for a found and an unfound file share one
// setup.
class HelpWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data.Write(kHelpFileName, HelpBytes());
    saved_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(work.path());  // holds no help file
  }
  // Runs before the TempDir members are destroyed, so the process has left the work directory by
  // then and the next test starts from the original one.
  void TearDown() override { std::filesystem::current_path(saved_dir_); }

  std::string HelpFilePath() const { return data / kHelpFileName; }
  // The help window shown by the application, or null.
  static THelpDialog* Shown() { return dynamic_cast<THelpDialog*>(TView::TopView()); }
  static std::string Title() { return Shown()->Pane->Navigator().layout().lines.at(0); }

  TempDir work;  // the current directory
  TempDir data;  // where the help file is

 private:
  std::filesystem::path saved_dir_;
};

TEST_F(HelpWindowTest, LayoutAndAFileThatCannotBeRead) {
  // Starting from 7 proves that the constructor writes the 0 itself.
  int16_t status = 7;
  THelpDialog help(HelpFilePath(), 0, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(help.GetBounds(), TRect(0, 0, 70, 21));
  EXPECT_EQ(help.options & ofCentered, ofCentered);
  EXPECT_EQ(help.Title(), "Help");
  const auto& kids = help.Children();
  ASSERT_EQ(kids.size(), 5u);
  // Children are compared in the order of insertion: Quit, Back, horizontal bar, vertical bar,
  // pane.
  const TRect bounds[] = {TRect(15, 18, 25, 20), TRect(45, 18, 55, 20), TRect(3, 16, 67, 17),
                          TRect(67, 2, 68, 16), TRect(3, 2, 67, 16)};
  for (size_t i = 0; i < kids.size(); ++i) EXPECT_EQ(kids[i]->GetBounds(), bounds[i]) << i;
  const auto* quit = dynamic_cast<TButton*>(kids[0]);
  const auto* back = dynamic_cast<TButton*>(kids[1]);
  ASSERT_TRUE(quit && back);
  EXPECT_EQ(quit->Title(), "~Q~uit");
  EXPECT_EQ(quit->Command(), cmOK);
  EXPECT_FALSE(quit->IsDefault());
  EXPECT_EQ(back->Title(), "~B~ack");
  EXPECT_EQ(back->Command(), cmBack);
  EXPECT_FALSE(back->IsDefault());
  for (int i : {2, 3}) {
    ASSERT_NE(dynamic_cast<TScrollBar*>(kids[i]), nullptr) << i;
    EXPECT_TRUE(kids[i]->options & ofPostProcess) << i;
  }
  EXPECT_EQ(kids[4], help.Pane);
  EXPECT_TRUE(help.Pane->options & ofFramed);
  // The pane, though inserted last, is the current view, so keys go to the text first.
  EXPECT_EQ(help.current, help.Pane);
  EXPECT_FALSE(TView::CommandEnabled(cmBack));
  EXPECT_TRUE(TView::CommandEnabled(cmHelpOnHelp));

  // An empty name, a missing file and a directory must each give status 1 and leave the dialog
  // without children. The same status variable is reused, so it holds 0 before the first round.
  for (const std::string& name : {std::string(), data / "MISSING.HLP", data.path().string()}) {
    THelpDialog broken(name, 0, status);
    EXPECT_EQ(status, 1) << name;
    EXPECT_TRUE(broken.Children().empty()) << name;
  }
}

TEST_F(HelpWindowTest, F1OnTheDesktopShowsTheTopicOfContextZeroCentred) {
  TScriptedEvents events;
  TMenuApp app(events, nullptr, {80, 25}, TPaletteKind::kColor, work / "NONE.INI",
               data.path().string());
  events.Key(kbF1).Then([&] {
    ASSERT_NE(Shown(), nullptr);
    // The width leaves 80 - 70 = 10 columns, five on either side. The top is 1 in the owner's
    // coordinates but row 2 on the screen, where the title is looked for next.
    EXPECT_EQ(Shown()->GetBounds(), TRect(5, 1, 75, 22));
    EXPECT_NE(Row(app, 2).find(" Help "), std::string::npos);
    EXPECT_EQ(Row(app, 4).substr(8, 6), " Start");
    EXPECT_EQ(Row(app, kRefRow).substr(8, 5), "a b c");
    // The bars stand on the line of the pane's frame and show over it.
    EXPECT_EQ(app.Screen().At(8, 18).ch, gArrowLeft);
    EXPECT_EQ(app.Screen().At(72, 4).ch, gArrowUp);
    EXPECT_EQ(app.Screen().At(7, 3).ch, gTopLeft);
    // While the window is open the context is the window's own, and the hint on the screen changes
    // with it.
    EXPECT_EQ(app.GetHelpCtx(), hcHelpWindow);
    EXPECT_TRUE(ScreenHas(app, "Get Help on using the Help function"));
  });
  events.Key(kbEsc).Then([&] {
    EXPECT_EQ(Shown(), nullptr);
    EXPECT_FALSE(ScreenHas(app, "a b c"));
  });
  // The script must end the application itself, or Run() would not return.
  events.Key(kbAlt('X'));
  app.Run();
  EXPECT_TRUE(events.Done());
}

// The program directory given here is the empty work directory, so the search fails in both
// places.
TEST_F(HelpWindowTest, WithoutAHelpFileF1ShowsTheErrorBox) {
  TScriptedEvents events;
  TMenuApp app(events, nullptr, {80, 25}, TPaletteKind::kColor, work / "NONE.INI",
               work.path().string());
  events.Key(kbF1).Then([&] {
    EXPECT_TRUE(ScreenHas(app, "ERROR READING HELPFILE"));
    EXPECT_EQ(Shown(), nullptr);
  });
  // Enter dismisses the error box; Alt-X then reaches the application.
  events.Key(kbEnter).Key(kbAlt('X'));
  app.Run();
  EXPECT_TRUE(events.Done());
}

TEST_F(HelpWindowTest, EscClosesFromThePaneAndFromAButton) {
  // Each case pairs the keys with the result of ExecView. Esc gives cmClose when the pane turns it
  // into that command, but cmCancel when a button has the focus and the dialog handles it.
  const std::pair<std::vector<uint16_t>, uint16_t> cases[] = {
      {{kbEsc}, cmClose},                 // the pane has the focus
      {{kbTab, kbEsc}, cmCancel},         // Quit has it
      {{kbTab, kbEnter}, cmOK},           // Quit pressed
      {{kbF2, kbEnter, kbEsc}, cmClose},  // a reference followed first
  };
  for (const auto& [keys, result] : cases) {
    // Script, application and dialog are built anew for each case, so focus and history do not
    // carry over.
    TScriptedEvents events;
    RecordingApp app(events);
    int16_t status = 0;
    THelpDialog help(HelpFilePath(), 0, status);
    for (uint16_t k : keys) events.Key(k);
    EXPECT_EQ(app.ExecView(&help), result) << keys.size();
    EXPECT_TRUE(events.Done());
  }
}

TEST_F(HelpWindowTest, F2AndShiftF2WrapAroundAndEnterFollows) {
  TScriptedEvents events;
  TMenuApp app(events, nullptr, {80, 25}, TPaletteKind::kColor, work / "NONE.INI");
  int16_t status = 0;
  THelpDialog help(HelpFilePath(), 0, status);
  help.help_ctx = hcHelpWindow;  // as the application gives it: F2 is no shortcut here
  // Text on entry 64, references on 65, the selected one on 66.
  auto attrs = [&] {
    // Column 9 is the S of " Start", as column 8 holds the leading space. The other three cells
    // are references a, b and c.
    return std::vector<uint8_t>{app.Screen().At(9, 4).attr, app.Screen().At(8, kRefRow).attr,
                                app.Screen().At(10, kRefRow).attr,
                                app.Screen().At(12, kRefRow).attr};
  };
  using Attrs = std::vector<uint8_t>;
  // Before a key is pressed the first reference is selected, shown by 0x1E against 0x3E for the
  // others.
  events.Then([&] { EXPECT_EQ(attrs(), (Attrs{0x30, 0x1E, 0x3E, 0x3E})); });
  // Going back from the first of three references wraps to the third; the F2 after it wraps
  // forward to the first.
  events.Key(kbShiftF2).Then([&] { EXPECT_EQ(attrs(), (Attrs{0x30, 0x3E, 0x3E, 0x1E})); });
  events.Key(kbF2).Then([&] { EXPECT_EQ(help.Pane->Navigator().selected(), 1); });
  // This F2 moves from a to b, so Enter opens topic 101 and the history gains its first step.
  events.Key(kbF2).Key(kbEnter).Then([&] {
    EXPECT_EQ(Title(), " T101");
    EXPECT_TRUE(TView::CommandEnabled(cmBack));
  });
  events.Key(kbEsc);
  app.ExecView(&help);
  EXPECT_TRUE(events.Done());
}

TEST_F(HelpWindowTest, OnATopicWithoutReferencesF2ShiftF2AndEnterDoNothing) {
  TScriptedEvents events;
  RecordingApp app(events);
  int16_t status = 0;
  THelpDialog help(HelpFilePath(), 25, status);
  events.Key(kbF2).Key(kbShiftF2).Key(kbEnter).Then([&] {
    EXPECT_EQ(Shown(), &help);
    EXPECT_EQ(Title(), " Params");
    // The selection reads 1 although the topic has no references, so a selection number alone does
    // not prove that there is something to follow.
    EXPECT_EQ(help.Pane->Navigator().selected(), 1);
    EXPECT_EQ(help.Pane->Navigator().hist_top(), 0);
    EXPECT_FALSE(TView::CommandEnabled(cmBack));
  });
  events.Key(kbEsc);
  EXPECT_EQ(app.ExecView(&help), cmClose);
}

TEST_F(HelpWindowTest, TheSelectedReferenceIsScrolledIntoViewAndANewTopicShowsFromTheTop) {
  TScriptedEvents events;
  RecordingApp app(events);
  int16_t status = 0;
  THelpDialog help(HelpFilePath(), 26, status);
  // The line is taken from the layout instead of being counted here, so the test does not depend
  // on how the text is broken into lines.
  const int end_line = help.Pane->Navigator().layout().refs.at(0).line;
  events.Key(kbF2).Then([&] {
    // The pane has 16 - 2 = 14 rows, numbered 0 to 13. The least scroll that shows the line puts
    // it on row 13, which is screen row 4 + 13 = 17.
    EXPECT_EQ(help.Pane->delta.y, end_line - 13);  // on the pane's last row
    EXPECT_NE(Row(app, 4 + 13).find("end"), std::string::npos);
  });
  events.Key(kbEnter).Then([&] {
    EXPECT_EQ(Title(), " Start");
    // Without the reset to the top, the short topic would open at the old scroll offset.
    EXPECT_EQ(help.Pane->delta.y, 0);
  });
  events.Key(kbEsc);
  app.ExecView(&help);
  EXPECT_TRUE(events.Done());
}

TEST_F(HelpWindowTest, BackAfterTwentyFiveReferencesEndsAtTheSixth) {
  TScriptedEvents events;
  RecordingApp app(events);
  int16_t status = 0;
  THelpDialog help(HelpFilePath(), 100, status);
  // Back is the second child inserted.
  auto* back = static_cast<TButton*>(help.Children()[1]);
  events.Then([&] { EXPECT_TRUE(back->GetState(sfDisabled)); });
  // The one reference of each topic is selected when it opens, so 25 presses of Enter lead from
  // 100 to 125.
  for (int i = 0; i < 25; ++i) events.Key(kbEnter);
  events.Then([&] {
    EXPECT_EQ(Title(), " T125");
    EXPECT_FALSE(back->GetState(sfDisabled));
  });
  // Nineteen steps back lead from 125 to 106. The twentieth press finds the history empty and
  // changes nothing.
  for (int i = 0; i < 20; ++i) events.Key(kbAlt('B'));  // the last one is refused
  events.Then([&] {
    EXPECT_EQ(Title(), " T106");
    EXPECT_TRUE(back->GetState(sfDisabled));
    EXPECT_FALSE(TView::CommandEnabled(cmBack));
  });
  events.Key(kbEsc);
  app.ExecView(&help);
  EXPECT_TRUE(events.Done());
}

TEST_F(HelpWindowTest, MouseSelectsFollowsAndBackLeavesTheFocusInThePane) {
  TScriptedEvents events;
  RecordingApp app(events);
  int16_t status = 0;
  THelpDialog help(HelpFilePath(), 0, status);
  events.Click({12, kRefRow}).Then([&] {
    EXPECT_EQ(help.Pane->Navigator().selected(), 3);
    EXPECT_EQ(Title(), " Start");
  });
  // Column 11 is the gap between b and c; a click there leaves c selected.
  events.Click({11, kRefRow}).Then([&] { EXPECT_EQ(help.Pane->Navigator().selected(), 3); });
  // The second argument makes this a double click, which selects b and follows it at once.
  events.Click({10, kRefRow}, true).Then([&] { EXPECT_EQ(Title(), " T101"); });
  events.Click(kBackButton).Then([&] {
    EXPECT_EQ(Title(), " Start");
    EXPECT_TRUE(help.Pane->GetState(sfFocused));
  });
  // The keys work without a Tab, so the focus is in the pane. Reaching 101 also shows that Back
  // left a selected: from b, F2 would have gone on to c and topic 102.
  events.Key(kbF2).Key(kbEnter).Then([&] { EXPECT_EQ(Title(), " T101"); });
  events.Key(kbEsc);
  EXPECT_EQ(app.ExecView(&help), cmClose);
}

TEST_F(HelpWindowTest, F1InsideHelpShowsTheBuiltInPageOnceAndBackReturns) {
  TScriptedEvents events;
  TMenuApp app(events, nullptr, {80, 25}, TPaletteKind::kColor, work / "NONE.INI",
               data.path().string());
  // Used after the second, third and fourth F1. A history depth of 1 shows that the page was
  // entered once, and its own command is off while it is displayed.
  auto shows_page = [&] {
    EXPECT_EQ(Title(), " Using Help");
    EXPECT_EQ(Shown()->Pane->Navigator().hist_top(), 1);
    EXPECT_TRUE(TView::CommandEnabled(cmBack));
    EXPECT_FALSE(TView::CommandEnabled(cmHelpOnHelp));
  };
  // The first F1 opens the window on topic 0, the second asks for the page from inside it.
  events.Key(kbF1).Key(kbF1).Then(shows_page);
  events.Key(kbF1).Then(shows_page);  // nothing more
  events.Key(kbAlt('B')).Then([&] {
    EXPECT_EQ(Title(), " Start");
    EXPECT_FALSE(TView::CommandEnabled(cmBack));
    EXPECT_TRUE(TView::CommandEnabled(cmHelpOnHelp));
  });
  // After Back the page can be opened again, with the same depth of 1.
  events.Key(kbF1).Then(shows_page);
  events.Key(kbEsc).Key(kbAlt('X'));
  app.Run();
  EXPECT_TRUE(events.Done());
}

}  // namespace
}  // namespace nork
