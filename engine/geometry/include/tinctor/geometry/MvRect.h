// CMvRect: the engine's integer pixel rectangle, and CMvPoint, its pair of i32.
#pragma once

#include "tinctor/foundation/MvString.h"
#include "tinctor/foundation/MvTypes.h"

// Two i32 values: a point (x, y) or a size (width, height).
struct CMvPoint {
  i32 x = 0;
  i32 y = 0;

  constexpr CMvPoint() = default;
  constexpr CMvPoint(i32 px, i32 py) : x(px), y(py) {}

  friend constexpr bool operator==(const CMvPoint&, const CMvPoint&) = default;
};

// Right and bottom are exclusive. Arithmetic that would leave the i32 range
// saturates at its ends instead of wrapping.
class CMvRect {
 public:
  i32 left = 0;
  i32 top = 0;
  i32 right = 0;
  i32 bottom = 0;

  constexpr CMvRect() = default;
  constexpr CMvRect(i32 l, i32 t, i32 r, i32 b) : left(l), top(t), right(r), bottom(b) {}
  constexpr CMvRect(const CMvRect&) = default;
  constexpr CMvRect& operator=(const CMvRect&) = default;

  friend constexpr bool operator==(const CMvRect&, const CMvRect&) = default;

  constexpr void Set(i32 l, i32 t, i32 r, i32 b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  constexpr void Set(CMvPoint topLeft, CMvPoint bottomRight) {
    Set(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
  }

  constexpr bool IsEmpty() const { return left >= right || top >= bottom; }
  // Negative for a reversed rectangle.
  i32 Width() const;
  i32 Height() const;
  // {Width(), Height()}.
  CMvPoint Size() const { return {Width(), Height()}; }
  constexpr CMvPoint TopLeft() const { return {left, top}; }
  constexpr CMvPoint BottomRight() const { return {right, bottom}; }

  // left = top = INT32_MAX, right = bottom = INT32_MIN: any min/max
  // accumulation can start from it.
  static const CMvRect& Empty();

  // Clips in place; true when the result is not empty.
  bool Intersect(const CMvRect& other);
  // An empty rectangle becomes a copy of other (other is not tested).
  void Union(const CMvRect& other);
  void IncludePoint(CMvPoint p);
  // Moves without resizing so that the rectangle lies inside bounds where it fits.
  void ConstrainInside(const CMvRect& bounds);
  // Anchor codes: 0 left, 1 right, 2 centre, 3 top, 4 bottom, 5 keep.
  void AlignTo(CMvPoint p, u32 horizontal, u32 vertical);
  // Every edge times factor, truncated toward zero.
  void Scale(double factor);
  // Scales about the origin to fit bounds, then centres on them.
  void FitInto(const CMvRect& bounds);
  // false: x 1.5; true: x 2.
  void ScaleUp(bool byTwo);
  // The inverse of ScaleUp: false: / 1.5; true: halves.
  void ScaleDown(bool half);
  // "16:9", "4:3", or "2.39:1" when the reduced terms are 20 or more.
  CMvString AspectRatioText() const;
};

// Euclid's algorithm; gcd(0, b) = b, and gcd(a, 0) = a.
u32 GreatestCommonDivisor(u32 a, u32 b);
