/*
 * Feeds a modal view loop with events and draws the whole screen between them. GetEvent hands out
 * pending events first; otherwise it calls Idle, which broadcasts a changed command set, updates
 * the status line and redraws, and only then waits on the source. All views draw into one cell
 * buffer, which Redraw passes to the output if there is one. The buffer has the real screen size
 * while the views keep at least the minimum size, so the two can differ. The scripted source
 * replays queued steps through the same path.
 */
#include "ui/application.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace nork {

// 8 ticks of 55 ms make 440 ms.
int TApplication::double_delay = 8;

TScriptedEvents& TScriptedEvents::Event(const TEvent& event) {
  steps_.push_back({event, nullptr});
  return *this;
}

TScriptedEvents& TScriptedEvents::Key(uint16_t key) {
  return Event(TEvent::Key(key));
}

TScriptedEvents& TScriptedEvents::Keys(std::string_view text) {
  // Without the cast, a character above 0x7F would be sign-extended where char is signed: 0xE9
  // would become key 0xFFE9.
  for (char c : text) Key(static_cast<unsigned char>(c));
  return *this;
}

TScriptedEvents& TScriptedEvents::Command(uint16_t command) {
  return Event(TEvent::Command(command));
}

TScriptedEvents& TScriptedEvents::Click(TPoint where, bool double_click) {
  Event(TEvent::Mouse(evMouseDown, where, double_click));
  return Event(TEvent::Mouse(evMouseUp, where, double_click));
}

// The check must not be empty: Next tells a check from an event by it, and would deliver the blank
// event instead.
TScriptedEvents& TScriptedEvents::Then(std::function<void()> check) {
  steps_.push_back({TEvent{}, std::move(check)});
  return *this;
}

void TScriptedEvents::Next(TEvent& event) {
  while (!steps_.empty() && steps_.front().check) {
    // The step leaves the queue before its check runs, so a check that throws is not run again and
    // one that adds steps does not disturb the removal.
    auto check = std::move(steps_.front().check);
    steps_.pop_front();
    check();
  }
  if (steps_.empty()) throw std::runtime_error("the event script has ended");
  event = steps_.front().event;
  steps_.pop_front();
}

TDeskTop::TDeskTop(const TRect& bounds) : TGroup(bounds) {
  options |= ofSelectable;
  grow_mode = gfGrowHiX | gfGrowHiY;
}

void TDeskTop::Draw() {
  FillRect(GetExtent(), gShade, GetColor(1));
  TGroup::Draw();
}

TApplication::TApplication(TEventSource& source, TScreenOutput* output, TPoint screen_size,
                           TPaletteKind kind)
    : TGroup(TRect(TPoint{}, screen_size)),
      palette_kind(kind),
      source_(source),
      output_(output),
      palette_(StandardAppPalette(kind)) {
  buffer = &screen_;
  screen_.Resize(screen_size.x, screen_size.y);
  state |= sfSelected | sfFocused | sfActive;
  SetCommandSet(TCommandSet{});
  TakeCommandSetChanged();
  // Leaves the first and last rows free: on 80x25 the desktop has rows 1 to 23, the menu bar row 0
  // and the status line row 24.
  desktop = Insert(std::make_unique<TDeskTop>(TRect(0, 1, size.x, size.y - 1)));
}

TApplication::~TApplication() = default;

// Not called by the constructor, where the virtual Init operations would not yet reach a derived
// class. An Init that returns null leaves its pointer null.
void TApplication::InitViews() {
  if (views_made_) return;
  views_made_ = true;
  if (auto bar = InitMenuBar(TRect(0, 0, size.x, 1))) menu_bar = Insert(std::move(bar));
  if (auto line = InitStatusLine(TRect(0, size.y - 1, size.x, size.y)))
    status_line = Insert(std::move(line));
}

std::unique_ptr<TMenuBar> TApplication::InitMenuBar(TRect bounds) {
  return std::make_unique<TMenuBar>(bounds, std::vector<TSubMenu>{});
}

std::unique_ptr<TStatusLine> TApplication::InitStatusLine(TRect bounds) {
  return std::make_unique<TStatusLine>(
      bounds, std::vector<TStatusDef>{{0, 0xFFFF, {{"~Alt-X~ Exit", kbAlt('X'), cmQuit}}}});
}

void TApplication::Run() {
  InitViews();
  SetState(sfModal, true);
  PushModal(this);
  Execute();
  PopModal(this);
  SetState(sfModal, false);
}

TPalette TApplication::GetPalette() const {
  return palette_;
}

uint16_t TApplication::GetHelpCtx() const {
  const TView* top = TopView();
  // The test against this stops endless recursion while the application itself is the top view.
  if (top && top != this) return top->GetHelpCtx();
  return TGroup::GetHelpCtx();
}

uint16_t TApplication::ExecView(TView* view) {
  return desktop->ExecView(view);
}

void TApplication::SetScreenSize(TPoint new_size) {
  screen_.Resize(new_size.x, new_size.y);
  ChangeBounds(
      TRect(0, 0, std::max(new_size.x, min_screen_.x), std::max(new_size.y, min_screen_.y)));
}

void TApplication::SetMinimumScreen(TPoint min_size) {
  min_screen_ = min_size;
  // Applies the present size again so that the views grow to the new minimum at once.
  SetScreenSize({screen_.Width(), screen_.Height()});
}

bool TApplication::ScreenTooSmall() const {
  return screen_.Width() < min_screen_.x || screen_.Height() < min_screen_.y;
}

// Follows the current views down to the innermost one. A group without a current view ends the
// walk, and then no cursor is shown.
void TApplication::PlaceCursor() {
  const TView* top = TopView();
  const TView* v = top ? top : this;
  while (const auto* g = dynamic_cast<const TGroup*>(v)) {
    if (!g->current) break;
    v = g->current;
  }
  const bool show = v->GetState(sfCursorVis) && v->GetState(sfFocused) &&
                    v->GetExtent().Contains(v->cursor) && dynamic_cast<const TGroup*>(v) == nullptr;
  screen_.cursor_visible = show;
  if (show) screen_.cursor = v->MakeGlobal(v->cursor);
}

void TApplication::DrawTooSmall() {
  const std::string ask = "Please enlarge the screen to at least " + std::to_string(min_screen_.x) +
                          "x" + std::to_string(min_screen_.y);
  const int width = screen_.Width();
  // Cut to the width, then centred: for a minimum of 80x25 the text has 43 characters and starts
  // at column 8 of 60; on 20 columns its first 20 show from column 0.
  const std::string shown = ask.substr(0, static_cast<size_t>(std::max(0, width)));
  const int x = (width - static_cast<int>(shown.size())) / 2;
  for (size_t i = 0; i < shown.size(); ++i)
    screen_.Put(x + static_cast<int>(i), screen_.Height() / 2, static_cast<unsigned char>(shown[i]),
                0x07);
  screen_.cursor_visible = false;
}

void TApplication::Redraw() {
  screen_.Fill(screen_.Extent(), ' ', 0x07);
  if (ScreenTooSmall()) {
    DrawTooSmall();
  } else {
    Draw();
    PlaceCursor();
  }
  if (output_) output_->Show(screen_);
}

void TApplication::Idle() {
  if (TakeCommandSetChanged()) Message(this, evBroadcast, cmCommandSetChanged, nullptr);
  if (status_line) status_line->Update(GetHelpCtx());
  Redraw();
}

void TApplication::GetEvent(TEvent& event) {
  if (!pending_.empty()) {
    event = pending_.front();
    pending_.pop_front();
    return;
  }
  for (;;) {
    Idle();
    source_.Next(event);
    if (event.what == evBroadcast && event.message.command == cmScreenChanged) {
      SetScreenSize(event.mouse.where);
      // The size report stays here; the next round redraws at the new size before waiting.
      continue;
    }
    // Nothing the user cannot see changes: keys and clicks wait for a
    // screen that shows the views.
    if (ScreenTooSmall() && (event.what & (evKeyboard | evMouse))) continue;
    break;
  }
  // The set may also have changed while the program waited.
  if (TakeCommandSetChanged()) Message(this, evBroadcast, cmCommandSetChanged, nullptr);
  if (status_line && (event.what == evKeyDown ||
                      (event.what == evMouseDown && status_line->MouseInView(event.mouse.where))))
    status_line->HandleEvent(event);
}

void TApplication::HandleEvent(TEvent& event) {
  // The views come first, so one that clears cmQuit keeps the application running.
  TGroup::HandleEvent(event);
  if (event.what == evCommand && event.message.command == cmQuit) {
    EndModal(cmQuit);
    ClearEvent(event);
  }
}

}  // namespace nork
