// The help window: a centred "Help" dialog with "~Q~uit" and "~B~ack" and a
// text pane that shows a topic of the help file, remembers the last topics
// visited for Back, moves between cross references with F2 and Shift-F2,
// follows one with Enter or a double click, and shows a built-in page on
// using help for cmHelpOnHelp. F1 anywhere in the program opens it for the
// help context current at that moment (OpenHelpWindow).
#pragma once

#include <cstdint>
#include <string>

#include "ui/application.h"
#include "ui/dialog.h"
#include "ui/help/help_file.h"
#include "ui/help/help_navigator.h"
#include "ui/list_viewer.h"
#include "ui/scroll_bar.h"

namespace nork {

inline constexpr const char* kHelpFileName = "NORKHELP.HLP";

// The text pane. Its colours 1 to 3 (text, cross reference, selected cross
// reference) are entries 33 to 35 of the help window's palette.
class THelpPane : public TScroller {
 public:
  // Shows the topic of `context`; Back starts disabled, the page on using
  // help available.
  THelpPane(const TRect& bounds, TScrollBar* h_bar, TScrollBar* v_bar, HelpFile file,
            uint16_t context);

  void ChangeBounds(const TRect& bounds) override;
  void Draw() override;
  TPalette GetPalette() const override;
  void HandleEvent(TEvent& event) override;

  const HelpNavigator& Navigator() const { return nav_; }

 private:
  bool HandleKey(uint16_t key);
  bool HandleCommand(uint16_t command);
  void HandleMouse(TEvent& event);
  // After another topic is shown: top left, its size as limit, the commands.
  void TopicChanged();
  void ScrollToSelected();
  void UpdateCommands();

  HelpFile file_;  // declared before nav_, which refers to it
  HelpNavigator nav_;
};

class THelpDialog : public TDialog {
 public:
  // status 0: ready; 1: the file cannot be read, the dialog holds no controls
  // and is only to be disposed of.
  THelpDialog(const std::string& file_name, uint16_t context, int16_t& status);

  void Draw() override;
  TPalette GetPalette() const override;
  void HandleEvent(TEvent& event) override;

  THelpPane* Pane = nullptr;

 private:
  // The pane's bars lie on the line of its frame and are drawn over it.
  TScrollBar* HBar = nullptr;
  TScrollBar* VBar = nullptr;
};

// F1: finds the help file (current directory, then program_dir and its
// ../share/nork), runs the help window for the application's current help
// context, or shows "ERROR READING HELPFILE" when the file cannot be read.
void OpenHelpWindow(TApplication& app, const std::string& program_dir);

}  // namespace nork
