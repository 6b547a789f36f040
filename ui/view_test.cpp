// The core of the layer: focus and Tab order, event routing with hot keys,
// modal execution and its result, command enabling, data records, palettes.
#include <gtest/gtest.h>

#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/dialog.h"
#include "ui/input_line.h"
#include "ui/label.h"
#include "ui/ui_test_support.h"

namespace nork {
namespace {

using testing::RecordingApp;
using testing::ScreenHas;

// A dialog shaped like a small settings form: plain OK and Cancel buttons
// first, then an input line with its label, radio buttons with theirs and a
// static text that can never take the focus.
struct Form {
  // The controls are handed over to the dialog, so the raw pointers below are good only while it
  // lives.
  std::unique_ptr<TDialog> dialog = std::make_unique<TDialog>(TRect(10, 3, 60, 18), "FORM");
  TButton* ok;
  TButton* cancel;
  TInputLine* input;
  TLabel* input_label;
  TRadioButtons* radio;
  TLabel* radio_label;

  explicit Form(uint8_t ok_flags = bfNormal) {
    // The tests rely on the order of these insertions: ok, cancel, input, radio is the Tab order,
    // and input before radio is the field order of the data record.
    ok = dialog->Insert(std::make_unique<TButton>(TRect(3, 11, 13, 13), "~O~K", cmOK, ok_flags));
    cancel = dialog->Insert(
        std::make_unique<TButton>(TRect(15, 11, 25, 13), "~C~ancel", cmCancel, bfNormal));
    input = dialog->Insert(std::make_unique<TInputLine>(TRect(20, 6, 45, 7), 40));
    input_label = dialog->Insert(
        std::make_unique<TLabel>(TRect(20, 5, 45, 6), "Report ~S~pecification", input));
    radio = dialog->Insert(std::make_unique<TRadioButtons>(
        TRect(3, 3, 18, 6), std::vector<std::string>{"~A~lpha", "~B~eta", "~G~amma"}));
    radio_label = dialog->Insert(std::make_unique<TLabel>(TRect(2, 2, 11, 3), "~M~ode", radio));
    dialog->Insert(std::make_unique<TStaticText>(TRect(3, 8, 40, 9), "Not selectable"));
  }
};

TEST(Focus, OpensOnFirstSelectableAndTabFollowsInsertionOrder) {
  TScriptedEvents events;
  RecordingApp app(events);
  Form f;
  std::vector<TView*> seen;
  auto note = [&] { seen.push_back(f.dialog->current); };
  // The steps run inside ExecView below, so each note sees the focus as the key before it left it.
  events.Then(note)
      .Key(kbTab)
      .Then(note)
      .Key(kbTab)
      .Then(note)
      .Key(kbTab)
      .Then(note)
      .Key(kbTab)
      .Then(note)
      .Key(kbShiftTab)
      .Then(note)
      .Key(kbEsc);
  EXPECT_EQ(app.ExecView(f.dialog.get()), cmCancel);
  // The fourth Tab wraps from radio to ok, and Shift-Tab wraps back again. The labels and the
  // static text are passed over.
  EXPECT_EQ(seen, (std::vector<TView*>{f.ok, f.cancel, f.input, f.radio, f.ok, f.radio}));
  EXPECT_TRUE(events.Done());
}

TEST(Focus, OnlyTheFocusedChainIsFocusedAndLabelsLightUp) {
  TScriptedEvents events;
  RecordingApp app(events);
  Form f;
  // S is the hot letter of the label, not of the input line itself: the label hands the focus to
  // the control it was given.
  events.Key(kbAlt('S')).Then([&] {
    EXPECT_TRUE(f.input->GetState(sfFocused));
    EXPECT_FALSE(f.ok->GetState(sfFocused));
    EXPECT_TRUE(f.input_label->Light());
    EXPECT_FALSE(f.radio_label->Light());
    EXPECT_EQ(app.GetHelpCtx(), hcNoContext);
  });
  events.Key(kbEsc);
  app.ExecView(f.dialog.get());
}

// How a dialog ends, by key: each row is a script and the expected result.
TEST(ModalLoop, EndsWithTheCommandOfTheWayItWasLeft) {
  struct Case {
    const char* what;
    uint8_t ok_flags;
    std::vector<uint16_t> keys;
    uint16_t result;
  };
  // Each script starts with ok focused. In the second row Tab moves on to cancel first, which is
  // why Enter gives cmCancel there.
  const Case cases[] = {
      {"Esc cancels", bfNormal, {kbEsc}, cmCancel},
      {"Enter presses the focused button", bfNormal, {kbTab, kbEnter}, cmCancel},
      {"Space presses the focused button", bfNormal, {' '}, cmOK},
      {"Enter elsewhere presses the default button", bfDefault, {kbAlt('S'), kbEnter}, cmOK},
      {"Alt + letter presses a button from an input line",
       bfNormal,
       {kbAlt('S'), kbAlt('C')},
       cmCancel},
      {"the plain letter presses it from another button", bfNormal, {'c'}, cmCancel},
      {"the plain letter is text in an input line", bfNormal, {kbAlt('S'), 'c', kbEsc}, cmCancel},
  };
  for (const auto& c : cases) {
    TScriptedEvents events;
    RecordingApp app(events);
    Form f(c.ok_flags);
    for (uint16_t k : c.keys) events.Key(k);
    EXPECT_EQ(app.ExecView(f.dialog.get()), c.result) << c.what;
    // The result alone would not prove the last row: a 'c' that pressed Cancel would also give
    // cmCancel, but would leave the Esc unread.
    EXPECT_TRUE(events.Done()) << c.what;
  }
}

TEST(ModalLoop, EnterWithoutDefaultButtonInAnInputLineDoesNothing) {
  TScriptedEvents events;
  RecordingApp app(events);
  Form f;
  // Form makes ok with bfNormal unless told otherwise, so Enter finds no default button. The text
  // check after it shows that the loop is still running and that Enter added nothing.
  events.Key(kbAlt('S'))
      .Keys("ab")
      .Key(kbEnter)
      .Then([&] { EXPECT_EQ(f.input->Text(), "ab"); })
      .Key(kbEsc);
  EXPECT_EQ(app.ExecView(f.dialog.get()), cmCancel);
}

TEST(ModalLoop, ClicksFocusAndPressAndTheDialogIsRemovedAfterwards) {
  TScriptedEvents events;
  RecordingApp app(events);
  Form f;
  events.Then([&] { EXPECT_TRUE(ScreenHas(app, " FORM ")); });
  // The input line at dialog (20,6) -> desktop (30,9) -> screen (30,10).
  events.Click({31, 10}).Then([&] { EXPECT_TRUE(f.input->GetState(sfFocused)); });
  // Cancel starts at dialog (15,11). Adding the dialog's origin (10,3) and the desktop's one row
  // gives screen (25,15), so this click lands one column inside it.
  events.Click({16 + 10, 11 + 4});  // the Cancel button
  EXPECT_EQ(app.ExecView(f.dialog.get()), cmCancel);
  EXPECT_EQ(f.dialog->owner, nullptr);
  // The buffer can still hold the dialog's cells, so it is drawn anew before the search for the
  // title.
  app.Redraw();
  EXPECT_FALSE(ScreenHas(app, " FORM "));
}

TEST(ModalLoop, HelpContextFollowsTheFocusedChainOfTheInnermostModalView) {
  TScriptedEvents events;
  RecordingApp app(events);
  Form f;
  f.dialog->help_ctx = 25;
  f.input->help_ctx = 7;
  std::vector<uint16_t> seen;
  events.Then([&] { seen.push_back(app.GetHelpCtx()); }).Key(kbAlt('S')).Then([&] {
    seen.push_back(app.GetHelpCtx());
  });
  events.Key(kbEsc);
  app.ExecView(f.dialog.get());
  seen.push_back(app.GetHelpCtx());
  // The ok button has no context of its own, so the dialog's 25 shows first; Alt + S moves the
  // focus to the input line and its 7 wins; after the loop neither applies.
  EXPECT_EQ(seen, (std::vector<uint16_t>{25, 7, 0}));
}

TEST(ModalLoop, LeavingTheLoopByAnExceptionTakesTheViewOffTheDesktop) {
  TScriptedEvents events;
  RecordingApp app(events);
  Form f;
  events.Key(kbTab);  // then the script ends inside the loop
  EXPECT_THROW(app.ExecView(f.dialog.get()), std::runtime_error);
  // The form still owns the dialog and is destroyed before the application, so a pointer left
  // behind in the desktop or the modal stack would dangle.
  EXPECT_EQ(f.dialog->owner, nullptr);
  EXPECT_NE(TView::TopView(), f.dialog.get());
  EXPECT_FALSE(f.dialog->GetState(sfModal));
}

TEST(ModalLoop, ValidViewRefusesWhatCannotBeMade) {
  struct Refusing : TDialog {
    using TDialog::TDialog;
    // Refuses cmValid alone, the command that asks whether the view could be made; any other is
    // accepted.
    bool Valid(uint16_t command) override { return command != cmValid; }
  };
  EXPECT_EQ(TApplication::ValidView(std::unique_ptr<TDialog>()), nullptr);
  EXPECT_EQ(TApplication::ValidView(std::make_unique<Refusing>(TRect(0, 0, 10, 5), "X")), nullptr);
  EXPECT_NE(TApplication::ValidView(std::make_unique<TDialog>(TRect(0, 0, 10, 5), "X")), nullptr);
  TScriptedEvents events;
  RecordingApp app(events);
  EXPECT_EQ(app.ExecView(nullptr), cmCancel);
}

TEST(Commands, DisabledButtonIsDrawnAndRefusedAsSuch) {
  TScriptedEvents events;
  RecordingApp app(events);
  Form f(bfDefault);
  // The disabled set is shared by all views and outlives this application, so cmOK must be enabled
  // again before the test ends, or later tests would find it disabled.
  TView::DisableCommand(cmOK);
  events.Then([&] {
    EXPECT_TRUE(f.ok->GetState(sfDisabled));
    // Screen (20,15) is dialog (10,11), within the top row of ok.
    EXPECT_EQ(app.Screen().At(20, 15).attr, 0x78);  // the dialog's disabled button colour
  });
  // Tries three ways to press ok while it is disabled: its hot key, Enter as the default button
  // from the input line, and a click at dialog (4,11).
  events.Key(kbAlt('O')).Key(kbAlt('S')).Key(kbEnter).Click({14, 15}).Then([&] {
    EXPECT_EQ(app.commands, std::vector<uint16_t>{});
    TView::EnableCommand(cmOK);
  });
  events.Key(kbAlt('O'));
  EXPECT_EQ(app.ExecView(f.dialog.get()), cmOK);
  EXPECT_FALSE(f.ok->GetState(sfDisabled));
}

TEST(Data, RecordFollowsInsertionOrderBothWays) {
  TScriptedEvents events;
  RecordingApp app(events);
  Form f;
  // Two fields serve seven controls, since only the input line and the radio buttons carry data.
  f.dialog->SetData(TDataRecord{std::string("NORK.RPT"), uint16_t{2}});
  EXPECT_EQ(f.input->Text(), "NORK.RPT");
  EXPECT_EQ(f.radio->value, 2);
  // The first character typed after the focus arrives replaces the old text, so only "X" remains.
  // Alt + B then picks Beta, which is value 1 because the choices count from 0.
  events.Key(kbAlt('S')).Keys("X").Key(kbAlt('B')).Key(kbAlt('O'));
  EXPECT_EQ(app.ExecView(f.dialog.get()), cmOK);
  EXPECT_EQ(f.dialog->DataRecord(), (TDataRecord{std::string("X"), uint16_t{1}}));
}

TEST(Palette, EntriesMapThroughOwnersToTheApplication) {
  TScriptedEvents events;
  RecordingApp app(events);
  Form f;
  // The form keeps ownership while the desktop holds the dialog, so it has to be removed again
  // before the form is destroyed.
  app.desktop->InsertView(f.dialog.get());
  // Button entry 1 -> dialog entry 10 -> application entry 41.
  EXPECT_EQ(f.ok->GetColor(1), StandardAppPalette(TPaletteKind::kColor)[40]);
  EXPECT_EQ(f.ok->GetColor(1), 0x20);
  // An index outside a palette on the way up ends the lookup with the error attribute.
  EXPECT_EQ(f.ok->GetColor(7), kErrorAttr);
  EXPECT_EQ(app.desktop->GetColor(1), 0x71);  // no palette of its own: passed through
  app.desktop->Remove(f.dialog.get());

  TScriptedEvents mono_events;
  TApplication mono(mono_events, nullptr, {80, 25}, TPaletteKind::kMonochrome);
  for (uint8_t attr : StandardAppPalette(TPaletteKind::kMonochrome))
    EXPECT_TRUE(attr == 0x07 || attr == 0x0F || attr == 0x70) << int(attr);
  EXPECT_EQ(StandardAppPalette(TPaletteKind::kBlackWhite).size(), 63u);
}

}  // namespace
}  // namespace nork
