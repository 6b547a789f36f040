/*
 * Keeps a list of child views and passes drawing, events, state, resizing and data through it. One
 * child at most is current; it receives the focused events and the focus flag. For a modal run,
 * ExecView sets up the view and calls its Execute, which fetches and handles events until EndModal
 * stores a command that the children accept. Events put back climb to the outermost group and wait
 * there.
 */
#include "ui/group.h"

#include <algorithm>

namespace nork {

TGroup::TGroup(const TRect& bounds) : TView(bounds) {}

// Each child still listed is dereferenced here, so a view owned by the caller must be alive or
// removed by now. The views in owned_ are destroyed after this body, when their owner is already
// null.
TGroup::~TGroup() {
  current = nullptr;
  for (TView* v : children_) v->owner = nullptr;
}

void TGroup::InsertView(TView* view) {
  if (!view) return;
  if (view->options & ofCenterX) view->origin.x = (size.x - view->size.x) / 2;
  if (view->options & ofCenterY) view->origin.y = (size.y - view->size.y) / 2;
  view->owner = this;
  children_.push_back(view);
  if (!current && (view->options & ofSelectable) && !view->GetState(sfDisabled)) SetCurrent(view);
}

// The view gives up focus and selection while it is still a child. A view in owned_ stays alive
// until the group is destroyed; only the link is cut.
void TGroup::Remove(TView* view) {
  auto it = std::find(children_.begin(), children_.end(), view);
  if (it == children_.end()) return;
  if (current == view) SetCurrent(nullptr);
  children_.erase(it);
  view->owner = nullptr;
}

void TGroup::SetCurrent(TView* view) {
  if (current == view) return;
  TView* old = current;
  // Set before the SetState calls, so code they trigger already sees the new current view. The old
  // view loses its flags before the new one gains them.
  current = view;
  if (old) {
    if (InFocusedChain()) old->SetState(sfFocused, false);
    old->SetState(sfSelected, false);
  }
  if (view) {
    view->SetState(sfSelected, true);
    if (InFocusedChain()) view->SetState(sfFocused, true);
  }
}

void TGroup::SelectNext(bool forwards) {
  const int n = static_cast<int>(children_.size());
  if (n == 0) return;
  auto it = std::find(children_.begin(), children_.end(), current);
  // Without a current view the search starts just outside the list: with n = 3, forwards goes from
  // -1 to 0 and backwards from 3 to 2. The n steps end at the starting view, so nothing changes if
  // no other view qualifies.
  int at = it == children_.end() ? (forwards ? -1 : n) : static_cast<int>(it - children_.begin());
  for (int step = 0; step < n; ++step) {
    at = (at + (forwards ? 1 : -1) + n) % n;
    TView* v = children_[at];
    if ((v->options & ofSelectable) && !v->GetState(sfDisabled) && v->GetState(sfVisible)) {
      SetCurrent(v);
      return;
    }
  }
}

void TGroup::DrawFrameAround(TView* view) {
  const TRect r = view->GetBounds();
  const uint8_t attr = GetColor(dcFramePassive);
  // The frame lies outside the view. Bounds (5,3)-(10,6) give corners (4,2) and (10,6); b is
  // exclusive and so already one cell beyond.
  const int x1 = r.a.x - 1, y1 = r.a.y - 1, x2 = r.b.x, y2 = r.b.y;
  WriteChar(x1, y1, gTopLeft, attr);
  WriteChar(x1 + 1, y1, gHLine, attr, x2 - x1 - 1);
  WriteChar(x2, y1, gTopRight, attr);
  for (int y = y1 + 1; y < y2; ++y) {
    WriteChar(x1, y, gVLine, attr);
    WriteChar(x2, y, gVLine, attr);
  }
  WriteChar(x1, y2, gBottomLeft, attr);
  WriteChar(x1 + 1, y2, gHLine, attr, x2 - x1 - 1);
  WriteChar(x2, y2, gBottomRight, attr);
}

void TGroup::Draw() {
  for (TView* v : children_) {
    if (!v->GetState(sfVisible)) continue;
    if (v->options & ofFramed) DrawFrameAround(v);
    v->Draw();
  }
}

void TGroup::RouteFocused(TEvent& event) {
  auto pass = [&](TView* v) {
    if (event.what != evNothing && v && !v->GetState(sfDisabled)) v->HandleEvent(event);
  };
  phase = Phase::kPreProcess;
  // Iterates over a copy because a handler may insert or remove children. pass tests the event
  // again for each view, so clearing it stops the remaining phases.
  for (TView* v : std::vector<TView*>(children_))
    if (v->options & ofPreProcess) pass(v);
  phase = Phase::kFocused;
  pass(current);
  phase = Phase::kPostProcess;
  for (TView* v : std::vector<TView*>(children_))
    if (v->options & ofPostProcess) pass(v);
  phase = Phase::kFocused;
}

void TGroup::RoutePositional(TEvent& event) {
  // Backwards, because later views lie on top. The first visible view under the mouse ends the
  // search even when disabled, so a click does not fall through to a view beneath it.
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    TView* v = *it;
    if (!v->GetState(sfVisible) || !v->MouseInView(event.mouse.where)) continue;
    if (!v->GetState(sfDisabled)) v->HandleEvent(event);
    return;
  }
}

void TGroup::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  if (event.what & evFocused) {
    RouteFocused(event);
  } else if (event.what & evPositional) {
    RoutePositional(event);
  } else if (event.what != evNothing) {
    for (TView* v : std::vector<TView*>(children_)) {
      if (event.what == evNothing) break;
      v->HandleEvent(event);
    }
  }
}

void TGroup::SetState(uint16_t flag, bool enable) {
  TView::SetState(flag, enable);
  // Focus follows the current child alone, down through nested groups, whereas sfActive below goes
  // to all children.
  if ((flag & sfFocused) && current) current->SetState(sfFocused, enable);
  if (flag & sfActive)
    for (TView* v : children_) v->SetState(sfActive, enable);
}

bool TGroup::Valid(uint16_t command) {
  return std::all_of(children_.begin(), children_.end(),
                     [&](TView* v) { return v->Valid(command); });
}

uint16_t TGroup::GetHelpCtx() const {
  const uint16_t h = current ? current->GetHelpCtx() : hcNoContext;
  return h != hcNoContext ? h : TView::GetHelpCtx();
}

void TGroup::ChangeBounds(const TRect& bounds) {
  // Taken before SetBounds because it needs the old size. Growing from 40 to 50 columns gives
  // delta.x = 10: a child at 5..35 with only gfGrowHiX becomes 5..45, and with both x flags it
  // moves to 15..45.
  const TPoint delta = (bounds.b - bounds.a) - size;
  SetBounds(bounds);
  for (TView* v : children_) {
    TRect r = v->GetBounds();
    if (v->grow_mode & gfGrowLoX) r.a.x += delta.x;
    if (v->grow_mode & gfGrowLoY) r.a.y += delta.y;
    if (v->grow_mode & gfGrowHiX) r.b.x += delta.x;
    if (v->grow_mode & gfGrowHiY) r.b.y += delta.y;
    if (v->options & ofCenterX) r.Move((size.x - r.Width()) / 2 - r.a.x, 0);
    if (v->options & ofCenterY) r.Move(0, (size.y - r.Height()) / 2 - r.a.y);
    v->ChangeBounds(r);
  }
}

uint16_t TGroup::Execute() {
  do {
    // Zero means "still running", so a command of 0 cannot end the loop. When Valid refuses the
    // command, the state is reset and events are handled again.
    end_state_ = 0;
    do {
      TEvent event;
      GetEvent(event);
      HandleEvent(event);
    } while (end_state_ == 0);
  } while (!Valid(end_state_));
  return end_state_;
}

void TGroup::EndModal(uint16_t command) {
  if (GetState(sfModal))
    end_state_ = command;
  else
    TView::EndModal(command);
}

void TGroup::GetEvent(TEvent& event) {
  if (!pending_.empty()) {
    event = pending_.front();
    pending_.pop_front();
    return;
  }
  TView::GetEvent(event);
}

void TGroup::PutEvent(const TEvent& event) {
  if (owner)
    owner->PutEvent(event);
  else
    pending_.push_back(event);
}

uint16_t TGroup::ExecView(TView* view) {
  if (!view) return cmCancel;
  // Undone also when the modal loop is left by an exception.
  struct Restore {
    TGroup* group;
    TView* view;
    TView* save_current;
    bool inserted;
    ~Restore() {
      PopModal(view);
      view->SetState(sfModal, false);
      if (inserted) group->Remove(view);
      // Comes after Remove, which clears current if the view held it.
      group->SetCurrent(save_current);
    }
  } restore{this, view, current, view->owner == nullptr};
  // The flag was computed before this call, since InsertView sets the owner.
  if (restore.inserted) InsertView(view);
  if (view->options & ofSelectable) SetCurrent(view);
  view->SetState(sfModal, true);
  PushModal(view);
  return view->Execute();
}

void TGroup::SetData(const TDataRecord& record) {
  size_t at = 0;
  SetDataFrom(record, at);
}

void TGroup::SetDataFrom(const TDataRecord& record, size_t& at) {
  for (TView* v : children_) {
    // Nested groups share the position `at`, so one flat record runs through the whole tree. A
    // short record leaves the remaining controls unchanged.
    if (auto* g = dynamic_cast<TGroup*>(v)) {
      g->SetDataFrom(record, at);
    } else if (v->HasData() && at < record.size()) {
      v->SetData(record[at++]);
    }
  }
}

void TGroup::GetData(TDataRecord& record) const {
  record.clear();
  AppendData(record);
}

TDataRecord TGroup::DataRecord() const {
  TDataRecord record;
  AppendData(record);
  return record;
}

// Must visit views in the same order as SetDataFrom, or a saved record would go back into the
// wrong controls.
void TGroup::AppendData(TDataRecord& record) const {
  for (TView* v : children_) {
    if (auto* g = dynamic_cast<TGroup*>(v))
      g->AppendData(record);
    else if (v->HasData())
      record.push_back(v->GetData());
  }
}

}  // namespace nork
