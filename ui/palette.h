// Palettes. A view's palette maps its colour entries (from 1) to entries of
// its owner's palette, and so on up to the application, whose palette holds
// the attribute bytes. A view without a palette passes its entries through.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace nork {

using TPalette = std::span<const uint8_t>;

enum class TPaletteKind { kColor, kBlackWhite, kMonochrome };

// The application palette's 63 standard entries:
//   1      desktop background
//   2..7   menus and status line: normal, disabled, shortcut, selected,
//          selected disabled, selected shortcut
//   8..31  three window groups of 8 (blue, cyan, gray)
//   32..63 dialogs: entry k of the dialog palette is application entry 31 + k
inline constexpr int kAppPaletteSize = 63;

// Entries of the dialog palette (32 entries), used by the controls.
enum DialogColor : uint8_t {
  dcFramePassive = 1,
  dcFrameActive,
  dcFrameIcon,
  dcScrollBarPage,
  dcScrollBarControls,
  dcStaticText,
  dcLabelNormal,
  dcLabelSelected,
  dcLabelShortcut,
  dcButtonNormal,
  dcButtonDefault,
  dcButtonSelected,
  dcButtonDisabled,
  dcButtonShortcut,
  dcButtonShadow,
  dcClusterNormal,
  dcClusterSelected,
  dcClusterShortcut,
  dcInputNormal,
  dcInputSelected,
  dcInputArrow,
  dcReserved22,
  dcReserved23,
  dcReserved24,
  dcScrollerText,
  dcListNormal,
  dcListFocused,
  dcListSelected,
  dcListDivider,
  dcInfoPane,
  dcClusterDisabled,
  dcReserved32,
};
inline constexpr int kDialogPaletteSize = 32;

// The standard application palette of the given kind (63 entries).
std::vector<uint8_t> StandardAppPalette(TPaletteKind kind);
// The dialog palette: 32 entries mapping to application entries 32..63.
TPalette DialogPalette();
// Shown for an entry outside a palette: bright white on red, hard to miss.
inline constexpr uint8_t kErrorAttr = 0x4F;

}  // namespace nork
