// The menu bar and the status line inside a running application: commands
// by key and by mouse, shortcut keys, disabled commands, hints, and the help
// context that the status line follows.
#include <gtest/gtest.h>

#include "ui/dialog.h"
#include "ui/ui_test_support.h"

namespace nork {
namespace {

using testing::Row;
using testing::ScreenHas;

// These values are 100 or higher, the range that MenuApp::HandleEvent swallows after recording.
enum : uint16_t { cmStart = 107, cmLoad = 105, cmAbout = 104, cmFiles = 102, cmSyntax = 101 };

class HintLine : public TStatusLine {
 public:
  using TStatusLine::TStatusLine;
  // A hint for one context lets the tests check both cases: context 5 adds the separator and text
  // to the status line, any other context leaves them out.
  std::string Hint(uint16_t ctx) override { return ctx == 5 ? "Start with current settings" : ""; }
};

// An application that records the commands its menu and status line send.
class MenuApp : public testing::RecordingApp {
 public:
  // InitViews has to run here and not in the base constructor: while a base is being constructed,
  // virtual calls don't reach the InitMenuBar and InitStatusLine overrides below.
  explicit MenuApp(TEventSource& source) : RecordingApp(source) { InitViews(); }
  std::unique_ptr<TMenuBar> InitMenuBar(TRect r) override {
    return std::make_unique<TMenuBar>(
        r, std::vector<TSubMenu>{{"~P~roject",
                                  3,
                                  {{"Start ~E~xtraction", cmStart, kbF9, 5, "F9"},
                                   {"~L~oad INI-file...", cmLoad, kbF6, 6, "F6"},
                                   {"~A~bout...", cmAbout, kbNoKey, 10, ""},
                                   TMenuItem::Separator(),
                                   {"E~x~it", cmQuit, kbAlt('X'), 11, "ALT-X"}}},
                                 {"~S~ettings",
                                  4,
                                  {{"Source~f~iles...", cmFiles, kbF2, 12, "F2"},
                                   {"~S~yntax...", cmSyntax, kbF5, 15, "F5"}}}});
  }
  // The ranges don't overlap, so order doesn't matter here. Context 0 gets the three desktop
  // items, 1 the dragging text, and everything from 3 up, the menu contexts above included, gets
  // Help. Context 2 matches nothing and would leave the row without items.
  std::unique_ptr<TStatusLine> InitStatusLine(TRect r) override {
    return std::make_unique<HintLine>(
        r, std::vector<TStatusDef>{{0,
                                    0,
                                    {{"~Alt-X~ Exit", kbAlt('X'), cmQuit},
                                     {"~F2~ Sources", kbF2, cmFiles},
                                     {"~F10~ Menu", kbF10, cmMenu}}},
                                   {1, 1, {{"You're dragging something...", kbNoKey, 0}}},
                                   {3, 0xFFFF, {{"~F1~ Help", kbF1, cmHelp}}}});
  }
  // Records and swallows the menu's commands, so that Run goes on.
  void HandleEvent(TEvent& event) override {
    // The base class must see the event first, since clearing it earlier would leave no command to
    // record.
    RecordingApp::HandleEvent(event);
    if (event.what == evCommand && event.message.command >= 100) ClearEvent(event);
  }
};

// Each row: a key script from the desktop, and the commands that result.
TEST(MenuBar, CommandsByKey) {
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
    std::vector<uint16_t> commands;
  };
  // The wrap row starts on item 0 of Project: the first Up wraps to Exit (item 4), the second
  // skips the separator at 3 and lands on About (item 2). In the F10 row cmMenu is itself
  // recorded, because the status line turns the key into that command before the menu opens.
  const Case cases[] = {
      {"Alt + title letter opens, Enter takes the first item", {kbAlt('P'), kbEnter}, {cmStart}},
      {"arrows move down and wrap past the separator",
       {kbAlt('P'), kbUp, kbUp, kbEnter},
       {cmAbout}},
      {"Right moves to the next menu", {kbAlt('P'), kbRight, kbDown, kbEnter}, {cmSyntax}},
      {"an item's letter chooses it", {kbAlt('S'), 's'}, {cmSyntax}},
      {"Esc leaves without a command", {kbAlt('P'), kbEsc}, {}},
      {"F10 opens the first menu", {kbF10, kbDown, kbEnter}, {cmMenu, cmLoad}},
      {"shortcut keys work with the menu closed", {kbF6, kbF5}, {cmLoad, cmSyntax}},
      {"shortcut keys work with the menu open", {kbAlt('S'), kbF9}, {cmStart}},
      {"status line keys become commands", {kbF2}, {cmFiles}},
  };
  for (const auto& c : cases) {
    // A fresh script and application per row keep an open menu or recorded commands from leaking
    // into the next row.
    TScriptedEvents events;
    MenuApp app(events);
    for (uint16_t k : c.keys) events.Key(k);
    // Run needs a quit to return, so Alt-X ends the script and cmQuit is appended to the expected
    // commands below.
    events.Key(kbAlt('X'));
    app.Run();
    std::vector<uint16_t> expected = c.commands;
    expected.push_back(cmQuit);
    EXPECT_EQ(app.commands, expected) << c.what;
  }
}

TEST(MenuBar, OpenMenuIsDrawnWithShortcutTextsAndTheStatusLineFollowsTheItem) {
  TScriptedEvents events;
  MenuApp app(events);
  // The check runs at this point of the script, while the menu is still open, so it sees the
  // screen as the user would after Alt-P.
  events.Key(kbAlt('P')).Then([&] {
    EXPECT_EQ(Row(app, 0).substr(0, 22), "  Project  Settings   ");
    EXPECT_TRUE(ScreenHas(app, "| Start Extraction   F9 |"));
    // The box is 23 columns wide inside its frame: a space, the 16 letters of "Start Extraction",
    // three spaces, "F9" and a space. Shorter items are padded in the middle so that shortcut
    // texts end in the same column.
    EXPECT_TRUE(ScreenHas(app, "| Exit            ALT-X |"));
    EXPECT_TRUE(ScreenHas(app, "+-----------------------+"));
    EXPECT_EQ(app.GetHelpCtx(), 5);
    // Context 5 falls in the range from 3 up, hence the Help item. Its text fills columns 1 to 7
    // and two more columns are skipped, which puts the separator at column 10.
    EXPECT_EQ(Row(app, 24).substr(0, 43), " F1 Help  | Start with current settings    ");
  });
  events.Key(kbDown).Then([&] { EXPECT_EQ(app.GetHelpCtx(), 6); });
  events.Key(kbEsc).Then([&] {
    EXPECT_FALSE(ScreenHas(app, "Start Extraction"));
    // With the menu closed the context is back to 0, so the desktop items return and the hint is
    // gone.
    EXPECT_EQ(Row(app, 24).substr(0, 36), " Alt-X Exit  F2 Sources  F10 Menu   ");
  });
  events.Key(kbAlt('X'));
  app.Run();
}

TEST(MenuBar, CommandsByMouse) {
  TScriptedEvents events;
  MenuApp app(events);
  // Row 0 is the bar and row 1 the top frame of the box, so item k lies on row 2 + k: {5, 3} is
  // Load. "Settings" starts at column 11, after two spaces, the seven letters of "Project" and two
  // more spaces.
  events
      .Click({3, 0})  // "Project" title opens its box
      .Click({5, 3})  // second item: Load
      .Click({12, 0})
      .Click({13, 2})  // "Settings", first item
      .Click({3, 0})
      .Click({40, 12})  // a click outside closes the menu
      .Click({2, 24})   // status line "Alt-X Exit"
      ;
  app.Run();
  // The third opening of a menu adds nothing to the list, since the click outside closes it
  // without a command.
  EXPECT_EQ(app.commands, (std::vector<uint16_t>{cmLoad, cmFiles, cmQuit}));
}

TEST(MenuBar, DisabledCommandsAreShownAndRefusedEverywhere) {
  TScriptedEvents events;
  MenuApp app(events);
  TView::DisableCommand(cmLoad);
  TView::DisableCommand(cmFiles);
  events.Key(kbF6).Key(kbF2).Click({5, 24 - 0}).Key(kbAlt('P')).Key(kbDown).Then([&] {
    // The highlighted disabled item uses the "selected disabled" colour.
    EXPECT_EQ(app.Screen().At(3, 3).attr, 0x28);
    // 0x70 is the normal menu colour, entry 2 of the application palette; 0x28 above is entry 6.
    EXPECT_EQ(app.Screen().At(3, 2).attr, 0x70);
  });
  events.Key(kbEnter).Key('l').Key(kbEsc).Click({14, 24}).Key(kbAlt('X'));
  app.Run();
  EXPECT_EQ(app.commands, (std::vector<uint16_t>{cmQuit}));
}

TEST(StatusLine, CurrentDefinitionFollowsTheModalDialogsHelpContext) {
  TScriptedEvents events;
  MenuApp app(events);
  TDialog dialog(TRect(10, 5, 40, 12), "D");
  // 25 lies in the range from 3 up, so the single Help item is expected while the dialog is modal.
  dialog.help_ctx = 25;
  events.Then([&] {
    EXPECT_EQ(app.status_line->Current()->items.size(), 1u);
    EXPECT_TRUE(ScreenHas(app, " F1 Help "));
  });
  events.Key(kbF2).Key(kbF1).Key(kbEsc);  // F2 means nothing here, F1 is cmHelp
  EXPECT_EQ(app.ExecView(&dialog), cmCancel);
  EXPECT_EQ(app.commands, std::vector<uint16_t>{});
  // The dragging state takes precedence over the dialog's own context of 25.
  dialog.SetState(sfDragging, true);
  EXPECT_EQ(dialog.GetHelpCtx(), hcDragging);
}

TEST(Application, ScreenSizeChangesMoveTheStatusLineAndGrowTheDesktop) {
  TScriptedEvents events;
  MenuApp app(events);
  TDialog centred(TRect(0, 0, 20, 5), "C");
  centred.options |= ofCentered;
  // This is the same event that TTerminal::Next builds for a resize: a broadcast that carries the
  // new size in mouse.where.
  TEvent resize;
  resize.what = evBroadcast;
  resize.message.command = cmScreenChanged;
  resize.mouse.where = {100, 30};
  events.Then([&] {
          // The origin is relative to the desktop, which is 80 by 23 between the bar and the
          // status line: (80 - 20) / 2 = 30 and (23 - 5) / 2 = 9.
          EXPECT_EQ(centred.origin, (TPoint{30, 9}));
        })
      .Event(resize)
      .Then([&] {
        EXPECT_EQ(app.Screen().Width(), 100);
        // Bounds exclude their far edge, so 29 to 30 is the last row alone and the desktop ends
        // just above it.
        EXPECT_EQ(app.status_line->GetBounds(), TRect(0, 29, 100, 30));
        EXPECT_EQ(app.desktop->GetBounds(), TRect(0, 1, 100, 29));
        EXPECT_EQ(app.menu_bar->size.x, 100);
        // Centring is worked out again on the 100 by 28 desktop: (100 - 20) / 2 = 40 and (28 - 5)
        // / 2 = 11, rounded down.
        EXPECT_EQ(centred.origin, (TPoint{40, 11}));
        EXPECT_NE(Row(app, 29).find("Alt-X Exit"), std::string::npos);
      })
      .Key(kbEsc);
  app.ExecView(&centred);
}

}  // namespace
}  // namespace nork
