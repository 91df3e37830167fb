// Points and rectangles of the text screen. A rectangle's B corner is exclusive; bounds of a view
// are relative to its owner.
#pragma once

#include <algorithm>

namespace slx {

struct TPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
  friend TPoint operator+(TPoint a, TPoint b) { return {a.x + b.x, a.y + b.y}; }
  friend TPoint operator-(TPoint a, TPoint b) { return {a.x - b.x, a.y - b.y}; }
};

struct TRect {
  TPoint a;  // top left, inclusive
  TPoint b;  // bottom right, exclusive

  TRect() = default;
  TRect(int ax, int ay, int bx, int by) : a{ax, ay}, b{bx, by} {}
  TRect(TPoint pa, TPoint pb) : a(pa), b(pb) {}

  void Assign(int ax, int ay, int bx, int by) { *this = TRect(ax, ay, bx, by); }
  void Move(int dx, int dy) {
    a.x += dx;
    a.y += dy;
    b.x += dx;
    b.y += dy;
  }
  void Grow(int dx, int dy) {
    a.x -= dx;
    a.y -= dy;
    b.x += dx;
    b.y += dy;
  }
  // Intersection (empty when they do not overlap).
  void Intersect(const TRect& r) {
    a.x = std::max(a.x, r.a.x);
    a.y = std::max(a.y, r.a.y);
    b.x = std::min(b.x, r.b.x);
    b.y = std::min(b.y, r.b.y);
  }
  bool Empty() const { return a.x >= b.x || a.y >= b.y; }
  bool Contains(TPoint p) const { return p.x >= a.x && p.x < b.x && p.y >= a.y && p.y < b.y; }
  int Width() const { return b.x - a.x; }
  int Height() const { return b.y - a.y; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

}  // namespace slx
