/*
 * Checks the resampling filters as plain functions of a signed distance, and the selector that
 * maps an index to a filter and its support. The value tests aim at the points where a filter's
 * pieces begin and end, since that is where a changed comparison shows. The remaining tests cover
 * out-of-range indexes and symmetry.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tinctor/reframing/MvWarp.h"

namespace {

// The box is 1 at -0.5 and 0 at 0.5, so its interval is half open and a sample on the border of
// two adjacent boxes counts once. At 1.5 the cubic gives -0.125 and Catmull-Rom half of that:
// weights may be negative.
TEST(ResampleFilters, ValuesAtTheEdgesOfTheirPieces) {
  struct Case {
    u32 index;
    float x, expect;
  } cases[] = {
      {0, -0.5f, 1.0f},  {0, 0.5f, 0.0f},   {0, 0.0f, 1.0f},    {1, -0.5f, 0.5f},  {1, 0.5f, 0.5f},
      {1, -1.0f, 0.0f},  {1, 1.0f, 0.0f},   {2, 1.0f, 0.0f},    {2, -1.0f, 0.0f},  {2, 0.0f, 0.7978846f},
      {3, 1.0f, 0.0f},   {3, -1.0f, 0.0f},  {3, 0.0f, 1.0f},    {4, 0.5f, 0.5f},   {4, -1.0f, 0.0f},
      {5, 0.5f, 0.54f},  {6, 0.0f, 1.0f},   {6, 1.0f, 0.0f},    {6, 1.5f, -0.125f}, {6, 2.0f, 0.0f},
      {7, 0.0f, 1.0f},   {7, 1.5f, -0.0625f}, {7, -2.0f, 0.0f}, {8, 0.0f, 0.8888889f}, {8, 2.0f, 0.0f},
      {9, 0.0f, 1.0f},   {9, 3.5f, 0.0f},   {9, -3.5f, 0.0f},
  };
  for (const Case& c : cases) {
    double support = 0;
    const MvResampleFilterFn f = GetResampleFilter(c.index, &support);
    EXPECT_NEAR(f(c.x), c.expect, 2e-7f) << "filter " << c.index << " at " << c.x;
  }
  // Mitchell's two pieces meet at 1; the fractions are the single-precision ones.
  EXPECT_NEAR(ResampleFilterMitchell(1.0f), 1.1666666f - 2.0f + 0.8888889f, 2e-7f);
}

// The end at 3 belongs to the filter. A sine of exactly 3 pi would be 0, but the rounded float pi
// leaves a tiny nonzero product, and the exact comparison needs the same order of float operations
// as here.
TEST(ResampleFilters, LanczosIsTheRoundedProductAtThree) {
  const float a = 3.1415927f * 3.0f, b = 3.1415927f * (3.0f * 0.33333334f);
  const float expect = (std::sin(a) / a) * (std::sin(b) / b);
  EXPECT_EQ(ResampleFilterLanczos3(3.0f), expect);
  EXPECT_EQ(ResampleFilterLanczos3(-3.0f), expect);
  EXPECT_NE(expect, 0.0f);
  EXPECT_EQ(ResampleFilterLanczos3(3.0001f), 0.0f);
}

TEST(ResampleFilters, SelectorSupportsAndFallback) {
  struct Case {
    u32 index;
    MvResampleFilterFn fn;
    double support;
  } cases[] = {
      {0, ResampleFilterBox, 0.5},         {1, ResampleFilterTriangle, 1},  {2, ResampleFilterGaussian, 1},
      {3, ResampleFilterBlackman, 1},      {4, ResampleFilterHermite, 1},   {5, ResampleFilterHermite092, 1},
      {6, ResampleFilterCubic, 2},         {7, ResampleFilterCatmullRom, 2}, {8, ResampleFilterMitchell, 2},
      {9, ResampleFilterLanczos3, 3},      {10, ResampleFilterBox, 0.5},    {0xFFFFFFFFu, ResampleFilterBox, 0.5},
  };
  for (const Case& c : cases) {
    // Starts at a value no filter has, so a selector that fails to write the support is noticed.
    double support = -1;
    EXPECT_EQ(GetResampleFilter(c.index, &support), c.fn) << c.index;
    EXPECT_EQ(support, c.support) << c.index;
  }
}

// Every filter is even (the pieces are tested on the signed x, but the
// functions agree away from the half-open ends).
TEST(ResampleFilters, EvenAwayFromTheEnds) {
  for (u32 i = 0; i < 10; ++i) {
    double support = 0;
    const MvResampleFilterFn f = GetResampleFilter(i, &support);
    // The start and step keep the samples off the piece ends: the box is tried at about 0.03,
    // 0.14, 0.25, 0.36 and 0.47, never at 0.5.
    for (float x = 0.03f; x < support; x += 0.11f) EXPECT_EQ(f(x), f(-x)) << i << " at " << x;
  }
}

}  // namespace
