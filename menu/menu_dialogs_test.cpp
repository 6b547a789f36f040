// The menu's dialogs on the off-screen screen: the error box, the
// Parameters dialog and the Syntax dialog with its preview.
#include <gtest/gtest.h>

#include "menu/menu_app.h"
#include "menu/menu_commands.h"
#include "menu/message_boxes.h"
#include "menu/parameters_dialog.h"
#include "menu/syntax_dialog.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/ui_test_support.h"

namespace nork {
namespace {

using testing::RecordingApp;
using testing::Row;
using testing::ScreenHas;

// Start-up and Save INI name settings files by one rule.
TEST(SettingsFileNames, IniIsAddedToANameWithoutADot) {
  // A dot counts only in the last part of the path: "/tmp/a.b/proj" still gets the extension
  // although a directory has a dot. With nothing after the last slash, or an empty name, there is
  // no file name to extend and the text stays as it is.
  const std::pair<const char*, const char*> cases[] = {
      {"myproj", "myproj.INI"},
      {"PROJ.X", "PROJ.X"},
      {"/tmp/a.b/proj", "/tmp/a.b/proj.INI"},
      {"sub/p.ini", "sub/p.ini"},
      {"", ""},
      {"dir/", "dir/"},
  };
  for (const auto& [name, file] : cases) EXPECT_EQ(WithIniExtension(name), file) << name;
  const char* argv[] = {"NORK_MNU", "proj"};
  EXPECT_EQ(SettingsFileName(2, argv), "proj.INI");
  // The count decides, not the array: with 1 there is no argument after the program name, and the
  // default name is used.
  EXPECT_EQ(SettingsFileName(1, argv), "NORK.INI");
}

// The broadcast that announces a resize carries the new width and height in the mouse position
// field.
TEvent ScreenChanged(TPoint size) {
  TEvent e;
  e.what = evBroadcast;
  e.message.command = cmScreenChanged;
  e.mouse.where = size;
  return e;
}

// Below 80 x 25 the screen holds one centred line asking for more; the views
// keep their places and the keys wait, so a resize brings everything back,
// edits included.
TEST(SmallScreen, AsksForALargerScreenAndKeepsTheDialogAsItWas) {
  // The text is 43 characters long, so on 60 columns 17 are left over: 8 blanks go before it and 9
  // after it. Row 10 is the middle of the 20 rows.
  const std::string ask = "Please enlarge the screen to at least 80x25";
  TScriptedEvents events;
  TMenuApp app(events, nullptr, {60, 20}, TPaletteKind::kColor, "NO-SUCH-FILE.INI");
  TMenuData data = app.Data;
  events.Then([&] {
    EXPECT_EQ(Row(app, 10), std::string(8, ' ') + ask + std::string(9, ' '));
    // The first character on the screen that is not blank must belong to the request, so no menu
    // bar or dialog shows above it.
    EXPECT_EQ(app.Screen().Text().find_first_not_of(" \n"), app.Screen().Text().find(ask));
  });
  // Keys typed while the screen is too small are dropped, not saved up for the dialog.
  events.Keys("lost").Event(ScreenChanged({80, 25})).Then([&] {
    EXPECT_TRUE(ScreenHas(app, " PARAMETERS "));
    EXPECT_FALSE(ScreenHas(app, "lost"));
  });
  // Alt-S moves to the report file field, so "kept" lands there. The new size is 79 x 40: one
  // column too few is enough to hide the views, however many rows there are.
  events.Key(kbAlt('S')).Keys("kept").Event(ScreenChanged({79, 40})).Then([&] {
    EXPECT_FALSE(ScreenHas(app, " PARAMETERS "));
    EXPECT_TRUE(ScreenHas(app, ask));
    EXPECT_FALSE(app.Screen().cursor_visible);
  });
  // Esc must be swallowed too. If it reached the hidden dialog it would cancel it, and "kept"
  // would never be stored. After the growth to 30 rows the status line is expected in row 29, the
  // new last row.
  events.Keys("lost").Key(kbEsc).Event(ScreenChanged({100, 30})).Then([&] {
    EXPECT_TRUE(ScreenHas(app, " PARAMETERS "));
    EXPECT_TRUE(ScreenHas(app, "kept"));
    EXPECT_EQ(Row(app, 0).substr(0, 19), "  Project  Settings");
    EXPECT_EQ(Row(app, 29).substr(0, 9), " F1 Help ");
  });
  events.Key(kbEnter);
  // Everything queued above runs inside this call, which returns once the dialog is closed by the
  // final Enter.
  RunParameters(app, data);
  EXPECT_EQ(data.ReportFile, "kept");
  // A script that was not used up would mean the dialog ended early and some checks never ran.
  EXPECT_TRUE(events.Done());
}

TEST(ErrorBox, GeometryFollowsTheMessageLength) {
  struct Case {
    int length;
    TRect box;
    TRect button;
  };
  // With 20 characters the box stays at its smallest, 25 to 55, and is 30 wide; the button is
  // centred on 15 and so runs from 10 to 20. With 132 it stops at the screen's edges, 0 to 80,
  // which puts the button at 35 to 45.
  const Case cases[] = {
      {20, TRect(25, 7, 55, 14), TRect(10, 4, 20, 6)},
      {132, TRect(0, 7, 80, 14), TRect(35, 4, 45, 6)},
      {0, TRect(25, 7, 55, 14), TRect(10, 4, 20, 6)},
      {40, TRect(17, 7, 63, 14), TRect(18, 4, 28, 6)},
  };
  for (const auto& c : cases) {
    const std::string text(static_cast<size_t>(c.length), 'E');
    auto box = MakeErrorBox(MakeText(text));
    EXPECT_EQ(box->GetBounds(), c.box) << c.length;
    EXPECT_EQ(box->Title(), "Error Message");
    EXPECT_EQ(box->help_ctx, hcErrorBox);
    const auto& kids = box->Children();
    ASSERT_EQ(kids.size(), 2u);
    // The text's rectangle follows the message even when the box cannot: at 132 characters it ends
    // at 135, beyond the box's width of 80.
    EXPECT_EQ(kids[0]->GetBounds(), TRect(3, 2, c.length + 3, 3)) << c.length;
    EXPECT_EQ(kids[1]->GetBounds(), c.button) << c.length;
    // The cast relies on the order of insertion in MakeErrorBox, the text first and the button
    // second.
    EXPECT_TRUE(static_cast<TButton*>(kids[1])->IsDefault());
  }
}

TEST(ErrorBox, ShowsTheMessageWithoutTrailingBlanksAndEndsOnEnter) {
  TScriptedEvents events;
  RecordingApp app(events);
  events.Then([&] {
    EXPECT_TRUE(ScreenHas(app, " Error Message "));
    EXPECT_TRUE(ScreenHas(app, "INVALID SYNTAX"));
    EXPECT_EQ(app.GetHelpCtx(), hcErrorBox);
  });
  events.Key(kbEnter);
  ErrorBox(app, "INVALID SYNTAX");
  EXPECT_TRUE(events.Done());
}

TEST(SaveChanges, EachButtonGivesItsCommand) {
  // Tab goes from Save changes round to Proceed and then to Cancel. Proceed answers cmOK and Save
  // changes cmYes, so a caller must not take cmOK for a request to save.
  const std::pair<std::vector<uint16_t>, uint16_t> cases[] = {
      {{kbEnter}, cmYes},  // Save changes has the focus: Enter keeps the work
      {{kbTab, kbEnter}, cmOK}, {{kbTab, kbTab, kbEnter}, cmCancel},
      {{kbAlt('P')}, cmOK},     {{kbAlt('C')}, cmCancel},
      {{kbAlt('S')}, cmYes},    {{kbEsc}, cmCancel},
  };
  for (const auto& [keys, result] : cases) {
    TScriptedEvents events;
    // Each case has its own events and application, so no key or view is left over for the next
    // one.
    RecordingApp app(events);
    for (uint16_t k : keys) events.Key(k);
    EXPECT_EQ(AskSaveChanges(app), result);
  }
}

TEST(ReplaceFile, OnlyReplaceAnswersYes) {
  const std::pair<std::vector<uint16_t>, bool> cases[] = {
      {{kbEnter}, false},  // Cancel has the focus: Enter keeps the file
      {{kbEsc}, false},   {{kbAlt('C')}, false}, {{kbAlt('R')}, true}, {{kbTab, kbEnter}, true},
  };
  for (const auto& [keys, result] : cases) {
    TScriptedEvents events;
    RecordingApp app(events);
    // Queued ahead of the keys, since the first of them may already close the box.
    events.Then([&] { EXPECT_TRUE(ScreenHas(app, "NORK.INI exists and holds")); });
    for (uint16_t k : keys) events.Key(k);
    EXPECT_EQ(AskReplaceFile(app, "NORK.INI"), result);
  }
  // A long name keeps the box on the screen.
  const auto box = MakeReplaceQuery(std::string(132, 'n'));
  // The name is cut to 56 characters; with the 17 of " exists and holds" and a margin of 6 the box
  // is 79 wide and starts at column 0.
  EXPECT_LE(box->GetBounds().b.x, 80);
  EXPECT_GE(box->GetBounds().a.x, 0);
}

// Runs the Parameters dialog on data with the given keys.
TMenuData Parameters(TMenuData data, const std::vector<uint16_t>& keys, std::string typed = "") {
  TScriptedEvents events;
  RecordingApp app(events);
  for (uint16_t k : keys) {
    // A key of 0 stands for the place where the typed text goes in, so text and keys can be mixed
    // in one list.
    if (k == 0)
      events.Keys(typed);
    else
      events.Key(k);
  }
  RunParameters(app, data);
  EXPECT_TRUE(events.Done());
  // The record came in by value, so the caller's copy stays as the starting point to compare with.
  return data;
}

TEST(Parameters, RecordConversionsBothWays) {
  struct Case {
    const char* mode;
    bool fault;
    const char* destination;
    TDataRecord record;
  };
  // The record holds the report file, the mode's number, the fault correction box and the
  // destination boxes. In the last, bit 0 is TERMINAL and bit 1 is FILE, so NONE is 0 and BOTH is
  // 1 + 2 = 3.
  const Case cases[] = {
      {"INTERACTIVE_MODE",
       true,
       "TERMINAL",
       {std::string("R"), uint16_t{0}, uint16_t{1}, uint16_t{1}}},
      {"AUTO_MODE", false, "NONE", {std::string("R"), uint16_t{1}, uint16_t{0}, uint16_t{0}}},
      {"DEBUG_MODE", true, "FILE", {std::string("R"), uint16_t{2}, uint16_t{1}, uint16_t{2}}},
      {"HELPFUL_MODE", false, "BOTH", {std::string("R"), uint16_t{3}, uint16_t{0}, uint16_t{3}}},
  };
  for (const auto& c : cases) {
    TMenuData d = DefaultMenuData();
    d.Mode = c.mode;
    d.FaultCorrection = c.fault;
    d.Destination = c.destination;
    d.ReportFile = "R";
    EXPECT_EQ(ParametersRecord(d), c.record) << c.mode;
    // Starting from the defaults also shows that StoreParameters leaves the syntax fields and the
    // lists alone.
    TMenuData back = DefaultMenuData();
    StoreParameters(c.record, back);
    EXPECT_TRUE(SameMenuData(d, back)) << c.mode;
  }
}

TEST(Parameters, DialogEditsAndCancelKeepsEverything) {
  const TMenuData start = DefaultMenuData();
  // OK untouched: nothing changes.
  EXPECT_TRUE(SameMenuData(Parameters(start, {kbEnter}), start));
  // Auto, fault correction off, only Reportfile, a new report file name.
  const TMenuData edited =
      Parameters(start, {'a', 'f', 't', 'r', kbAlt('S'), 0, kbAlt('O')}, "OUT.RPT");
  // From the defaults, 'a' picks Auto, 'f' clears the fault correction box, 't' clears TERMINAL
  // and 'r' sets the report file box. The text typed after Alt-S replaces the old name instead of
  // being added to it.
  EXPECT_EQ(edited.Mode, "AUTO_MODE");
  EXPECT_FALSE(edited.FaultCorrection);
  EXPECT_EQ(edited.Destination, "FILE");
  EXPECT_EQ(edited.ReportFile, "OUT.RPT");
  // Both boxes cleared: NONE; an empty report file is accepted.
  const TMenuData none = Parameters(start, {'t', kbAlt('S'), kbBack, kbAlt('O')});
  EXPECT_EQ(none.Destination, "NONE");
  // One kbBack right after Alt-S empties the whole field, not just its last character.
  EXPECT_EQ(none.ReportFile, "");
  // The same changes, then Esc.
  EXPECT_TRUE(SameMenuData(Parameters(start, {'a', 'f', 't', kbEsc}), start));
}

TEST(Parameters, LayoutOnScreen) {
  TScriptedEvents events;
  RecordingApp app(events);
  TMenuData d = DefaultMenuData();
  // The checks run as a step of the script because the dialog is gone once RunParameters returns.
  events.Then([&] {
    EXPECT_TRUE(ScreenHas(app, " PARAMETERS "));
    // Rows and columns are screen positions counted from 0, so moving the dialog changes all of
    // these numbers.
    EXPECT_EQ(testing::Row(app, 8).substr(12, 9), "NORK Mode");
    EXPECT_EQ(testing::Row(app, 9).substr(14, 16), "(*) Interactive ");
    EXPECT_EQ(testing::Row(app, 12).substr(35, 18), " NORK.RPT         ");
    EXPECT_EQ(app.GetHelpCtx(), hcParametersDialog);
  });
  events.Key(kbEsc);
  RunParameters(app, d);
}

TEST(Syntax, PreviewLinesOfTheDefaultSyntax) {
  const auto lines = SyntaxExampleLines(SyntaxFromMenuData(DefaultMenuData()));
  // Each line fills the width exactly. In the first, 2 + 18 + 22 + 18 + 2 make 62, where 22 is the
  // string with two blanks on either side; the longer text with ENDOF takes 28 and leaves 15 fill
  // characters a side.
  for (const auto& line : lines) EXPECT_EQ(line.size(), 62u) << line;
  EXPECT_EQ(lines[0],
            "(*" + std::string(18, '*') + "  <Arbitrary string>  " + std::string(18, '*') + "*)");
  EXPECT_EQ(lines[1], "(*" + std::string(15, '*') + "  ENDOF <Arbitrary string>  " +
                          std::string(15, '*') + "*)");
  EXPECT_EQ(lines[2],
            "(**" + std::string(19, ' ') + "<Arbitrary string>" + std::string(19, ' ') + "**)");
  EXPECT_EQ(lines[2].find('<'), 22u);  // column 23
  EXPECT_EQ(lines[3], "(*" + std::string(58, '*') + "*)");
}

TEST(Syntax, PreviewOfLongAndEmptyValuesStaysWithin62) {
  // The preview gets values as typed, before any check, so it has to cope with long brackets,
  // empty fields and a command "character" of two characters.
  const TSyntaxData cases[] = {
      {"<<<<<<<<<", ">>>>>>>>>", "ABCDEFGHIJ", "*", "#"},
      {"", "", "", "", ""},
      {"(", ")", "E", "**", "#"},
  };
  for (const auto& c : cases)
    for (const auto& line : SyntaxExampleLines(c)) EXPECT_LE(line.size(), 62u) << line;
}

TEST(Syntax, InvalidSetsShowTheErrorBoxAndKeepTheTypedValues) {
  struct Case {
    const char* what;
    int field;  // 0 left, 1 right, 2 end, 3 command, 4 option
    std::string value;
  };
  // Each value breaks one rule while the other four fields keep their valid defaults. The "(" is
  // refused as option marker because it occurs in the left comment.
  const Case cases[] = {
      {"end marker with a blank", 2, "END OF"},
      {"right comment beginning with a letter", 1, "a)"},
      {"empty left comment", 0, ""},
      {"option marker equal to the command char", 4, "*"},
      {"option marker inside a comment", 4, "("},
      {"emptied command char", 3, ""},
      {"emptied option marker", 4, ""},
  };
  for (const auto& c : cases) {
    TScriptedEvents events;
    RecordingApp app(events);
    TMenuData data = DefaultMenuData();
    // The dialog opens on the left comment, and the field number is the number of Tabs needed to
    // get from there to the field.
    for (int i = 0; i < c.field; ++i) events.Key(kbTab);
    // An empty value types nothing after kbBack, which leaves the field empty.
    events.Key(kbBack).Keys(c.value).Key(kbAlt('O'));
    events.Then([&] { EXPECT_TRUE(ScreenHas(app, "INVALID SYNTAX")) << c.what; });
    events.Key(kbEnter);  // closes the error box; the dialog is back
    events.Then([&] {
      EXPECT_TRUE(ScreenHas(app, " SYNTAX DIALOG ")) << c.what;
      EXPECT_FALSE(ScreenHas(app, "INVALID SYNTAX")) << c.what;
    });
    events.Key(kbAlt('C'));
    RunSyntax(app, data);
    // Neither the refused OK nor the Cancel after it may write to the record.
    EXPECT_TRUE(SameMenuData(data, DefaultMenuData())) << c.what;
    EXPECT_TRUE(events.Done()) << c.what;
  }
}

TEST(Syntax, AcceptedSetIsStoredWithTheCommandCharacterInTheBrackets) {
  TScriptedEvents events;
  RecordingApp app(events);
  TMenuData data = DefaultMenuData();
  events.Keys("//")
      .Key(kbTab)
      .Keys("\\\\")
      .Key(kbTab)
      .Keys("END")
      .Key(kbTab)
      .Keys("%")
      .Key(kbTab)
      .Keys("!")
      .Key(kbAlt('O'));
  RunSyntax(app, data);
  // Left is "//" followed by "%", right is "%" followed by two backslashes; in the source each
  // backslash is written twice.
  EXPECT_EQ(data.LeftComment, "//%");
  EXPECT_EQ(data.RightComment, "%\\\\");
  EXPECT_EQ(data.EndMarker, "END");
  EXPECT_EQ(data.CommandChar, '%');
  EXPECT_EQ(data.OptionMarker, '!');
  // Reopened, the dialog shows the brackets without the command character.
  const TSyntaxData shown = SyntaxFromMenuData(data);
  EXPECT_EQ(shown.LeftText, "//");
  EXPECT_EQ(shown.RightText, "\\\\");
  // A one-character left comment is accepted too.
  TMenuData one = DefaultMenuData();
  // StoreSyntax can be called without a dialog and answers whether the set was accepted. Here "("
  // and "*" are joined to "(*".
  EXPECT_TRUE(StoreSyntax({"(", "*)", "ENDOF", "*", "#"}, one));
  EXPECT_EQ(one.LeftComment, "(*");
}

TEST(Syntax, ShowSyntaxPreviewsTypedValuesEvenInvalidOnesAndReturns) {
  TScriptedEvents events;
  RecordingApp app(events);
  TMenuData data = DefaultMenuData();
  // Two Tabs lead to the end marker. "A B" would be refused by OK, yet Alt-S must still show it.
  events.Key(kbTab).Key(kbTab).Keys("A B").Key(kbAlt('S')).Then([&] {
    EXPECT_TRUE(ScreenHas(app, " SHOW SYNTAX "));
    // The marker has 3 characters instead of the 5 of ENDOF, so each side gets 16 fill characters
    // rather than 15.
    EXPECT_TRUE(ScreenHas(app, "L2: (*" + std::string(16, '*') + "  A B <Arbitrary string>  "));
    EXPECT_EQ(app.GetHelpCtx(), hcShowSyntax);
  });
  // Enter ends only the preview; the Syntax dialog underneath is still running and takes the Esc
  // that follows.
  events.Key(kbEnter).Then([&] {
    EXPECT_FALSE(ScreenHas(app, " SHOW SYNTAX "));
    EXPECT_TRUE(ScreenHas(app, " SYNTAX DIALOG "));
  });
  events.Key(kbEsc);
  RunSyntax(app, data);
  EXPECT_TRUE(SameMenuData(data, DefaultMenuData()));
}

}  // namespace
}  // namespace nork
