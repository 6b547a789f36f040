/*
 * Keeps the state behind a help window: the topic shown, its layout, the selected cross reference
 * and a bounded history of contexts. Following a reference records the target in the history and
 * shows it; Back steps down and fetches the earlier topic from the file again. Each change of
 * topic goes through Show, which keeps topic, layout and selection in step.
 */
#include "ui/help/help_navigator.h"

#include <algorithm>

namespace nork {

namespace {
constexpr int kLastHistoryEntry = kHelpHistorySize - 1;
}  // namespace

HelpTopic HelpOnHelpTopic() {
  HelpTopic page;
  page.paragraphs.push_back({" Using Help\r ----------\r", false});
  page.paragraphs.push_back(
      {"You can switch between selectable items using the keyboard. Press <F2> to move "
       "forward, <Shift-F2> to move backward. Press <Return> to get help on the highlighted "
       "subject. Remember that the window must be active so scrollbars must be visible. "
       "Otherwise pressing these keys won't work. To make the window active, press <TAB> a "
       "couple of times until the scrollbars appear.\r\rUsing the mouse: "
       "Just doubleclick on the item you want more info about, and it will appear.\r\r"
       "When you selected a subject, but want to return to the previous one, press the "
       "'Back' button."
       "\r\rIf not all of the text fits into the window, you can reveal more by using the "
       "scrollbars on the right side and bottom of the window. You can click on them using "
       "the mouse, or use the arrow, PgUp and PgDn keys.",
       true});
  return page;
}

HelpNavigator::HelpNavigator(const HelpFile& file, std::uint16_t context, int width)
    : file_(file), width_(width) {
  history_[0] = context;
  Show(file_.GetTopic(context));
}

// The selection survives, as it numbers the topic's references and not places on the screen.
void HelpNavigator::SetWidth(int width) {
  width_ = width;
  layout_ = LayOutHelpTopic(topic_, width_);
}

void HelpNavigator::SelectNext() {
  const int count = static_cast<int>(topic_.cross_refs.size());
  if (count == 0) return;
  // Selections count from 1 and wrap round: with three references, 3 is followed by 1.
  selected_ = selected_ >= count ? 1 : selected_ + 1;
}

void HelpNavigator::SelectPrevious() {
  const int count = static_cast<int>(topic_.cross_refs.size());
  if (count == 0) return;
  selected_ = selected_ <= 1 ? count : selected_ - 1;
}

// A reference cut at its line's end answers only on that line, and a spot of length 0 is never
// hit.
bool HelpNavigator::SelectAt(int line, int column) {
  for (std::size_t i = 0; i < layout_.refs.size(); ++i) {
    const HelpRefSpot& spot = layout_.refs[i];
    if (spot.line == line && column >= spot.column && column < spot.column + spot.length) {
      selected_ = static_cast<int>(i) + 1;
      return true;
    }
  }
  return false;
}

bool HelpNavigator::FollowSelected() {
  // Needed because Show selects 1 even in a topic without references.
  if (selected_ < 1 || selected_ > static_cast<int>(topic_.cross_refs.size())) return false;
  GoToTopic(topic_.cross_refs[selected_ - 1].target);
  return true;
}

void HelpNavigator::GoToTopic(std::uint16_t context) {
  // A full history drops its oldest entry: the rest move down by one and the top index stays,
  // leaving the last place for the new context.
  if (hist_top_ == kLastHistoryEntry) {
    std::copy(history_.begin() + 1, history_.end(), history_.begin());
  } else {
    ++hist_top_;
  }
  history_[hist_top_] = context;
  Show(file_.GetTopic(context));
}

bool HelpNavigator::Back() {
  // The entry at 0 is the first topic still remembered, so there is nothing to return to.
  if (hist_top_ == 0) return false;
  --hist_top_;
  showing_help_on_help_ = false;
  Show(file_.GetTopic(history_[hist_top_]));
  return true;
}

bool HelpNavigator::ShowHelpOnHelp(const HelpTopic& page) {
  // A second request must not take another entry, or Back would step onto the placeholder.
  if (showing_help_on_help_) return false;
  showing_help_on_help_ = true;
  // The entry taken here is a placeholder for the page, never shown: Back
  // steps off it to the topic shown before. With a full history the entries
  // move down and the top one stays, so the entry below it is that topic.
  if (hist_top_ == kLastHistoryEntry) {
    std::copy(history_.begin() + 1, history_.end(), history_.begin());
  } else {
    ++hist_top_;
  }
  Show(page);
  return true;
}

// The topic must be in place before the layout is made from it.
void HelpNavigator::Show(HelpTopic topic) {
  topic_ = std::move(topic);
  layout_ = LayOutHelpTopic(topic_, width_);
  selected_ = 1;
}

}  // namespace nork
