/*
 * Rectangle arithmetic on 32-bit edges, with right and bottom exclusive. Sums and differences are
 * formed in 64 bits or double, and results that may leave the 32-bit range are clamped back, so
 * edges stop at the limits instead of wrapping. FitInto builds on Scale for size and then on
 * AlignTo for position.
 */
#include "tinctor/geometry/MvRect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>

namespace {

constexpr i64 kMin = INT32_MIN;
constexpr i64 kMax = INT32_MAX;

i32 Saturate(i64 v) { return i32(std::clamp(v, kMin, kMax)); }

// Truncates toward zero; NaN gives 0, out-of-range values the nearest end.
i32 SaturateDouble(double v) {
  // Casting NaN or an out-of-range double to an integer is undefined, so both are handled before
  // the cast.
  if (std::isnan(v)) return 0;
  if (v <= double(kMin)) return INT32_MIN;
  if (v >= double(kMax)) return INT32_MAX;
  return i32(v);
}

}  // namespace

i32 CMvRect::Width() const { return Saturate(i64(right) - left); }
i32 CMvRect::Height() const { return Saturate(i64(bottom) - top); }

const CMvRect& CMvRect::Empty() {
  // Inverted extremes are neutral for Union: its min and max then keep the other rectangle's
  // edges.
  static const CMvRect empty(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
  return empty;
}

// Disjoint inputs leave inverted edges, not Empty(): 0..10 with 20..30 gives left 20, right 10.
bool CMvRect::Intersect(const CMvRect& other) {
  left = std::max(left, other.left);
  top = std::max(top, other.top);
  right = std::min(right, other.right);
  bottom = std::min(bottom, other.bottom);
  return !IsEmpty();
}

void CMvRect::Union(const CMvRect& other) {
  if (IsEmpty()) {
    *this = other;
    return;
  }
  left = std::min(left, other.left);
  top = std::min(top, other.top);
  right = std::max(right, other.right);
  bottom = std::max(bottom, other.bottom);
}

void CMvRect::IncludePoint(CMvPoint p) {
  // The exclusive edge lies one past the point, so a first point at 7 gives 7..8.
  const i32 x1 = Saturate(i64(p.x) + 1);
  const i32 y1 = Saturate(i64(p.y) + 1);
  if (IsEmpty()) {
    Set(p.x, p.y, x1, y1);
    return;
  }
  left = std::min(left, p.x);
  right = std::max(right, x1);
  top = std::min(top, p.y);
  bottom = std::max(bottom, y1);
}

void CMvRect::ConstrainInside(const CMvRect& bounds) {
  const i64 w = i64(right) - left, h = i64(bottom) - top;
  const i64 bw = i64(bounds.right) - bounds.left, bh = i64(bounds.bottom) - bounds.top;
  i64 dy = 0, dx = 0;
  // Moves without resizing: with bounds 0..100, a span of 90..120 gets dy = -20 and becomes
  // 70..100.
  if (h < bh && bottom > bounds.bottom)
    dy = i64(bounds.bottom) - bottom;
  else if (top < bounds.top)
    dy = i64(bounds.top) - top;
  if (w < bw && right > bounds.right)
    dx = i64(bounds.right) - right;
  else if (left < bounds.left)
    dx = i64(bounds.left) - left;
  Set(Saturate(left + dx), Saturate(top + dy), Saturate(right + dx), Saturate(bottom + dy));
}

void CMvRect::AlignTo(CMvPoint p, u32 horizontal, u32 vertical) {
  const i64 w = i64(right) - left, h = i64(bottom) - top;
  i64 l = left, t = top;
  // Code 1 puts the right edge at p.x, 2 centres and 5 keeps the position. Width 5 centred on 10
  // gives 8..13.
  switch (horizontal) {
    case 1: l = i64(p.x) - w; break;
    case 2: l = i64(p.x) - w / 2; break;
    case 5: break;
    default: l = p.x; break;
  }
  switch (vertical) {
    case 2: t = i64(p.y) - h / 2; break;
    case 4: t = i64(p.y) - h; break;
    case 5: break;
    default: t = p.y; break;
  }
  Set(Saturate(l), Saturate(t), Saturate(l + w), Saturate(t + h));
}

void CMvRect::Scale(double factor) {
  // Edges scale about the origin, so position changes too.
  Set(SaturateDouble(left * factor), SaturateDouble(top * factor), SaturateDouble(right * factor),
      SaturateDouble(bottom * factor));
}

void CMvRect::FitInto(const CMvRect& bounds) {
  const i64 w = i64(right) - left, h = i64(bottom) - top;
  if (w >= 1 && h >= 1) {
    const double bw = double(i64(bounds.right) - bounds.left);
    const double bh = double(i64(bounds.bottom) - bounds.top);
    // The smaller ratio makes both sides fit: 200x100 into 100x100 scales by 0.5 to 100x50.
    Scale(std::min(bw / double(w), bh / double(h)));
  }
  const CMvPoint centre(i32((i64(bounds.left) + bounds.right) / 2),
                        i32((i64(bounds.top) + bounds.bottom) / 2));
  AlignTo(centre, 2, 2);
}

void CMvRect::ScaleUp(bool byTwo) {
  if (byTwo) {
    Set(Saturate(i64(left) * 2), Saturate(i64(top) * 2), Saturate(i64(right) * 2),
        Saturate(i64(bottom) * 2));
  } else {
    Set(Saturate(i64(left) * 15 / 10), Saturate(i64(top) * 15 / 10),
        Saturate(i64(right) * 15 / 10), Saturate(i64(bottom) * 15 / 10));
  }
}

void CMvRect::ScaleDown(bool half) {
  if (half) {
    // Rounds outward so the half still covers the original: 3..5 becomes 1..3.
    Set(left >> 1, top >> 1, i32((i64(right) + 1) >> 1), i32((i64(bottom) + 1) >> 1));
  } else {
    // Adding 5 rounds a non-negative right edge to nearest, while left truncates: 4 gives 3 as
    // right, 2 as left.
    Set(i32(i64(left) * 10 / 15), i32(i64(top) * 10 / 15), i32((i64(right) * 10 + 5) / 15),
        i32((i64(bottom) * 10 + 5) / 15));
  }
}

CMvString CMvRect::AspectRatioText() const {
  const u32 w = u32(std::llabs(i64(right) - left));
  const u32 h = u32(std::llabs(i64(bottom) - top));
  const u32 g = GreatestCommonDivisor(w, h);
  CMvString text;
  if (g == 0) {  // 0 x 0
    // One zero side gives a nonzero divisor, so 0x7 becomes 0:1 below and never reaches the
    // floating-point divisions.
    text = "0:0";
  } else if (w / g < 20 && h / g < 20) {
    // 1920x1080 has divisor 120, giving 16:9.
    text.Format("%u:%u", w / g, h / g);
  } else if (w < h) {
    text = "1:" + CMvString::FromDouble(double(h) / double(w), 2, false, true);
  } else {
    text = CMvString::FromDouble(double(w) / double(h), 2, false, true) + ":1";
  }
  return text;
}

u32 GreatestCommonDivisor(u32 a, u32 b) { return std::gcd(a, b); }
