// Points and rectangles of the text screen. A rectangle's bounds are
// (a.x,a.y)-(b.x,b.y) with b exclusive, relative to the view's owner.
#pragma once

#include <algorithm>

namespace nork {

struct TPoint {
  int x = 0;
  int y = 0;
  friend TPoint operator+(TPoint p, TPoint q) { return {p.x + q.x, p.y + q.y}; }
  friend TPoint operator-(TPoint p, TPoint q) { return {p.x - q.x, p.y - q.y}; }
  friend bool operator==(TPoint, TPoint) = default;
};

struct TRect {
  TPoint a;
  TPoint b;

  TRect() = default;
  TRect(int ax, int ay, int bx, int by) : a{ax, ay}, b{bx, by} {}
  TRect(TPoint pa, TPoint pb) : a(pa), b(pb) {}

  int Width() const { return b.x - a.x; }
  int Height() const { return b.y - a.y; }
  // Inverted rectangles count as empty too, which makes this the test for a result of Intersect.
  bool Empty() const { return a.x >= b.x || a.y >= b.y; }
  // The right and bottom edges lie outside: (0,0)-(10,5) contains (9,4) but not (10,4).
  bool Contains(TPoint p) const { return p.x >= a.x && p.x < b.x && p.y >= a.y && p.y < b.y; }

  TRect& Move(int dx, int dy) {
    a.x += dx, a.y += dy, b.x += dx, b.y += dy;
    return *this;
  }
  // Both sides move, so the width changes by 2 * dx; negative values shrink and may invert the
  // rectangle.
  TRect& Grow(int dx, int dy) {
    a.x -= dx, a.y -= dy, b.x += dx, b.y += dy;
    return *this;
  }
  // Without an overlap the result is inverted, not zero: x ranges 0..5 and 8..10 give a.x = 8, b.x
  // = 5.
  TRect Intersect(const TRect& r) const {
    return TRect(std::max(a.x, r.a.x), std::max(a.y, r.a.y), std::min(b.x, r.b.x),
                 std::min(b.y, r.b.y));
  }
  friend bool operator==(const TRect&, const TRect&) = default;
};

}  // namespace nork
