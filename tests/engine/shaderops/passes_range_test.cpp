// The range passes against double-precision references on every injected
// set. Bound: 2e-5 absolute (float rounding of the HLS divisions; no POW or
// LG2). "GaussianBlur(Range)" runs second, after "TestShader", so that unit
// 1 holds the run's source.
#include <random>

#include "pass_reference.h"

namespace pass_test {
namespace {

void FillImage(Image& im, std::mt19937& g) {
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (std::uint32_t y = 0; y < im.height; ++y)
    for (std::uint32_t x = 0; x < im.width; ++x)
      for (int c = 0; c < 4; ++c) im.At(x, y)[c] = u(g);
}

// r = 1 gives p and r = 0 gives q, in all four channels, so a caller that must keep alpha has to
// restore it.
Quad Mix(double r, const Quad& p, const Quad& q) {
  Quad o;
  for (int k = 0; k < 4; ++k) o[k] = r * p[k] + (1 - r) * q[k];
  return o;
}

TEST(RangePasses, MatchTheirReferencesOnEverySet) {
  // The third vector has to hold the reciprocals of the second: 1 / 0.5 = 2 and 1 / 0.4 = 2.5.
  const Quad mid{0.3, 0.5, 0.4, 0}, tol{0.5, 0.4, 0.5, 0}, oot{2, 2.5, 2, 0};
  const Quad contrast{1.3, 0.8, 1.1, 1.0}, pivot{0.4, 0.4, 0.4, 0.4}, gain{1.2, 0.7, 1.5, 0.9}, shift{0.1, 0.05, -0.2, 0};
  const double wt[4] = {0.8, 0.5, 0.25, 0.1};
  for (auto [w, h] : {std::pair{16u, 16u}, {24u, 10u}, {40u, 24u}}) {
    std::mt19937 g(w);
    Image src(w, h, ((w * 4 + 31) / 32) * 32, true);
    FillImage(src, g);
    Variables v = NineTap(wt[0], wt[1], wt[2], wt[3]);
    Set(v, "middleHLS", mid), Set(v, "toleranceHLS", tol), Set(v, "oneOverToleranceHLS", oot);
    Set(v, "center", {4, 4, 4, 4}), Set(v, "side", {2, 2, 2, 2}), Set(v, "corner", {1, 1, 1, 1});
    Set(v, "invSum", {1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16});
    Set(v, "contrast", contrast), Set(v, "gain", gain), Set(v, "shift", shift);
    Quad neg;
    // Folds the pivot into one offset: x * c - p * (c - 1) leaves x = p in place. With a contrast
    // of 1.3 and a pivot of 0.4 the offset is -0.12, and 0.4 * 1.3 - 0.12 = 0.4.
    for (int k = 0; k < 4; ++k) neg[k] = -pivot[k] * (contrast[k] - 1);
    Set(v, "negPivotCM1", neg);
    auto c = [&](int x, int y) {
      const float* p = src.At(x, y);
      return Quad{p[0], p[1], p[2], p[3]};
    };
    // The mask comes from the averaged neighbourhood in the source, while the adjustment acts on
    // the pixel itself.
    auto R = [&](int x, int y) { return RangeMask(Hls(NeighbourAverage(src, x, y, 4, 2, 1, 1.0 / 16)), mid, tol, oot); };
    CheckPass("Contrast(Range)", src, v, [&](int x, int y) {
      Quad p = c(x, y);
      for (int k = 0; k < 4; ++k) p[k] = p[k] * contrast[k] + neg[k];
      return Mix(R(x, y), p, c(x, y));
    }, 2e-5);
    CheckPass("Gain(Range)", src, v, [&](int x, int y) {
      Quad p = c(x, y);
      for (int k = 0; k < 4; ++k) p[k] *= gain[k];
      return Mix(R(x, y), p, c(x, y));
    }, 2e-5);
    CheckPass("HLS(Range)", src, v, [&](int x, int y) {
      const Quad hls = Hls(c(x, y));
      // The pass has one shift per component. Each goes into the first zone of Recompose, and only
      // that zone's result is used.
      const Quad sh{shift[0], 0, 0, 0}, sl{shift[1], 0, 0, 0}, ss{shift[2], 0, 0, 0};
      Quad p = Recompose(hls, sh, sl, ss)[0];
      Quad o = Mix(R(x, y), p, c(x, y));
      // Contrast and gain adjust alpha too; this pass keeps the source's.
      o[3] = c(x, y)[3];
      return o;
    }, 2e-5);
    // Blur of unit 0 (a copy of the source) where the source's range says.
    // The blur's own normalisation; the range average's weights move to
    // invSumRange.
    const double blurSum = 1 / (1 + 2 * (wt[0] + wt[1] + wt[2] + wt[3]));
    // This overwrites the 1 / 16 that the three passes above rely on, so they have to be checked
    // first.
    Set(v, "invSum", {blurSum, blurSum, blurSum, blurSum});
    Set(v, "invSumRange", {1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16});
    auto pix = [&](int x, int y, int ch) { return double(src.At(x, y)[ch]); };
    for (const InjectedSet& set : InjectedSets()) {
      CMvCPUShaderExecutor ex;
      if (!Inject(ex, set)) continue;
      SCOPED_TRACE(set.name);
      Image dst(w, h, ((w * 4 + 31) / 32) * 32, true);
      // The names run in this order, and the blur needs a pass before it.
      CMvString names[2] = {"TestShader", "GaussianBlur(Range)"};
      ASSERT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), names, 2, &v, true, 1, nullptr, 0, 0, nullptr, 0));
      for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
          Quad blur;
          for (int ch = 0; ch < 4; ++ch) blur[ch] = NineTapAt(pix, w, h, x, y, ch, true, wt);
          // The blurred colour shows where the source is in range and the source itself elsewhere.
          const Quad want = Mix(R(x, y), blur, c(x, y));
          for (int ch = 0; ch < 4; ++ch) ASSERT_NEAR(dst.At(x, y)[ch], want[ch], 2e-5) << x << "," << y;
        }
    }
  }
}

// An empty range returns the unadjusted input; alone, the blur pass has no
// texture on unit 1 and the run fails.
TEST(RangePasses, AnEmptyRangeReturnsTheInput) {
  Image src(16, 16, 64, true);
  std::mt19937 g(2);
  FillImage(src, g);
  Variables v = NineTap(1, 1, 1, 1);
  // Zero tolerances make the mask 0 everywhere; the reciprocals stay finite so that no NaN can
  // arise from them.
  Set(v, "toleranceHLS", {0, 0, 0, 0}), Set(v, "oneOverToleranceHLS", {1, 1, 1, 1});
  // Strong settings, so that even a small leak of the adjusted colour would break the exact
  // comparison.
  Set(v, "gain", {3, 3, 3, 3}), Set(v, "contrast", {3, 3, 3, 3}), Set(v, "shift", {0.5, 0.2, 0.2, 0});
  for (const char* name : {"Contrast(Range)", "Gain(Range)", "HLS(Range)"}) {
    CMvCPUShaderExecutor ex;
    Image dst(16, 16, 64, true);
    CMvString n(name);
    ASSERT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, nullptr, 0));
    for (std::uint32_t y = 0; y < 16; ++y)
      for (std::uint32_t x = 0; x < 16; ++x) ASSERT_EQ(std::memcmp(dst.At(x, y), src.At(x, y), 16), 0) << name;
  }
  CMvCPUShaderExecutor ex;
  // The destination starts at 5, a value unlike the source, so that any write by the failing run
  // would show.
  Image dst(16, 16, 64, true, 5.0f);
  const auto bytes = dst.Bytes();
  CMvString n("GaussianBlur(Range)");
  EXPECT_FALSE(ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, nullptr, 0));
  // A run that fails must leave the destination as it was, down to the last bit.
  EXPECT_TRUE(SameBits(bytes, dst.Bytes()));
}

}  // namespace
}  // namespace pass_test
