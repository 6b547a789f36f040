// What a help pane shows and how it got there: the topic of a help file laid
// out to the pane's width, the selected cross reference, and the history of
// the last kHelpHistorySize topics visited, to which Back returns. A pane
// draws layout(), keeps the selected reference in view, scrolls to the top
// left whenever the topic changes, and enables its Back and help-on-help
// commands by back_enabled() and help_on_help_enabled().
#pragma once

#include <array>
#include <cstdint>

#include "ui/help/help_file.h"

namespace nork {

inline constexpr int kHelpHistorySize = 20;

// The built-in page on using the help window: a heading and one wrapped
// paragraph, no cross references.
HelpTopic HelpOnHelpTopic();

class HelpNavigator {
 public:
  // Shows the topic of `context`. `file` must outlive the navigator.
  HelpNavigator(const HelpFile& file, std::uint16_t context, int width);

  const HelpTopic& topic() const { return topic_; }
  const HelpLayout& layout() const { return layout_; }
  int selected() const { return selected_; }  // number of the selected reference, from 1
  int hist_top() const { return hist_top_; }
  const std::array<std::uint16_t, kHelpHistorySize>& history() const { return history_; }
  bool back_enabled() const { return hist_top_ > 0; }
  bool help_on_help_enabled() const { return !showing_help_on_help_; }

  // Lays the topic out again for a pane of another width.
  void SetWidth(int width);
  // F2 and Shift-F2: the next or previous reference, wrapping around; nothing
  // on a topic without references.
  void SelectNext();
  void SelectPrevious();
  // The reference under a position of the layout, made the selected one;
  // false (and nothing changes) when there is none.
  bool SelectAt(int line, int column);
  // Enter: follows the selected reference; false on a topic without one.
  bool FollowSelected();
  // Shows the topic of `context` and records it in the history; when the
  // history is full its oldest entry is lost.
  void GoToTopic(std::uint16_t context);
  // Returns to the previous topic of the history; false when there is none.
  bool Back();
  // Shows `page` (the page on using help) in place of the topic; Back returns
  // to the topic. False, and nothing changes, while the page is shown.
  bool ShowHelpOnHelp(const HelpTopic& page);

 private:
  void Show(HelpTopic topic);

  const HelpFile& file_;
  int width_;
  HelpTopic topic_;
  HelpLayout layout_;
  int selected_ = 1;
  std::array<std::uint16_t, kHelpHistorySize> history_{};
  int hist_top_ = 0;
  bool showing_help_on_help_ = false;
};

}  // namespace nork
