#include "ui/palette.h"

#include <array>

namespace nork {

namespace {

// Attribute bytes of the colour palette, entry 1 first.
constexpr std::array<uint8_t, kAppPaletteSize> kColor = {
    0x71,                                            // desktop
    0x70, 0x78, 0x74, 0x20, 0x28, 0x24,              // menus and status line
    0x17, 0x1F, 0x1A, 0x31, 0x31, 0x1E, 0x71, 0x1F,  // blue windows
    0x37, 0x3F, 0x3A, 0x13, 0x13, 0x3E, 0x21, 0x3F,  // cyan windows
    0x70, 0x7F, 0x7A, 0x13, 0x13, 0x70, 0x7F, 0x7E,  // gray windows
    // dialogs: frame passive, active, icon, scroll bar page, controls
    0x70, 0x7F, 0x7A, 0x13, 0x13,
    // static text, label normal, selected, shortcut
    0x70, 0x70, 0x7F, 0x7E,
    // button normal, default, selected, disabled, shortcut, shadow
    0x20, 0x2B, 0x2F, 0x78, 0x2E, 0x70,
    // cluster normal, selected, shortcut
    0x30, 0x3F, 0x3E,
    // input normal, selected, arrow, reserved x3
    0x1F, 0x2F, 0x1A, 0x20, 0x72, 0x31,
    // scroller text, list normal, focused, selected, divider, info pane
    0x31, 0x30, 0x2F, 0x3E, 0x31, 0x13,
    // cluster disabled, reserved
    0x38, 0x00};

// Without colours only bright and reverse are left: a coloured background
// becomes reverse video, a bright foreground stays bright.
uint8_t ToBlackWhite(uint8_t attr) {
  const bool reverse = (attr >> 4) != 0 && (attr >> 4) != 1;
  const bool bright = (attr & 0x08) != 0;
  if (reverse) return bright ? 0x7F : 0x70;
  return bright ? 0x0F : 0x07;
}

uint8_t ToMonochrome(uint8_t attr) {
  const uint8_t bw = ToBlackWhite(attr);
  return bw == 0x7F ? 0x70 : bw;
}

constexpr std::array<uint8_t, kDialogPaletteSize> kDialog = [] {
  std::array<uint8_t, kDialogPaletteSize> p{};
  for (int k = 0; k < kDialogPaletteSize; ++k) p[k] = static_cast<uint8_t>(32 + k);
  return p;
}();

}  // namespace

std::vector<uint8_t> StandardAppPalette(TPaletteKind kind) {
  std::vector<uint8_t> p(kColor.begin(), kColor.end());
  if (kind == TPaletteKind::kColor) return p;
  for (auto& a : p) a = kind == TPaletteKind::kBlackWhite ? ToBlackWhite(a) : ToMonochrome(a);
  return p;
}

TPalette DialogPalette() {
  return kDialog;
}

}  // namespace nork
