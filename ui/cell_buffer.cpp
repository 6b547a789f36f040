/*
 * Keeps the screen as one row-major vector of cells and reads it back as plain text. Put and Fill
 * ignore whatever lies outside the current size, and the text has one character per cell, so its
 * columns match the screen's.
 */
#include "ui/cell_buffer.h"

#include <iterator>

namespace nork {

char GlyphText(uint16_t ch) {
  if (ch < 0x100) return static_cast<char>(ch);
  switch (ch) {
    case gHLine:
    case gDoubleHLine:
      return '-';
    case gVLine:
    case gDoubleVLine:
      return '|';
    case gShade:
      return ':';
    case gBlock:
      return '#';
    case gUpperHalf:
    case gLowerHalf:
      return ' ';
    case gArrowUp:
      return '^';
    case gArrowDown:
      return 'v';
    case gArrowLeft:
      return '<';
    case gArrowRight:
      return '>';
    case gBullet:
      return '*';
    default:
      return '+';  // corners and tees
  }
}

char32_t GlyphUnicode(uint16_t ch) {
  // Indexed by distance from gHLine, so the order must be that of Glyph: gBlock is entry 15,
  // U+2588. The assertion below catches a wrong count but not a wrong order.
  static constexpr char32_t kUnicode[] = {
      U'\u2500', U'\u2502', U'\u250C', U'\u2510', U'\u2514', U'\u2518',  // single lines
      U'\u251C', U'\u2524',                                              // tees
      U'\u2550', U'\u2551', U'\u2554', U'\u2557', U'\u255A', U'\u255D',  // double lines
      U'\u2591', U'\u2588', U'\u2580', U'\u2584',                        // shade, blocks
      U'\u25B2', U'\u25BC', U'\u25C4', U'\u25BA',                        // arrows
      U'\u2022',                                                         // bullet
  };
  static_assert(std::size(kUnicode) == gGlyphEnd - gHLine);
  return ch >= gHLine && ch < gGlyphEnd ? kUnicode[ch - gHLine] : 0;
}

void TCellBuffer::Resize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  // Resizing discards the old contents; a negative size has become 0 and leaves no cells.
  cells_.assign(static_cast<size_t>(width_) * height_, TCell{});
}

void TCellBuffer::Put(int x, int y, uint16_t ch, uint8_t attr) {
  // x needs its own check: with width 10, x = 10 on row 0 would index the first cell of row 1.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  cells_[Index(x, y)] = TCell{ch, attr};
}

void TCellBuffer::Fill(const TRect& r, uint16_t ch, uint8_t attr) {
  // Clipping once keeps each index in the loops valid.
  const TRect clip = r.Intersect(Extent());
  for (int y = clip.a.y; y < clip.b.y; ++y)
    for (int x = clip.a.x; x < clip.b.x; ++x) cells_[Index(x, y)] = TCell{ch, attr};
}

std::string TCellBuffer::RowText(int y) const {
  std::string row;
  if (y < 0 || y >= height_) return row;
  row.reserve(width_);
  for (int x = 0; x < width_; ++x) row += GlyphText(At(x, y).ch);
  return row;
}

std::string TCellBuffer::Text() const {
  std::string text;
  for (int y = 0; y < height_; ++y) text += RowText(y) + '\n';
  return text;
}

}  // namespace nork
