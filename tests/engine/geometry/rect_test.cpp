/*
 * Fixes the integer behaviour of CMvRect: right and bottom are exclusive, reversed edges are kept
 * as given, and results beyond 32 bits saturate instead of wrapping. Most operations change the
 * rectangle in place, so the table loops copy each row before calling them. The expected values
 * also record the rounding, which differs between the scaling methods. The last test covers the
 * free function GreatestCommonDivisor.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "tinctor/geometry/MvRect.h"

// Found by argument lookup, so it lives beside CMvRect.
void PrintTo(const CMvRect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

constexpr i32 kMax = INT32_MAX;
constexpr i32 kMin = INT32_MIN;

TEST(Rect, BuiltFromFourValuesInOrderWithSizeAsPair) {
  CMvRect r(1, 2, 11, 32);
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.right, 11);
  EXPECT_EQ(r.bottom, 32);
  EXPECT_EQ(r.Size(), CMvPoint(10, 30));
  CMvPoint p(7, -3);
  EXPECT_EQ(p.x, 7);
  EXPECT_EQ(p.y, -3);
  r.Set(-1, -2, -3, -4);
  EXPECT_EQ(r, CMvRect(-1, -2, -3, -4));
  EXPECT_EQ(r.Size(), CMvPoint(-2, -2));  // reversed: negative
  r.Set(CMvPoint(5, 6), CMvPoint(7, 8));
  EXPECT_EQ(r, CMvRect(5, 6, 7, 8));
  EXPECT_EQ(CMvRect(), CMvRect(0, 0, 0, 0));
}

TEST(Rect, EmptinessAndTheSharedEmptyRectangle) {
  struct {
    CMvRect r;
    bool empty;
  } cases[] = {
      {{0, 0, 1, 1}, false}, {{0, 0, 0, 1}, true}, {{0, 0, 1, 0}, true},
      {{5, 0, 1, 9}, true},  {{0, 5, 9, 1}, true}, {CMvRect::Empty(), true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.r.IsEmpty(), c.empty) << ::testing::PrintToString(c.r);
  // The edges are inside out, so taking minima and maxima with a real rectangle or point yields
  // just that rectangle or point.
  EXPECT_EQ(CMvRect::Empty(), CMvRect(kMax, kMax, kMin, kMin));
  // Compares addresses: each call must return the same object, not a new one.
  EXPECT_EQ(&CMvRect::Empty(), &CMvRect::Empty());
  // The width of the shared empty rectangle does not fit 32 bits: it saturates.
  EXPECT_EQ(CMvRect::Empty().Width(), kMin);
  // The true height is 4294967295, which saturates to the largest i32.
  EXPECT_EQ(CMvRect(kMin, kMin, kMax, kMax).Height(), kMax);
}

TEST(Rect, IntersectAndUnion) {
  CMvRect a(0, 0, 10, 10);
  EXPECT_TRUE(a.Intersect({5, 5, 20, 20}));
  EXPECT_EQ(a, CMvRect(5, 5, 10, 10));
  CMvRect b(0, 0, 10, 10);
  EXPECT_FALSE(b.Intersect({20, 30, 40, 50}));
  EXPECT_EQ(b, CMvRect(20, 30, 10, 10));  // crossed edges kept
  CMvRect touching(0, 0, 10, 10);
  // Sharing an edge gives left = right = 10, which is empty because the right edge is exclusive.
  EXPECT_FALSE(touching.Intersect({10, 0, 20, 10}));

  CMvRect u = CMvRect::Empty();
  // An empty rectangle takes over the other one whole; only a non-empty one is widened edge by
  // edge.
  u.Union({1, 2, 3, 4});
  EXPECT_EQ(u, CMvRect(1, 2, 3, 4));
  u.Union({-5, 3, 2, 9});
  EXPECT_EQ(u, CMvRect(-5, 2, 3, 9));
  // An empty other still takes part when this one is not empty.
  u.Union({100, 100, 100, 100});
  EXPECT_EQ(u, CMvRect(-5, 2, 100, 100));
  CMvRect e(0, 0, 0, 0);
  e.Union({9, 9, 8, 8});  // copied untested
  EXPECT_EQ(e, CMvRect(9, 9, 8, 8));
}

TEST(Rect, IncludePoint) {
  CMvRect r = CMvRect::Empty();
  r.IncludePoint({4, 7});
  // A point covers one unit cell, so right and bottom lie one past it.
  EXPECT_EQ(r, CMvRect(4, 7, 5, 8));
  r.IncludePoint({-1, 10});
  EXPECT_EQ(r, CMvRect(-1, 7, 5, 11));
  r.IncludePoint({2, 8});
  EXPECT_EQ(r, CMvRect(-1, 7, 5, 11));
  // The exclusive edge past the last i32 saturates instead of wrapping.
  CMvRect edge = CMvRect::Empty();
  edge.IncludePoint({kMax, kMax});
  // With no room for the edge one past the point, left equals right and the rectangle stays empty.
  EXPECT_EQ(edge, CMvRect(kMax, kMax, kMax, kMax));
  CMvRect grow(0, 0, 1, 1);
  grow.IncludePoint({kMax, 0});
  EXPECT_EQ(grow, CMvRect(0, 0, kMax, 1));
}

// Each axis is handled alone. In the second row right is 10 too far and bottom 5, so the rectangle
// moves by (-10, -5) and keeps its size. Moving back from the far edge happens only when the size
// is smaller than the bounds; moving in from before the near edge happens at any size.
TEST(Rect, ConstrainInside) {
  const CMvRect bounds(0, 0, 100, 50);
  struct {
    CMvRect r, want;
    const char* why;
  } cases[] = {
      {{10, 10, 20, 20}, {10, 10, 20, 20}, "inside stays"},
      {{90, 45, 110, 55}, {80, 40, 100, 50}, "past right and bottom moves back"},
      {{-5, -7, 5, 3}, {0, 0, 10, 10}, "before left and top moves in"},
      {{-10, -10, 200, 100}, {0, 0, 210, 110}, "too big, starting before: to the edges"},
      {{10, 10, 210, 110}, {10, 10, 210, 110}, "too big, starting inside: stays"},
      {{0, 10, 100, 60}, {0, 10, 100, 60}, "equal width past nothing, equal height past bottom stays"},
  };
  for (const auto& c : cases) {
    CMvRect r = c.r;
    r.ConstrainInside(bounds);
    EXPECT_EQ(r, c.want) << c.why;
  }
  // A move that would carry an edge past the i32 range saturates.
  CMvRect far(kMin, 0, kMax, 10);
  far.ConstrainInside({0, 0, 10, 10});
  // Moving left to 0 adds 2147483648 to both edges; right cannot follow, so the width shrinks.
  EXPECT_EQ(far, CMvRect(0, 0, kMax, 10));
}

// On either axis 2 centres on the point and 5 leaves the axis alone. A horizontal 1 puts the right
// edge at the point and a vertical 4 the bottom edge; the other codes in the table put the left or
// top edge there.
TEST(Rect, AlignTo) {
  const CMvRect r(3, 4, 13, 24);  // 10 x 20
  struct {
    u32 h, v;
    CMvRect want;
  } cases[] = {
      {2, 2, {95, 90, 105, 110}}, {0, 3, {100, 100, 110, 120}}, {1, 4, {90, 80, 100, 100}},
      {5, 5, {3, 4, 13, 24}},     {3, 0, {100, 100, 110, 120}}, {4, 1, {100, 100, 110, 120}},
      {9, 9, {100, 100, 110, 120}}, {5, 2, {3, 90, 13, 110}},
  };
  for (const auto& c : cases) {
    CMvRect a = r;
    a.AlignTo({100, 100}, c.h, c.v);
    EXPECT_EQ(a, c.want) << c.h << "," << c.v;
  }
  CMvRect odd(0, 0, 5, 5);
  odd.AlignTo({0, 0}, 2, 2);
  // Half of 5 truncates to 2, so the extra unit falls to the right and bottom.
  EXPECT_EQ(odd, CMvRect(-2, -2, 3, 3));
  CMvRect big(0, 0, 100, 100);
  big.AlignTo({kMax, kMin}, 0, 4);
  EXPECT_EQ(big, CMvRect(kMax, kMin, kMax, kMin));
}

TEST(Rect, ScaleAndFitInto) {
  CMvRect s(-3, 3, 7, 10);
  s.Scale(1.5);
  // The products are -4.5, 4.5, 10.5 and 15.
  EXPECT_EQ(s, CMvRect(-4, 4, 10, 15));  // truncated toward zero
  CMvRect huge(1, -1, 2, 2);
  huge.Scale(3e9);
  // Converting an out-of-range double to an integer is undefined in C++, so the clamp has to come
  // before the conversion.
  EXPECT_EQ(huge, CMvRect(kMax, kMin, kMax, kMax));

  struct {
    CMvRect r, bounds, want;
  } cases[] = {
      {{0, 0, 16, 9}, {0, 0, 1920, 1920}, {0, 420, 1920, 1500}},
      {{0, 0, 4, 3}, {100, 0, 300, 100}, {134, 0, 267, 100}},
      {{0, 0, 0, 5}, {0, 0, 10, 10}, {5, 3, 5, 8}},  // no width: only centred
  };
  for (const auto& c : cases) {
    CMvRect r = c.r;
    // The smaller of the two ratios wins. 16 x 9 grows by 120 to 1920 x 1080, and the 840 rows
    // left over are split into 420 above and below. 4 x 3 becomes 133 x 100; half of 133 truncates
    // to 66, so left is 200 - 66 = 134.
    r.FitInto(c.bounds);
    EXPECT_EQ(r, c.want) << ::testing::PrintToString(c.r);
  }
}

// False scales by 3/2 and 2/3, true by 2 and 1/2. Going up truncates toward zero, so 21 becomes
// 31; going down by 2/3 rounds toward positive infinity, so 31 gives 21 again. A negative odd edge
// does not return: -7 goes to -10 and then to -6.
TEST(Rect, ScaleUpAndDown) {
  CMvRect r(10, 10, 21, 21);
  r.ScaleUp(false);
  EXPECT_EQ(r, CMvRect(15, 15, 31, 31));
  r.ScaleDown(false);
  EXPECT_EQ(r, CMvRect(10, 10, 21, 21));
  r.ScaleUp(true);
  EXPECT_EQ(r, CMvRect(20, 20, 42, 42));
  CMvRect h(-3, -3, 3, 3);
  h.ScaleDown(true);
  // Halving rounds away from zero on both sides, -1.5 to -2 and 1.5 to 2.
  EXPECT_EQ(h, CMvRect(-2, -2, 2, 2));
  CMvRect n(-10, -7, 7, 10);
  n.ScaleUp(false);
  EXPECT_EQ(n, CMvRect(-15, -10, 10, 15));
  n.ScaleDown(false);
  EXPECT_EQ(n, CMvRect(-10, -6, 7, 10));
  // Products beyond 32 bits saturate; ScaleDown of the extremes stays in range.
  CMvRect big(kMin, -1, kMax / 2 + 1, kMax);
  big.ScaleUp(true);
  // Doubling kMax / 2 + 1 gives 2147483648, one past the range.
  EXPECT_EQ(big, CMvRect(kMin, -2, kMax, kMax));
  CMvRect ext(kMin, kMin, kMax, kMax);
  ext.ScaleDown(false);
  EXPECT_EQ(ext, CMvRect(-1431655765, -1431655765, 1431655765, 1431655765));
  ext = CMvRect(kMin, kMin, kMax, kMax);
  ext.ScaleDown(true);
  EXPECT_EQ(ext, CMvRect(kMin / 2, kMin / 2, 1073741824, 1073741824));
}

// Small ratios are written in lowest terms, while 2048 x 858, which reduces only to 1024:429,
// becomes a decimal against 1. Zero sides must not cause a division by zero. In the last row the
// width is 4294967295, more than Width() can return, so the text cannot rest on the saturated
// size.
TEST(Rect, AspectRatioText) {
  struct {
    CMvRect r;
    const char* text;
  } cases[] = {
      {{0, 0, 1920, 1080}, "16:9"}, {{0, 0, 1000, 1000}, "1:1"}, {{0, 0, 0, 5}, "0:1"},
      {{0, 0, 2048, 858}, "2.39:1"}, {{0, 0, 640, 480}, "4:3"},  {{0, 0, 858, 2048}, "1:2.39"},
      {{0, 0, 19, 1}, "19:1"},       {{0, 0, 20, 1}, "20:1"},     {{10, 10, 0, 0}, "1:1"},
      {{0, 0, 5, 0}, "1:0"},         {{0, 0, 0, 0}, "0:0"},       {{kMin, 0, kMax, 1}, "4294967295:1"},
  };
  for (const auto& c : cases)
    EXPECT_STREQ(c.r.AspectRatioText().GetText(), c.text) << ::testing::PrintToString(c.r);
}

// The order of the arguments does not matter, a zero gives the other number, and equal arguments
// at the top of the u32 range must come back intact.
TEST(Rect, GreatestCommonDivisor) {
  struct {
    u32 a, b, g;
  } cases[] = {{12, 18, 6}, {18, 12, 6}, {0, 5, 5}, {7, 7, 7}, {1920, 1080, 120},
               {17, 5, 1},  {5, 0, 5},   {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}};
  for (const auto& c : cases) EXPECT_EQ(GreatestCommonDivisor(c.a, c.b), c.g) << c.a << "," << c.b;
}

}  // namespace
