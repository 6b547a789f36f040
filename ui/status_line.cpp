/*
 * Picks a set of items by help context, draws it with an optional hint, and rewrites matching keys
 * and clicks into commands. Update sets the context and the current set that drawing and event
 * handling share, so it must run whenever the context changes.
 */
#include "ui/status_line.h"

#include "ui/text_util.h"

namespace nork {

namespace {
enum { kNormal = 2, kDisabled, kShortcut };
}  // namespace

TStatusLine::TStatusLine(const TRect& bounds, std::vector<TStatusDef> defs)
    : TView(bounds), defs_(std::move(defs)) {
  options |= ofPreProcess;
  grow_mode = gfGrowLoY | gfGrowHiX | gfGrowHiY;
  Update(0);
}

std::string TStatusLine::Hint(uint16_t) {
  return {};
}

void TStatusLine::Update(uint16_t help_ctx) {
  context_ = help_ctx;
  current_ = nullptr;
  for (const auto& def : defs_) {
    if (help_ctx >= def.min && help_ctx <= def.max) {
      // The first matching definition wins. The pointer refers into defs_, so that vector must not
      // change afterwards.
      current_ = &def;
      return;
    }
  }
}

void TStatusLine::Draw() {
  const uint8_t normal = GetColor(kNormal);
  WriteChar(0, 0, ' ', normal, size.x);
  int x = 1;
  if (current_) {
    for (const auto& item : current_->items) {
      const bool enabled = item.command == 0 || CommandEnabled(item.command);
      const uint8_t attr = GetColor(enabled ? kNormal : kDisabled);
      x += WriteCStr(x, 0, item.text, attr, enabled ? GetColor(kShortcut) : attr) + 2;
    }
  }
  const std::string hint = Hint(context_);
  if (!hint.empty()) {
    WriteChar(x, 0, gVLine, normal);
    WriteStr(x + 2, 0, hint, normal);
  }
}

const TStatusItem* TStatusLine::ItemAt(int x) const {
  if (!current_) return nullptr;
  int start = 1;
  for (const auto& item : current_->items) {
    const int len = CStrLen(item.text);
    // The hit area includes one blank on either side. "F1 Help" at start 1 covers columns 0 to 8,
    // and the next item begins at 9, so neighbours leave no gap.
    if (x >= start - 1 && x < start + len + 1) return &item;
    start += len + 2;
  }
  return nullptr;
}

void TStatusLine::HandleEvent(TEvent& event) {
  const TStatusItem* hit = nullptr;
  if (event.what == evMouseDown && MouseInView(event.mouse.where)) {
    hit = ItemAt(MakeLocal(event.mouse.where).x);
    // Clicks on blank space or plain text end here.
    if (!hit || hit->command == 0) ClearEvent(event);
  } else if (event.what == evKeyDown && current_) {
    for (const auto& item : current_->items)
      if (item.key_code != kbNoKey && item.key_code == event.key_code) hit = &item;
  }
  if (!hit || hit->command == 0) return;
  if (!CommandEnabled(hit->command)) {
    // Consuming the key keeps a disabled item's shortcut from being tried again elsewhere.
    ClearEvent(event);
    return;
  }
  // The event is replaced in place, so the caller carries on with a command instead of the key or
  // click.
  event = TEvent::Command(hit->command);
}

}  // namespace nork
