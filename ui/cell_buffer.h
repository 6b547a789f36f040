// The off-screen screen: a grid of character cells with attribute bytes
// (background in the high nibble, foreground in the low nibble). Everything
// above the terminal edge draws here; the edge shows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/geometry.h"

namespace nork {

// Cell characters 0..255 are bytes; values from 0x100 name line-drawing and
// block glyphs that the terminal edge shows with its own characters.
enum Glyph : uint16_t {
  gHLine = 0x100,
  gVLine,
  gTopLeft,
  gTopRight,
  gBottomLeft,
  gBottomRight,
  gLeftTee,
  gRightTee,
  gDoubleHLine,
  gDoubleVLine,
  gDoubleTopLeft,
  gDoubleTopRight,
  gDoubleBottomLeft,
  gDoubleBottomRight,
  gShade,
  gBlock,
  gUpperHalf,
  gLowerHalf,
  gArrowUp,
  gArrowDown,
  gArrowLeft,
  gArrowRight,
  gBullet,
  gGlyphEnd
};

// A plain-text stand-in for a glyph (or the byte itself): what tests read.
char GlyphText(uint16_t ch);
// The Unicode character that shows a glyph on a UTF-8 terminal: box drawing
// (single and double lines), shades, blocks, triangles and a bullet; 0 for
// a byte.
char32_t GlyphUnicode(uint16_t ch);

struct TCell {
  uint16_t ch = ' ';
  uint8_t attr = 0x07;
  friend bool operator==(const TCell&, const TCell&) = default;
};

class TCellBuffer {
 public:
  TCellBuffer() = default;
  TCellBuffer(int width, int height) { Resize(width, height); }

  void Resize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  TRect Extent() const { return TRect(0, 0, width_, height_); }

  const TCell& At(int x, int y) const { return cells_[Index(x, y)]; }
  // Writes one cell; positions outside the buffer are ignored.
  void Put(int x, int y, uint16_t ch, uint8_t attr);
  void Fill(const TRect& r, uint16_t ch, uint8_t attr);

  // Row y as text (glyphs as their plain stand-ins), and the whole screen.
  std::string RowText(int y) const;
  std::string Text() const;
  // Where the terminal cursor stands, when shown.
  TPoint cursor;
  bool cursor_visible = false;

 private:
  size_t Index(int x, int y) const { return static_cast<size_t>(y) * width_ + x; }
  int width_ = 0;
  int height_ = 0;
  std::vector<TCell> cells_;
};

}  // namespace nork
