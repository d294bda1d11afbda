// The rectangle and point types the storage reads and writes.
#pragma once

#include "tinctor/foundation/MvTypes.h"

#if __has_include("tinctor/geometry/MvRect.h")
#include "tinctor/geometry/MvRect.h"
#else
// Stand-in until the geometry library provides the engine's rectangle: four
// i32 edges, right and bottom exclusive.
class CMvRect {
 public:
  CMvRect() : left(0), top(0), right(0), bottom(0) {}
  CMvRect(i32 l, i32 t, i32 r, i32 b) : left(l), top(t), right(r), bottom(b) {}
  void Set(i32 l, i32 t, i32 r, i32 b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  bool operator==(const CMvRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }

  i32 left;
  i32 top;
  i32 right;
  i32 bottom;
};
#endif

// The storage's point (or size): two i32 values.
struct SMvPoint {
  i32 x = 0;
  i32 y = 0;
  SMvPoint() = default;
  SMvPoint(i32 px, i32 py) : x(px), y(py) {}
  bool operator==(const SMvPoint& o) const { return x == o.x && y == o.y; }
};
