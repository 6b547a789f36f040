// The status line: one row of key items chosen by the current help context,
// followed by the hint for that context. The application passes it every
// key press and every click on its row before anyone else; an item's key or
// a click on the item becomes the item's command (unless it is disabled).
#pragma once

#include <string>
#include <vector>

#include "ui/view.h"

namespace nork {

struct TStatusItem {
  std::string text;  // "~F1~ Help"
  uint16_t key_code = kbNoKey;
  uint16_t command = 0;
};

// The items shown while the help context lies in min..max.
struct TStatusDef {
  uint16_t min = 0;
  uint16_t max = 0xFFFF;
  std::vector<TStatusItem> items;
};

class TStatusLine : public TView {
 public:
  TStatusLine(const TRect& bounds, std::vector<TStatusDef> defs);

  void Draw() override;
  void HandleEvent(TEvent& event) override;
  TPalette GetPalette() const override { return {}; }

  // The text shown beside the items for a help context.
  virtual std::string Hint(uint16_t help_ctx);
  // Chooses the definition for the help context.
  void Update(uint16_t help_ctx);

  const TStatusDef* Current() const { return current_; }

 private:
  const TStatusItem* ItemAt(int x) const;
  std::vector<TStatusDef> defs_;
  const TStatusDef* current_ = nullptr;
  uint16_t context_ = 0;
};

}  // namespace nork
