/*
 * Shows help topics in a modal dialog whose scrolling text pane does the real work. OpenHelpWindow
 * builds the dialog for the current help context and runs it only if the file could be opened. The
 * pane turns keys, commands and clicks into calls on its navigator, which holds the topic, the
 * selected reference and the history. After a change of topic TopicChanged must run, because
 * scroll position, scroll limits and the enabled commands are derived from the navigator. Command
 * states are shared through TView, so the Back button greys out without being told directly.
 */
#include "menu/help_dialog.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "menu/menu_commands.h"
#include "menu/message_boxes.h"
#include "ui/button.h"
#include "ui/help/help_locate.h"
#include "ui/scroll_bar.h"

namespace nork {

namespace {

constexpr int kLimitColumns = 78;  // the pane scrolls this far to the right

// Palette indexes count from 1. A reference has colour 2, which is 34 in the pane's palette; entry
// 34 of the dialog palette is p[33], giving application entry 65.
enum { kTextColor = 1, kRefColor, kSelectedRefColor };
constexpr std::array<uint8_t, 3> kPanePalette = {33, 34, 35};

// The dialog palette, then entries 33 to 35 on application entries 64 to 66.
constexpr std::array<uint8_t, kDialogPaletteSize + 3> kHelpDialogPalette = [] {
  std::array<uint8_t, kDialogPaletteSize + 3> p{};
  for (int k = 0; k < kDialogPaletteSize + 3; ++k) p[k] = static_cast<uint8_t>(32 + k);
  return p;
}();

void SetCommand(uint16_t command, bool enabled) {
  if (enabled)
    TView::EnableCommand(command);
  else
    TView::DisableCommand(command);
}

}  // namespace

// The bars must already exist. Creating a pane also switches cmBack and cmHelpOnHelp for the whole
// program, through TopicChanged().
THelpPane::THelpPane(const TRect& bounds, TScrollBar* h_bar, TScrollBar* v_bar, HelpFile file,
                     uint16_t context)
    : TScroller(bounds, h_bar, v_bar), file_(std::move(file)), nav_(file_, context, size.x) {
  options |= ofSelectable | ofFramed;
  grow_mode = gfGrowHiX | gfGrowHiY;
  TopicChanged();
}

TPalette THelpPane::GetPalette() const {
  return kPanePalette;
}

void THelpPane::ChangeBounds(const TRect& bounds) {
  TScroller::ChangeBounds(bounds);
  // The base call comes first because it sets size.x. The limit is read last, since the line count
  // belongs to the layout for the new width.
  nav_.SetWidth(size.x);
  SetLimit(kLimitColumns, static_cast<int>(nav_.layout().lines.size()));
}

// Text is painted first and references over it, so a reference needs no gap in the text pass.
void THelpPane::Draw() {
  const HelpLayout& layout = nav_.layout();
  const uint8_t text_attr = GetColor(kTextColor);
  for (int y = 0; y < size.y; ++y) {
    // Blanking the whole row removes what an earlier topic or scroll position left behind short
    // lines and below the last one.
    WriteChar(0, y, ' ', text_attr, size.x);
    const std::size_t line = static_cast<std::size_t>(delta.y + y);
    // substr throws when it starts past the end, so a line scrolled out to the left is skipped.
    if (line < layout.lines.size() && static_cast<std::size_t>(delta.x) < layout.lines[line].size())
      WriteStr(0, y, std::string_view(layout.lines[line]).substr(delta.x), text_attr);
  }
  for (std::size_t i = 0; i < layout.refs.size(); ++i) {
    const HelpRefSpot& spot = layout.refs[i];
    const std::string_view line(layout.lines.at(spot.line));
    // Clips the reference to the visible columns. With delta.x 4, a spot at column 2 of length 5
    // gives from 4 and to 7, so three characters are written at column 0.
    const int from = std::max(spot.column, delta.x);
    const int to = std::min(spot.column + spot.length, static_cast<int>(line.size()));
    if (from >= to || spot.line < delta.y || spot.line >= delta.y + size.y) continue;
    // The navigator counts references from 1, the layout from 0.
    const bool selected = static_cast<int>(i) + 1 == nav_.selected();
    WriteStr(from - delta.x, spot.line - delta.y, line.substr(from, to - from),
             GetColor(selected ? kSelectedRefColor : kRefColor));
  }
}

void THelpPane::HandleEvent(TEvent& event) {
  TScroller::HandleEvent(event);
  switch (event.what) {
    case evKeyDown:
      if (HandleKey(event.key_code)) ClearEvent(event);
      break;
    case evCommand:
      if (HandleCommand(event.message.command)) ClearEvent(event);
      break;
    case evMouseDown:
      HandleMouse(event);
      break;
    default:
      break;
  }
}

bool THelpPane::HandleKey(uint16_t key) {
  switch (key) {
    case kbF2:
      nav_.SelectNext();
      ScrollToSelected();
      return true;
    case kbShiftF2:
      nav_.SelectPrevious();
      ScrollToSelected();
      return true;
    // Enter is consumed even when there is nothing to follow, so it does not travel on to the
    // dialog.
    case kbEnter:
      if (nav_.FollowSelected()) TopicChanged();
      return true;
    case kbEsc:
      PutEvent(TEvent::Command(cmClose));
      return true;
    default:
      return false;
  }
}

bool THelpPane::HandleCommand(uint16_t command) {
  switch (command) {
    case cmClose:
      if (owner && owner->GetState(sfModal)) owner->EndModal(cmClose);
      return true;
    case cmBack:
      if (nav_.hist_top() > 0) {
        // A click on the Back button may have moved the focus there; Select() brings it back so
        // that the pane's keys keep working.
        Select();
        nav_.Back();
        TopicChanged();
      }
      return true;
    case cmHelpOnHelp:
      if (nav_.ShowHelpOnHelp(HelpOnHelpTopic())) TopicChanged();
      return true;
    default:
      return false;
  }
}

void THelpPane::HandleMouse(TEvent& event) {
  const TPoint at = MakeLocal(event.mouse.where);
  if (!nav_.SelectAt(at.y + delta.y, at.x + delta.x)) return;
  if (event.mouse.double_click && nav_.FollowSelected()) TopicChanged();
  ClearEvent(event);
}

void THelpPane::TopicChanged() {
  ScrollTo(0, 0);
  SetLimit(kLimitColumns, static_cast<int>(nav_.layout().lines.size()));
  UpdateCommands();
}

void THelpPane::ScrollToSelected() {
  const auto& refs = nav_.layout().refs;
  const int i = nav_.selected() - 1;
  // A topic without references still reports selection 1, so the index has to be checked against
  // the list.
  if (i < 0 || i >= static_cast<int>(refs.size())) return;
  const HelpRefSpot& spot = refs[i];
  int x = delta.x;
  int y = delta.y;
  if (spot.line < y) y = spot.line;
  if (spot.line >= y + size.y) y = spot.line - size.y + 1;
  if (spot.column < x) x = spot.column;
  if (spot.column + spot.length > x + size.x) x = spot.column + spot.length - size.x;
  ScrollTo(x, y);
}

void THelpPane::UpdateCommands() {
  SetCommand(cmBack, nav_.back_enabled());
  SetCommand(cmHelpOnHelp, nav_.help_on_help_enabled());
}

THelpDialog::THelpDialog(const std::string& file_name, uint16_t context, int16_t& status)
    : TDialog(TRect(0, 0, 70, 21), "Help") {
  std::optional<HelpFile> file = HelpFile::Open(file_name);
  status = file ? 0 : 1;
  // Pane and both bars stay null here, which is why Draw() and HandleEvent() test them.
  if (!file) return;
  options |= ofCentered;
  Insert(std::make_unique<TButton>(TRect(15, 18, 25, 20), "~Q~uit", cmOK, bfNormal));
  Insert(std::make_unique<TButton>(TRect(45, 18, 55, 20), "~B~ack", cmBack, bfNormal));
  // The bars are made before the pane because its constructor takes them. Post-processing lets
  // them see keys that the focused view left unused.
  HBar = Insert(std::make_unique<TScrollBar>(TRect(3, 16, 67, 17)));
  HBar->options |= ofPostProcess;
  VBar = Insert(std::make_unique<TScrollBar>(TRect(67, 2, 68, 16)));
  VBar->options |= ofPostProcess;
  Pane = Insert(
      std::make_unique<THelpPane>(TRect(3, 2, 67, 16), HBar, VBar, std::move(*file), context));
  // The window opens on the text, so that F2, Enter and F1 work at once.
  Pane->Select();
}

void THelpDialog::Draw() {
  TDialog::Draw();
  for (TScrollBar* bar : {HBar, VBar})
    if (bar && bar->GetState(sfVisible)) bar->Draw();
}

TPalette THelpDialog::GetPalette() const {
  return kHelpDialogPalette;
}

void THelpDialog::HandleEvent(TEvent& event) {
  TDialog::HandleEvent(event);
  // Back works also while its button, not the pane, has the focus.
  if (event.what == evCommand && event.message.command == cmBack && Pane) {
    // If the pane took the command during the base call, the event is already cleared, so one
    // press never goes back twice.
    Message(Pane, evCommand, cmBack, nullptr);
    ClearEvent(event);
  }
}

void OpenHelpWindow(TApplication& app, const std::string& program_dir) {
  const std::string name = LocateHelpFile(kHelpFileName, program_dir);
  int16_t status = 0;
  auto help =
      TApplication::ValidView(std::make_unique<THelpDialog>(name, app.GetHelpCtx(), status));
  if (!help) return;
  // Set after GetHelpCtx() was read for the topic; from now on the application reports the help
  // window's own context.
  help->help_ctx = hcHelpWindow;
  if (status == 0) {
    app.ExecView(help.get());
    return;
  }
  // The empty dialog is destroyed before the error box runs.
  help.reset();
  ErrorBox(app, "ERROR READING HELPFILE");
}

}  // namespace nork
