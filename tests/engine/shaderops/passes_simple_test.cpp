// The simple adjustment passes against double-precision references on
// every injected set. Bounds: 2e-5 absolute (HLS divisions), and for
// "Gamma" 2e-6 + 7e-4 x |value| (the power operation: LG2.s's reciprocal
// estimate moves log2 by up to 3.5e-4, times gamma <= 2.5 and ln 2, plus
// 1e-4 in POW.s's 2^f).
#include <random>

#include "pass_reference.h"
#include "tinctor/shaderops/shader_passes.h"

namespace pass_test {
namespace {

// Widens the four stored floats to double, so a reference starts from exactly the value the pass
// reads and only the pass's own rounding counts against the bound.
Quad Px(Image& im, int x, int y) {
  const float* p = im.At(x, y);
  return Quad{p[0], p[1], p[2], p[3]};
}

TEST(SimplePasses, MatchTheirReferencesOnEverySet) {
  const Quad gain{1.2, 0.8, 1.5, 0.5}, gamma{2.2, 0.45, 1.8, 1}, contrast{1.3, 0.7, 1.1, 1}, shift{0.15, -0.1, 0.2, 0};
  const Quad lum{0.2126, 0.7152, 0.0722, 0}, desat{0.299, 0.587, 0.114, 0.2}, newAlpha{0.625, 0, 0, 0};
  const Quad sat{0.6, 0.6, 0.6, 1}, yw{3, 4.5, 30.5, 0}, xz{5, 2.5, 20.5, 0}, rcp{0.1, 0.5, 0.5, 0};
  // The third Image argument is w * 4 rounded up to a multiple of 32, giving 64, 96 and 160 here.
  // The 40-wide size is needed by passes whose pattern lies further right: the window's right edge
  // and the second 32-pixel cell of the checker.
  for (auto [w, h] : {std::pair{16u, 16u}, {24u, 10u}, {40u, 24u}}) {
    std::mt19937 g(w);
    // The range runs past 0 and 1 on both sides, so clamps and signed powers are exercised.
    std::uniform_real_distribution<float> u(-0.2f, 1.2f);
    Image src(w, h, ((w * 4 + 31) / 32) * 32, true);
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x)
        for (int c = 0; c < 4; ++c) src.At(x, y)[c] = u(g);
    // It also sets the scale of the bounds below: linear passes get 2e-6 x 1006, and the bleach
    // bypass, which multiplies two colour terms, gets the factor twice.
    src.At(0, 0)[0] = 1005.0f;  // a readout value
    Variables v;
    Set(v, "gain", gain), Set(v, "gamma", gamma), Set(v, "contrast", contrast), Set(v, "shift", shift);
    Quad neg;
    // With pivot 0.4, c * contrast + neg equals (c - 0.4) * contrast + 0.4. For contrast 1.3, neg
    // is -0.12 and an input of 0.4 gives 0.52 - 0.12 = 0.4, unchanged.
    for (int k = 0; k < 4; ++k) neg[k] = -0.4 * (contrast[k] - 1);
    Set(v, "negPivotCM1", neg), Set(v, "luminance", lum), Set(v, "saturation", sat), Set(v, "desatCoeffs", desat);
    Set(v, "newAlpha", newAlpha), Set(v, "windowYW", yw), Set(v, "windowXZ", xz), Set(v, "rcpHeightAA", rcp);
    auto px = [&](int x, int y) { return Px(src, x, y); };
    CheckPass("Gain", src, v, [&](int x, int y) {
      Quad c = px(x, y);
      for (int k = 0; k < 4; ++k) c[k] *= gain[k];
      return c;
    }, 2e-6 * 1006);
    CheckPass("Contrast", src, v, [&](int x, int y) {
      Quad c = px(x, y);
      for (int k = 0; k < 4; ++k) c[k] = c[k] * contrast[k] + neg[k];
      return c;
    }, 2e-6 * 1006);
    CheckPass("HLS", src, v, [&](int x, int y) {
      const Quad c = px(x, y);
      // Recompose takes one quad each for the H, L and S shifts, with a lane per zone, and returns
      // a colour per zone. This pass has a single zone, so only lane 0 is filled and result 0
      // taken.
      Quad o = Recompose(Hls(c), {shift[0], 0, 0, 0}, {shift[1], 0, 0, 0}, {shift[2], 0, 0, 0})[0];
      o[3] = c[3];
      return o;
    }, 2e-5);
    CheckPass("bleachBypass", src, v, [&](int x, int y) {
      Quad c = px(x, y);
      const double Y = c[0] * lum[0] + c[1] * lum[1] + c[2] * lum[2];
      // Luma acts as a multiply layer over the desaturated colour. The luminance weights sum to 1,
      // so a grey of 0.5 gives 0.5 * 0.5 * 1.2 = 0.3 in red.
      for (int k = 0; k < 3; ++k) c[k] = Y * (Y + sat[k] * (c[k] - Y)) * gain[k];
      return c;
    }, 2e-6 * 1006 * 1006);
    CheckPass("ColorToAlpha", src, v, [&](int x, int y) {
      Quad c = px(x, y);
      // The clamp holds even the 1005 pixel to an alpha of 1, so this bound needs no scaling.
      c[3] = Sat(c[0] * desat[0] + c[1] * desat[1] + c[2] * desat[2] + c[3] * desat[3]);
      return c;
    }, 2e-6);
    CheckPass("HDRLayer", src, v, [&](int x, int y) {
      Quad c = px(x, y);
      for (int k = 0; k < 3; ++k) c[k] *= gain[k];
      c[3] = newAlpha[0];
      return c;
    }, 2e-6 * 1006);
    CheckPass("FloatingWindow", src, v, [&](int x, int y) {
      Quad c = px(x, y);
      // t is not clamped: with 16 rows it reaches 1.55, and the edges continue in a straight line
      // beyond their windowYW positions.
      const double t = (y + 0.5) * rcp[0];
      double m[4];
      // Lane 1 is the left edge and lane 2 the right; the other two do not enter the result. A
      // reciprocal of 0.5 makes each edge a two-pixel ramp: in row 0, t is 0.05 and the left edge
      // 2.6, so x = 3 gets (3.5 - 2.6) * 0.5 = 0.45.
      for (int k = 0; k < 4; ++k) m[k] = Sat((x + 0.5 - (t * yw[k] + (1 - t) * xz[k])) * rcp[k]);
      const double vv = Sat(m[1] - m[2]);
      for (int k = 0; k < 3; ++k) c[k] *= vv;
      return c;
    }, 2e-6 * 1006);
    // RedToGray, known by its key.
    CheckPass("#0E8D0B34", src, v, [&](int x, int y) {
      const Quad c = px(x, y);
      // The readout value 1005 becomes 0.005, while ordinary pixels land near -1, since nothing is
      // clamped.
      const double r = (c[0] - 1000) * 0.001;
      return Quad{r, r, r, c[3]};
    }, 2e-6);
    CheckPass("MORVEK.BadTexture", src, v, [&](int x, int y) {
      const double p[2] = {x + 0.5, y + 0.5};
      // b0 and b1 are the parities of the 32-pixel cell in x and y. Where they differ, k is 1 and
      // two 64-pixel ramps show; elsewhere the result is plain red. Of these sizes only the
      // 40-wide one reaches a second cell: at (32, 0) vv is 32.5 / 64 + 0.5 / 64, about 0.516.
      const double b0 = Frc(std::floor(p[0] * 0.03125) * 0.5) * 2, b1 = Frc(std::floor(p[1] * 0.03125) * 0.5) * 2;
      const double k = std::abs(b0 - b1);
      const double vv = k * (Frc(p[0] * 0.015625) + Frc(p[1] * 0.015625));
      return Quad{1, vv, vv, 1};
    }, 2e-6);
    for (const InjectedSet& set : InjectedSets()) {
      CMvCPUShaderExecutor ex;
      if (!Inject(ex, set)) continue;
      SCOPED_TRACE(set.name);
      Image dst(w, h, ((w * 4 + 31) / 32) * 32, true);
      CMvString n("Gamma");
      ASSERT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, nullptr, 0));
      for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
          const Quad c = px(x, y);
          for (int k = 0; k < 3; ++k) {
            // The power applies to the magnitude and the sign is put back. 1005 to the 2.2 is
            // about 4e6, which is why the tolerance has to grow with the expected value.
            const double want = c[k] == 0 ? 0 : (c[k] < 0 ? -1 : 1) * std::pow(std::abs(c[k]), gamma[k]);
            ASSERT_NEAR(dst.At(x, y)[k], want, 2e-6 + 7e-4 * std::abs(want)) << x << "," << y;
          }
          ASSERT_EQ(dst.At(x, y)[3], float(c[3]));
        }
    }
  }
}

// The hue curve from unit 2: a 2-D lookup row read linearly at the hue.
TEST(SimplePasses, HueSatCurveReadsItsLookupRow) {
  std::vector<float> row(1024 * 4);
  // Each channel has its own phase, so reading any but the first gives a different curve. The
  // row's ends differ too (0.5 against about 0.14), so wrapping around would show.
  for (int i = 0; i < 1024; ++i)
    for (int c = 0; c < 4; ++c) row[i * 4 + c] = float(0.5 + 0.5 * std::sin(i / 100.0 + c));
  const Quad lum{0.299, 0.587, 0.114, 0}, rso{1.5, -0.2, 0, 0};
  Variables v;
  Set(v, "luminance", lum), Set(v, "rangeScaleOffset", rso);
  std::mt19937 g(9);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  Image src(24, 10, 96, true);
  for (std::uint32_t y = 0; y < 10; ++y)
    for (std::uint32_t x = 0; x < 24; ++x)
      for (int c = 0; c < 4; ++c) src.At(x, y)[c] = u(g);
  for (const InjectedSet& set : InjectedSets()) {
    CMvCPUShaderExecutor ex;
    if (!Inject(ex, set)) continue;
    SCOPED_TRACE(set.name);
    // The binding belongs to the executor, and each set gets a new one, so it is repeated before
    // every Run.
    ASSERT_TRUE(ex.BindTexture(2, 1024, 1, 1, kShaderTexture2D, 4, row.data(), false));
    Image dst(24, 10, 96, true);
    CMvString n("HueSatCurve");
    ASSERT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, nullptr, 0));
    for (std::uint32_t y = 0; y < 10; ++y)
      for (std::uint32_t x = 0; x < 24; ++x) {
        const Quad c = Px(src, x, y);
        const double hue = Hls(c)[0];
        // The scale and offset cancel the half-texel shift, leaving hue * 1023.75; a hue of 0.5
        // reads 511.875, between texels 511 and 512. The upper clamp of 1022.99 keeps i + 1 inside
        // the row.
        const double uu = std::clamp((hue * 0.999755859375 + 0.00048828125) * 1024 - 0.5, 0.0, 1024 - 1.01);
        const int i = int(uu);
        const double k = row[i * 4] + (row[(i + 1) * 4] - double(row[i * 4])) * (uu - i);
        // f scales the distance from luma: 1 keeps the colour, 0 gives grey, and low curve values
        // make it negative, down to -0.2, which inverts the chroma.
        const double f = k * rso[0] + rso[1];
        const double Y = c[0] * lum[0] + c[1] * lum[1] + c[2] * lum[2];
        for (int ch = 0; ch < 3; ++ch) ASSERT_NEAR(dst.At(x, y)[ch], (c[ch] - Y) * f + Y, 2e-5) << x << "," << y;
        ASSERT_EQ(dst.At(x, y)[3], float(c[3]));
      }
  }
  // Without its lookup the pass fails.
  CMvCPUShaderExecutor ex;
  Image dst(24, 10, 96, true);
  CMvString n("HueSatCurve");
  EXPECT_FALSE(ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, nullptr, 0));
}

TEST(SimplePasses, RedToGrayIsFoundByItsKeyOnly) {
  const std::string name = NameForKey(0x0E8D0B34u);
  ASSERT_FALSE(name.empty());
  // Hashing the name returned for the key must give the key back, or the lookup by name below
  // could not reach the pass.
  EXPECT_EQ(CMvString(name.c_str()).GetHash(true), 0x0E8D0B34u);
  EXPECT_NE(FindShaderPass(CMvString(name.c_str())), nullptr);
  EXPECT_EQ(FindShaderPass(CMvString("RedToGray")), nullptr);
}

TEST(SimplePasses, EdgeCases) {
  Variables v;
  // In row 0, t is 0.005, which puts the left edge at 9.96 and the right edge at 2.99. The left
  // ramp is then never above the right one, and their difference clamps to 0.
  Set(v, "gamma", {2, 2, 2, 1}), Set(v, "windowYW", {0, 2, 1, 0}), Set(v, "windowXZ", {0, 10, 3, 0});
  Set(v, "rcpHeightAA", {0.01, 1, 1, 0});
  Image src(16, 8, 64, true, 0.75f), dst(16, 8, 64, true);
  src.At(0, 0)[0] = -0.5f;
  CMvCPUShaderExecutor ex;
  CMvString gammaName("Gamma");
  ASSERT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), &gammaName, 1, &v, true, 1, nullptr, 0, 0, nullptr, 0));
  EXPECT_NEAR(dst.At(0, 0)[0], -0.25f, 1e-4);
  // Right edge left of the left edge: the whole row goes black.
  CMvString window("FloatingWindow");
  ASSERT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), &window, 1, &v, true, 1, nullptr, 0, 0, nullptr, 0));
  // dst still held the gamma result, so zeros prove the row was written. The negative pixel may
  // give -0.0, which compares equal to 0.
  for (std::uint32_t x = 0; x < 16; ++x) EXPECT_EQ(dst.At(x, 0)[0], 0.0f);
  CMvString bad("MORVEK.BadTexture");
  ASSERT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), &bad, 1, &v, true, 1, nullptr, 0, 0, nullptr, 0));
  // The first pixel lies in a cell of equal parity, so it is opaque red whatever the source holds.
  EXPECT_EQ(dst.At(0, 0)[0], 1.0f);
  EXPECT_EQ(dst.At(0, 0)[1], 0.0f);
  EXPECT_EQ(dst.At(0, 0)[2], 0.0f);
  EXPECT_EQ(dst.At(0, 0)[3], 1.0f);
}

}  // namespace
}  // namespace pass_test
