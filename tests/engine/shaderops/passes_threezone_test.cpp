// The three-zone passes against double-precision references on every
// injected set. Bound: 2e-5 absolute (float rounding of the HLS divisions;
// no POW or LG2).
#include <random>

#include "pass_reference.h"

namespace pass_test {
namespace {

struct Zones {
  double wL, wM, wH;
};
// The weights sum to 1 only while wL + wH stays at or below 1. With rl 2, mh 0.6 and r1 2.5, a
// luma of 0.25 gives 0.5, 0.5 and 0. A luma of 1.2 gives wH = 0.6 * 2.5 = 1.5 because the clamp
// comes before the multiplication; wM stops at 0 and the total is 1.5.
Zones Weights(const Quad& c, double rl, double mh, double r1) {
  const double Y = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
  Zones z;
  z.wL = Sat(1 - Y * rl), z.wH = Sat(Y - mh) * r1, z.wM = Sat(1 - z.wL - z.wH);
  return z;
}

TEST(ThreeZonePasses, MatchTheirReferencesOnEverySet) {
  const Quad gain[3] = {{1.2, 0.9, 1.1, 1}, {0.8, 1.3, 1.0, 1}, {1.05, 1.0, 0.7, 1}};
  const Quad contrast[3] = {{1.3, 0.8, 1.1, 1}, {0.9, 1.2, 1.4, 1}, {1.1, 1.1, 0.6, 1}};
  const Quad sh{0.1, -0.05, 0.2, 0}, sl{0.05, -0.1, 0.15, 0}, ss{-0.2, 0.1, 0.05, 0};
  // The low weight ends at luma 0.5 and the high one starts at 0.6, so lumas between them are
  // purely mid. r1 is derived from mh so that wH reaches 1 at luma 1.
  const double rl = 2.0, mh = 0.6, r1 = 1 / (1 - mh), pivot = 0.4;
  const char* zone[3] = {"Low", "Mid", "High"};
  for (auto [w, h] : {std::pair{16u, 16u}, {24u, 10u}}) {
    std::mt19937 g(w);
    std::uniform_real_distribution<float> u(-0.1f, 1.2f);
    Image src(w, h, ((w * 4 + 31) / 32) * 32, true);
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x)
        for (int c = 0; c < 4; ++c) src.At(x, y)[c] = u(g);
    Variables v;
    for (int k = 0; k < 3; ++k) {
      Set(v, std::string("gain") + zone[k], gain[k]);
      Set(v, std::string("contrast") + zone[k], contrast[k]);
      Quad neg;
      // This folds the pivot into one addend, so the pass's multiply and add equals the (s -
      // pivot) * contrast + pivot form used by the reference.
      for (int c = 0; c < 4; ++c) neg[c] = -pivot * (contrast[k][c] - 1);
      Set(v, std::string("negPivot") + zone[k] + "CM1", neg);
    }
    // Each vector holds one HLS component, with its low, mid and high shifts in lanes 0 to 2.
    Set(v, "shiftLoMidHi_H", sh), Set(v, "shiftLoMidHi_L", sl), Set(v, "shiftLoMidHi_S", ss);
    Set(v, "rcpLowMid", {rl, 0, 0, 0}), Set(v, "midHigh", {mh, 0, 0, 0}), Set(v, "rcpOneMinusMidHigh", {r1, 0, 0, 0});
    auto c = [&](int x, int y) {
      const float* p = src.At(x, y);
      return Quad{p[0], p[1], p[2], p[3]};
    };
    // The weights come from the source pixel, not from the adjusted colours, so all three zones
    // are mixed by the same luma. Alpha is blended with the rest and then replaced by the
    // source's.
    auto blend = [&](const Quad& s, const Quad z[3]) {
      const Zones wz = Weights(s, rl, mh, r1);
      Quad o;
      for (int k = 0; k < 4; ++k) o[k] = wz.wL * z[0][k] + wz.wM * z[1][k] + wz.wH * z[2][k];
      o[3] = s[3];
      return o;
    };
    CheckPass("Gain(LMH)", src, v, [&](int x, int y) {
      const Quad s = c(x, y);
      Quad z[3];
      for (int k = 0; k < 3; ++k)
        for (int ch = 0; ch < 4; ++ch) z[k][ch] = s[ch] * gain[k][ch];
      return blend(s, z);
    }, 2e-5);
    CheckPass("Contrast(LMH)", src, v, [&](int x, int y) {
      const Quad s = c(x, y);
      Quad z[3];
      for (int k = 0; k < 3; ++k)
        for (int ch = 0; ch < 4; ++ch) z[k][ch] = (s[ch] - pivot) * contrast[k][ch] + pivot;
      return blend(s, z);
    }, 2e-5);
    CheckPass("HLS(LMH)", src, v, [&](int x, int y) {
      const Quad s = c(x, y);
      // One HLS decomposition serves all three zones; Recompose returns their colours in the order
      // of the weights.
      const auto rgb = Recompose(Hls(s), sh, sl, ss);
      const Quad z[3] = {rgb[0], rgb[1], rgb[2]};
      return blend(s, z);
    }, 2e-5);
  }
}

// Equal zones with weights summing to 1 are a plain gain; above 1 the
// luma still gets a high weight of at least (1 - midHigh) x its reciprocal.
TEST(ThreeZonePasses, EqualZonesAreAPlainGain) {
  Variables v;
  for (const char* z : {"gainLow", "gainMid", "gainHigh"}) Set(v, z, {1.5, 0.5, 2, 1});
  Set(v, "rcpLowMid", {2, 0, 0, 0}), Set(v, "midHigh", {0.5, 0, 0, 0}), Set(v, "rcpOneMinusMidHigh", {2, 0, 0, 0});
  Image src(16, 8, 64, true), dst(16, 8, 64, true);
  // Only row 0 carries the ramp, from 0 to 0.9, and only that row is compared. The pixels are
  // grey, so luma equals the channel value.
  for (std::uint32_t x = 0; x < 16; ++x)
    for (int c = 0; c < 4; ++c) src.At(x, 0)[c] = 0.06f * x;
  CMvCPUShaderExecutor ex;
  CMvString n("Gain(LMH)");
  ASSERT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, nullptr, 0));
  const double g[3] = {1.5, 0.5, 2};
  for (std::uint32_t x = 0; x < 16; ++x) {
    const Zones z = Weights({0.06 * x, 0.06 * x, 0.06 * x, 0}, 2, 0.5, 2);
    // Above 1 the mid weight can no longer make up the difference, and the result would be the
    // gain times that total.
    if (z.wL + z.wH > 1) continue;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(dst.At(x, 0)[c], src.At(x, 0)[c] * g[c], 1e-6) << x;
    EXPECT_EQ(dst.At(x, 0)[3], src.At(x, 0)[3]);
  }
}

}  // namespace
}  // namespace pass_test
