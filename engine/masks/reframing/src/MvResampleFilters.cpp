// The resampling filters, in single precision with the constants written
// out as the engine has always used them.
#include <cmath>

#include "tinctor/reframing/MvWarp.h"

namespace {
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kThird = 0.33333334f;
constexpr float kSevenSixths = 1.1666666f;
constexpr float kSevenEighteenths = 0.38888887f;
constexpr float kEightNinths = 0.8888889f;
constexpr float kSixteenNinths = 1.7777778f;
constexpr float kTenThirds = 3.3333333f;

// Divides by zero at t = 0, so callers must handle that point themselves.
float Sinc(float t) {
  const float a = kPi * t;
  return std::sin(a) / a;
}
}  // namespace

// The interval is half open, so a position exactly halfway between two pixels counts for one of
// them and not for both.
float ResampleFilterBox(float x) { return (x >= -0.5f && x < 0.5f) ? 1.0f : 0.0f; }

float ResampleFilterTriangle(float x) {
  if (x < -1.0f) return 0.0f;
  if (x < 0.0f) return x + 1.0f;
  if (x < 1.0f) return 1.0f - x;
  return 0.0f;
}

float ResampleFilterGaussian(float x) {
  if (std::fabs(x) < 1.0f) return 0.7978846f * std::exp(-2.0f * x * x);
  return 0.0f;
}

float ResampleFilterBlackman(float x) {
  if (std::fabs(x) < 1.0f) return 0.42f + 0.5f * std::cos(kPi * x) + 0.08f * std::cos(kTwoPi * x);
  return 0.0f;
}

float ResampleFilterHermite(float x) {
  if (x < -1.0f || x >= 1.0f) return 0.0f;
  return (2.0f * std::fabs(x) - 3.0f) * x * x + 1.0f;
}

// Unlike the plain Hermite filter this does not fall to zero at the edge: close to |x| = 1 it is
// still 1 - 0.92 = 0.08.
float ResampleFilterHermite092(float x) {
  if (x < -1.0f || x >= 1.0f) return 0.0f;
  return 0.92f * (2.0f * std::fabs(x) - 3.0f) * x * x + 1.0f;
}

// Gives 1 at 0 and 0 at 1 and 2, so unshifted pixels keep their value. Halfway, the four weights
// are -0.125, 0.625, 0.625 and -0.125, which add up to 1.
float ResampleFilterCubic(float x) {
  const float a = std::fabs(x);
  if (a < 1.0f) return a * a * a - 2.0f * x * x + 1.0f;
  if (a < 2.0f) return -a * a * a + 5.0f * x * x - 8.0f * a + 4.0f;
  return 0.0f;
}

float ResampleFilterCatmullRom(float x) {
  if (x < -2.0f || x >= 2.0f) return 0.0f;
  const float a = std::fabs(x);
  if (a < 1.0f) return 0.5f * (3.0f * a * a * a - 5.0f * x * x + 2.0f);
  return 0.5f * (-a * a * a + 5.0f * x * x - 8.0f * a + 4.0f);
}

// Softens even without a shift: about 0.889 at 0 and 0.056 at a distance of 1, together 1.
float ResampleFilterMitchell(float x) {
  if (x < -2.0f || x >= 2.0f) return 0.0f;
  const float a = std::fabs(x);
  if (a < 1.0f) return kSevenSixths * a * a * a - 2.0f * x * x + kEightNinths;
  return -kSevenEighteenths * a * a * a + 2.0f * x * x - kTenThirds * a + kSixteenNinths;
}

float ResampleFilterLanczos3(float x) {
  // Tested first, because Sinc would compute 0 / 0 here.
  if (x == 0.0f) return 1.0f;
  if (std::fabs(x) > 3.0f) return 0.0f;
  return Sinc(x) * Sinc(x * kThird);
}

// An index of 10 or more selects the box filter. The order of the table is part of the interface:
// MeasureFootprint asks for the cubic filter as number 6. The support is the filter's radius, not
// its width.
MvResampleFilterFn GetResampleFilter(u32 index, double* support) {
  struct Entry {
    MvResampleFilterFn fn;
    double support;
  };
  static const Entry kFilters[10] = {
      {ResampleFilterBox, 0.5},     {ResampleFilterTriangle, 1.0},   {ResampleFilterGaussian, 1.0},
      {ResampleFilterBlackman, 1.0}, {ResampleFilterHermite, 1.0},    {ResampleFilterHermite092, 1.0},
      {ResampleFilterCubic, 2.0},    {ResampleFilterCatmullRom, 2.0}, {ResampleFilterMitchell, 2.0},
      {ResampleFilterLanczos3, 3.0},
  };
  const Entry& e = kFilters[index < 10 ? index : 0];
  if (support) *support = e.support;
  return e.fn;
}
