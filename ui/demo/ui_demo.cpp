// A small program on the windowing layer: a menu bar, a status line and a
// dialog with every control. After OK a box shows the dialog's data record.
#include <memory>
#include <string>
#include <vector>

#include "ui/application.h"
#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/dialog.h"
#include "ui/input_line.h"
#include "ui/label.h"
#include "ui/list_viewer.h"
#include "ui/terminal.h"

namespace nork {
namespace {

enum : uint16_t { cmDemoDialog = 100, cmDemoAbout = 101, cmDemoDisabled = 102 };

// A list of thirty lines in which the last selected one carries a star.
class LineList : public TListViewer {
 public:
  LineList(const TRect& r, TScrollBar* bar) : TListViewer(r, bar) { SetRange(30); }
  std::string GetText(int item, int) const override {
    return "Line " + std::to_string(item + 1) + (marked_ == item ? " *" : "");
  }
  void SelectItem(int item) override { marked_ = item; }
  int Marked() const { return marked_; }

 private:
  // -1 equals no item, so no line starts with a star and the result box reports Line=0.
  int marked_ = -1;
};

// The members are plain pointers to controls handed over to the dialog through Insert, so use them
// only while the dialog exists.
class DemoDialog : public TDialog {
 public:
  DemoDialog() : TDialog(TRect(5, 1, 75, 21), "DEMO DIALOG") {
    // RunDialog reads the data record by position as name, colour and options, the order of
    // insertion here. Keep the two in step when adding a control that holds data. Each label comes
    // after its control because it needs the pointer.
    name = Insert(std::make_unique<TInputLine>(TRect(3, 3, 33, 4), 60));
    Insert(std::make_unique<TLabel>(TRect(3, 2, 33, 3), "~N~ame", name));
    colour = Insert(std::make_unique<TRadioButtons>(
        TRect(3, 6, 20, 9), std::vector<std::string>{"~R~ed", "~G~reen", "~B~lue"}));
    Insert(std::make_unique<TLabel>(TRect(3, 5, 20, 6), "~C~olour", colour));
    options = Insert(std::make_unique<TCheckBoxes>(TRect(22, 6, 40, 8),
                                                   std::vector<std::string>{"B~o~ld", "~I~talic"}));
    Insert(std::make_unique<TLabel>(TRect(22, 5, 40, 6), "O~p~tions", options));
    // The bar comes first because the list takes its pointer. It covers the same rows, 3 to 14, in
    // the column just right of the list.
    auto* bar = Insert(std::make_unique<TScrollBar>(TRect(66, 3, 67, 15)));
    list = Insert(std::make_unique<LineList>(TRect(44, 3, 66, 15), bar));
    Insert(std::make_unique<TLabel>(TRect(44, 2, 66, 3), "~L~ines", list));
    // The literal is split after the centring mark because the E of "Every" is a hex digit and
    // would be read as part of the escape.
    Insert(std::make_unique<TStaticText>(
        TRect(3, 10, 40, 14),
        "\x03"
        "Every control of the layer.\nTab moves, Space selects, Enter presses the default "
        "button."));
    // A height of 2 gives one row of face and one of shadow.
    Insert(std::make_unique<TButton>(TRect(10, 16, 20, 18), "~O~K", cmOK, bfDefault));
    Insert(std::make_unique<TButton>(TRect(24, 16, 36, 18), "Cancel", cmCancel, bfNormal));
    Insert(
        std::make_unique<TButton>(TRect(40, 16, 54, 18), "~D~isabled", cmDemoDisabled, bfNormal));
  }
  TInputLine* name;
  TRadioButtons* colour;
  TCheckBoxes* options;
  LineList* list;
};

class DemoApp : public TApplication {
 public:
  DemoApp(TTerminal& terminal)
      : TApplication(terminal, &terminal, terminal.Size(), terminal.PaletteKind()) {
    // Called in this constructor's body, since during the base constructor virtual calls would not
    // yet reach the overrides below.
    InitViews();
    // The dialog's third button and a File menu item share this command, so one call governs both.
    DisableCommand(cmDemoDisabled);
  }

  std::unique_ptr<TMenuBar> InitMenuBar(TRect r) override {
    // The last string of an item is separate from its key code, so changing a shortcut means
    // changing both, and the status line's entry as well.
    return std::make_unique<TMenuBar>(
        r, std::vector<TSubMenu>{{"~F~ile",
                                  0,
                                  {{"~D~ialog...", cmDemoDialog, kbF2, 0, "F2"},
                                   {"D~i~sabled", cmDemoDisabled, kbNoKey, 0, ""},
                                   TMenuItem::Separator(),
                                   {"E~x~it", cmQuit, kbAlt('X'), 0, "ALT-X"}}},
                                 {"~H~elp", 0, {{"~A~bout...", cmDemoAbout, kbNoKey, 0, ""}}}});
  }
  std::unique_ptr<TStatusLine> InitStatusLine(TRect r) override {
    return std::make_unique<TStatusLine>(
        r, std::vector<TStatusDef>{{0,
                                    0xFFFF,
                                    {{"~Alt-X~ Exit", kbAlt('X'), cmQuit},
                                     {"~F2~ Dialog", kbF2, cmDemoDialog},
                                     {"~F10~ Menu", kbF10, cmMenu}}}});
  }

  void HandleEvent(TEvent& event) override {
    // The base class goes first; a command still in the event afterwards is compared with the two
    // handled here.
    TApplication::HandleEvent(event);
    if (event.what != evCommand) return;
    if (event.message.command == cmDemoDialog) {
      RunDialog();
    } else if (event.message.command == cmDemoAbout) {
      ShowBox("The windowing layer's demo");
    } else {
      // Leaves an unknown command uncleared for others to handle.
      return;
    }
    ClearEvent(event);
  }

 private:
  void RunDialog() {
    auto dialog = ValidView(std::make_unique<DemoDialog>());
    if (!dialog) return;
    // Cancel discards the input; other results go on to the box.
    if (ExecView(dialog.get()) == cmCancel) return;
    const TDataRecord data = dialog->DataRecord();
    ShowBox("Name=" + std::get<std::string>(data[0]) +
            " Colour=" + std::to_string(std::get<uint16_t>(data[1])) +
            " Options=" + std::to_string(std::get<uint16_t>(data[2])) +
            " Line=" + std::to_string(dialog->list->Marked() + 1));
  }

  void ShowBox(const std::string& text) {
    // The box can live on the stack because ExecView returns only when it has been closed.
    TDialog box(TRect(10, 8, 70, 15), "RESULT");
    box.Insert(std::make_unique<TStaticText>(TRect(3, 2, 57, 3), text));
    box.Insert(std::make_unique<TButton>(TRect(25, 4, 35, 6), "~O~K", cmOK, bfDefault));
    ExecView(&box);
  }
};

}  // namespace
}  // namespace nork

int main() {
  nork::InstallTerminalRestore();
  // Declared before the app, which is given its address, so that it is destroyed after it.
  nork::TTerminal terminal;
  nork::DemoApp app(terminal);
  app.Run();
  return 0;
}
