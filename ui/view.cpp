/*
 * Gives a rectangle in a tree of owners its drawing, focus and event plumbing. Origins are
 * relative to the owner, so each write climbs the owner chain for its screen position, its clip
 * and the root group's cell buffer, and is dropped when the root has none. Event fetching climbs
 * the same chain. The disabled commands and the stack of modal views are shared by all views; a
 * change to the former raises a flag that stays up until TakeCommandSetChanged collects it.
 */
#include "ui/view.h"

#include <algorithm>
#include <utility>

#include "ui/group.h"

namespace nork {

namespace {

TCommandSet g_disabled;
bool g_command_set_changed = false;
std::vector<TView*> g_modal;

}  // namespace

TView::TView(const TRect& bounds) {
  SetBounds(bounds);
}

TView::~TView() {
  // A view destroyed during its modal loop must leave the stack, or TopView would hand out a
  // dangling pointer.
  PopModal(this);
}

void TView::Draw() {
  FillRect(GetExtent(), ' ', 0x07);
}

void TView::HandleEvent(TEvent& event) {
  if (event.what != evMouseDown) return;
  if (GetState(sfDisabled) || !(options & ofSelectable) || GetState(sfSelected)) return;
  Select();
  // Without ofFirstClick the selecting click is used up here; with it the event stays live for a
  // derived handler that continues afterwards.
  if (!(options & ofFirstClick)) ClearEvent(event);
}

bool TView::Valid(uint16_t) {
  return true;
}

void TView::SetState(uint16_t flag, bool enable) {
  if (enable)
    state |= flag;
  else
    state &= static_cast<uint16_t>(~flag);
  // Sent after the bit is updated, and on every call naming sfFocused, even when the bit already
  // had that value.
  if ((flag & sfFocused) && owner)
    Message(owner, evBroadcast, enable ? uint16_t{cmReceivedFocus} : uint16_t{cmReleasedFocus},
            this);
}

uint16_t TView::GetHelpCtx() const {
  return GetState(sfDragging) ? hcDragging : help_ctx;
}

void TView::ChangeBounds(const TRect& bounds) {
  SetBounds(bounds);
}

void TView::SetBounds(const TRect& bounds) {
  origin = bounds.a;
  size = bounds.b - bounds.a;
}

void TView::EndModal(uint16_t command) {
  TView* top = TopView();
  // Only forwards to the innermost modal view. When that is this view the call stops here, which
  // prevents endless recursion.
  if (top && top != this) top->EndModal(command);
}

void TView::GetEvent(TEvent& event) {
  if (owner)
    owner->GetEvent(event);
  else
    event.what = evNothing;
}

void TView::PutEvent(const TEvent& event) {
  if (owner) owner->PutEvent(event);
}

void TView::Select() {
  if (!(options & ofSelectable) || !owner) return;
  owner->SetCurrent(this);
}

bool TView::Focus() {
  if (!(options & ofSelectable) || GetState(sfDisabled)) return false;
  Select();
  return owner == nullptr || owner->current == this;
}

void TView::ClearEvent(TEvent& event) {
  event.what = evNothing;
  event.message.info = this;
}

TPoint TView::MakeGlobal(TPoint local) const {
  for (const TView* v = this; v; v = v->owner) local = local + v->origin;
  return local;
}

TPoint TView::MakeLocal(TPoint global) const {
  for (const TView* v = this; v; v = v->owner) global = global - v->origin;
  return global;
}

bool TView::MouseInView(TPoint global) const {
  return GetExtent().Contains(MakeLocal(global));
}

TView* TView::TopView() {
  return g_modal.empty() ? nullptr : g_modal.back();
}

void TView::PushModal(TView* view) {
  g_modal.push_back(view);
}

void TView::PopModal(TView* view) {
  // Searches from the innermost end, so a view pushed twice loses its latest entry; an absent view
  // is ignored. A reverse iterator's base lies one element further on, hence the std::next before
  // erase.
  auto it = std::find(g_modal.rbegin(), g_modal.rend(), view);
  if (it != g_modal.rend()) g_modal.erase(std::next(it).base());
}

uint8_t TView::GetColor(int entry) const {
  // Entries count from 1. With 10 in the view's first entry and 41 in its owner's tenth, entry 1
  // becomes 10, then 41, which the next palette up looks up in turn; the last value is the
  // attribute.
  int index = entry;
  for (const TView* v = this; v; v = v->owner) {
    const TPalette p = v->GetPalette();
    if (p.empty()) continue;
    if (index < 1 || index > static_cast<int>(p.size())) return kErrorAttr;
    index = p[index - 1];
  }
  return static_cast<uint8_t>(index);
}

TCellBuffer* TView::Buffer() const {
  const TView* v = this;
  while (v->owner) v = v->owner;
  const auto* root = dynamic_cast<const TGroup*>(v);
  return root ? root->buffer : nullptr;
}

TRect TView::ClipRect() const {
  TRect clip(MakeGlobal({0, 0}), MakeGlobal(size));
  for (const TView* v = owner; v; v = v->owner)
    clip = clip.Intersect(TRect(v->MakeGlobal({0, 0}), v->MakeGlobal(v->size)));
  return clip;
}

void TView::WriteChar(int x, int y, uint16_t ch, uint8_t attr, int count) {
  TCellBuffer* buf = Buffer();
  if (!buf || !GetState(sfVisible)) return;
  const TRect clip = ClipRect();
  const TPoint at = MakeGlobal({x, y});
  for (int i = 0; i < count; ++i)
    if (clip.Contains({at.x + i, at.y})) buf->Put(at.x + i, at.y, ch, attr);
}

void TView::WriteStr(int x, int y, std::string_view text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i)
    WriteChar(x + static_cast<int>(i), y, static_cast<unsigned char>(text[i]), attr);
}

int TView::WriteCStr(int x, int y, std::string_view text, uint8_t attr, uint8_t hot_attr) {
  // Tildes toggle the colour and take no cell: "~O~K" writes O in hot_attr, K in attr and returns
  // 2.
  bool hot = false;
  int n = 0;
  for (char c : text) {
    if (c == '~') {
      hot = !hot;
      continue;
    }
    WriteChar(x + n++, y, static_cast<unsigned char>(c), hot ? hot_attr : attr);
  }
  return n;
}

void TView::FillRect(const TRect& local, uint16_t ch, uint8_t attr) {
  for (int y = local.a.y; y < local.b.y; ++y) WriteChar(local.a.x, y, ch, attr, local.Width());
}

bool TView::CommandEnabled(uint16_t command) {
  // Commands above 255 have no bit in the set, so they count as enabled; the range test must come
  // before the lookup.
  return command > 255 || !g_disabled[command];
}

void TView::EnableCommand(uint16_t command) {
  if (command > 255 || !g_disabled[command]) return;
  g_disabled[command] = false;
  g_command_set_changed = true;
}

void TView::DisableCommand(uint16_t command) {
  if (command > 255 || g_disabled[command]) return;
  g_disabled[command] = true;
  g_command_set_changed = true;
}

void TView::SetCommandSet(const TCommandSet& disabled) {
  if (disabled == g_disabled) return;
  g_disabled = disabled;
  g_command_set_changed = true;
}

bool TView::TakeCommandSetChanged() {
  return std::exchange(g_command_set_changed, false);
}

TView* Message(TView* receiver, uint16_t what, uint16_t command, void* info) {
  if (!receiver) return nullptr;
  TEvent event;
  event.what = what;
  event.message = {command, info};
  receiver->HandleEvent(event);
  return event.what == evNothing ? static_cast<TView*>(event.message.info) : nullptr;
}

}  // namespace nork
