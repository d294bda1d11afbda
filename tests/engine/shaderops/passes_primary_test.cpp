// "Grading", "Grading2" and "Grading3" against double-precision references
// of their formulas, on every injected instruction set. Bound: 2e-5 absolute
// on values near [0, 1] (float rounding, mostly of the hue divisions by D;
// these passes use no POW or LG2; fused and unfused sets stay under 5e-6).
#include <random>

#include "pass_reference.h"

namespace pass_test {
namespace {

constexpr double kBound = 2e-5;

// Draws four values, sets them as the variable n and returns the same numbers, so pass and
// reference share their parameters. The braces fix the order of the draws from left to right.
Quad Q(Variables& v, const std::string& n, std::mt19937& g, double lo, double hi) {
  std::uniform_real_distribution<double> u(lo, hi);
  Quad q{u(g), u(g), u(g), u(g)};
  v.Set4(n, q[0], q[1], q[2], q[3]);
  return q;
}
// The special pixels sit at fixed places, so the image must be at least 4 wide and 4 high. They
// are written last, over the random values.
void FillImage(Image& im, std::mt19937& g) {
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (std::uint32_t y = 0; y < im.height; ++y)
    for (std::uint32_t x = 0; x < im.width; ++x)
      for (int c = 0; c < 4; ++c) im.At(x, y)[c] = u(g);
  // Grey, black and white pixels.
  for (int c = 0; c < 3; ++c) im.At(1, 1)[c] = 0.4f, im.At(2, 3)[c] = 0.0f, im.At(3, 2)[c] = 1.0f;
}

// The reference's own copy of what MakeParams puts into the variables; the two must stay in step.
struct Params {
  Quad cg[4], og[4], sh, sl, ss, rl, mh, r1, mid, tol, oot, sat, lum;
  // The weights of the 3x3 average: one centre, four sides and four corners give 4 + 4 * 2 + 4 * 1
  // = 16, hence 1 / 16.
  double center = 4, side = 2, corner = 1, invSum = 1.0 / 16;
};

// Pass third for "Grading3", whose offsets are read under another variable name. The order of the
// draws decides each value, so a new draw in the middle changes all the later ones.
Params MakeParams(Variables& v, std::mt19937& g, bool third) {
  Params p;
  const char* zones[4] = {"Low", "Mid", "High", "Custom"};
  for (int k = 0; k < 4; ++k) {
    p.cg[k] = Q(v, std::string("contrastGain") + zones[k], g, 0.5, 1.5);
    p.og[k] = Q(v, std::string(third ? "offsetGainMPivotCG" : "offsetGain") + zones[k], g, 0.3, 0.7);
  }
  p.sh = Q(v, "shiftLoMidHiCu_H", g, -0.2, 0.2);
  p.sl = Q(v, "shiftLoMidHiCu_L", g, -0.2, 0.2);
  p.ss = Q(v, "shiftLoMidHiCu_S", g, -0.2, 0.2);
  p.rl = Q(v, "rcpLowMid", g, 1.0, 3.0);
  p.mh = Q(v, "midHigh", g, 0.5, 0.8);
  // The midHigh value stays below 0.8, so the divisor is at least 0.2 and the reciprocal at most
  // about 5.
  p.r1 = {1 / (1 - p.mh[0]), 0, 0, 0};
  Set(v, "rcpOneMinusMidHigh", p.r1);
  p.mid = Q(v, "middleHLS", g, 0.2, 0.8);
  p.tol = Q(v, "toleranceHLS", g, 0.3, 0.6);
  // The tolerances are drawn from 0.3 upwards, so none of these divisions can meet a zero.
  p.oot = {1 / p.tol[0], 1 / p.tol[1], 1 / p.tol[2], 1};
  Set(v, "oneOverToleranceHLS", p.oot);
  p.sat = Q(v, "saturation", g, 0.5, 1.5);
  p.lum = {0.2126, 0.7152, 0.0722, 0};
  Set(v, "luminance", p.lum);
  Set(v, "center", {4, 4, 4, 4}), Set(v, "side", {2, 2, 2, 2}), Set(v, "corner", {1, 1, 1, 1});
  Set(v, "invSum", {1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16});
  return p;
}

Quad Reference(int pass, Image& src, const Params& p, int x, int y) {
  const float* cf = src.At(x, y);
  const Quad c{cf[0], cf[1], cf[2], cf[3]};
  const Quad n = NeighbourAverage(src, x, y, p.center, p.side, p.corner, p.invSum);
  // Only the third pass takes its luma weights from the variable; the other two use fixed ones.
  const Quad lw = pass == 3 ? p.lum : Quad{0.299, 0.587, 0.114, 1};
  const double Y = c[0] * lw[0] + c[1] * lw[1] + c[2] * lw[2];
  // Weights of the low, high and middle zones. With rcpLowMid 2 and midHigh 0.6, Y = 0.3 gives low
  // 0.4, high 0 and middle 0.6, while Y = 0.8 gives low 0, high 0.2 * 2.5 = 0.5 and middle 0.5.
  const double wL = Sat(1 - Y * p.rl[0]), wH = Sat(Y - p.mh[0]) * p.r1[0], wM = Sat(1 - wL - wH);
  // The range mask is taken from the average of the neighbourhood, not from the pixel itself.
  const double R = RangeMask(Hls(n), p.mid, p.tol, p.oot), Rn = 1 - R;
  // Blends the three tonal zones by their weights, then the custom zone by the range mask. At R =
  // 1 only the custom zone is left. Alpha is put back from the source.
  auto mix = [&](const std::array<Quad, 4>& z) {
    Quad o;
    for (int k = 0; k < 4; ++k) o[k] = Rn * (wL * z[0][k] + wM * z[1][k] + wH * z[2][k]) + R * z[3][k];
    o[3] = c[3];
    return o;
  };
  // One result per zone, with 0.5 as the pivot: a gain of 1 and an offset of 0.5 leave the colour
  // unchanged.
  auto contrast = [&](const Quad& q) {
    std::array<Quad, 4> t;
    for (int z = 0; z < 4; ++z)
      for (int k = 0; k < 4; ++k) t[z][k] = (q[k] - 0.5) * p.cg[z][k] + p.og[z][k];
    return t;
  };
  // The first pass blends the contrast before the HLS shift and the second does the reverse. In
  // both, the zone weights and the mask come from the source pixel and are not computed again
  // between the steps.
  if (pass == 1) return mix(Recompose(Hls(mix(contrast(c))), p.sh, p.sl, p.ss));
  if (pass == 2) return mix(contrast(mix(Recompose(Hls(c), p.sh, p.sl, p.ss))));
  std::array<Quad, 4> t;
  for (int z = 0; z < 4; ++z)
    for (int k = 0; k < 4; ++k) t[z][k] = (p.sat[z] * (c[k] - Y) + Y) * p.cg[z][k] + p.og[z][k];
  return mix(t);
}

TEST(PrimaryPasses, MatchTheirReferencesOnEverySet) {
  const char* names[3] = {"Grading", "Grading2", "Grading3"};
  for (int pass = 1; pass <= 3; ++pass) {
    for (auto [w, h] : {std::pair{16u, 16u}, {24u, 10u}, {40u, 24u}}) {
      // Each pass and width has its own seed, for example 116 for the first pass at width 16, so
      // the cases do not share their parameters.
      std::mt19937 g(pass * 100 + w);
      Image src(w, h, ((w * 4 + 31) / 32) * 32, true);
      FillImage(src, g);
      Variables v;
      const Params p = MakeParams(v, g, pass == 3);
      const double worst =
          CheckPass(names[pass - 1], src, v, [&](int x, int y) { return Reference(pass, src, p, x, y); }, kBound);
      // Records the largest error in the test report, so that drift towards the bound can be seen
      // before it fails.
      RecordProperty(std::string(names[pass - 1]) + "_worst", std::to_string(worst));
    }
  }
}

// Edge cases: a grey pixel's hue is one third, black is never in a range,
// and in "Grading2" a positive lightness shift makes black a saturated
// colour of that hue; with R = 0 the custom zone has no effect.
TEST(PrimaryPasses, GreyBlackAndAnEmptyRange) {
  EXPECT_FLOAT_EQ(Hls({0.4, 0.4, 0.4, 1})[0], 1.0 / 3);
  // The infinite saturation of black is what keeps it out of any range.
  EXPECT_TRUE(std::isinf(Hls({0, 0, 0, 1})[2]));
  Variables v;
  std::mt19937 g(5);
  Params p = MakeParams(v, g, false);
  // A zero tolerance makes the range empty. The reciprocal is set to 1, since the true one would
  // be infinite.
  Set(v, "toleranceHLS", {0, 0, 0, 0});
  Set(v, "oneOverToleranceHLS", {1, 1, 1, 1});
  Image src(16, 16, 64, true);
  FillImage(src, g);
  for (std::uint32_t x = 0; x < 16; ++x)
    for (int c = 0; c < 3; ++c) src.At(x, 8)[c] = 0.0f;
  Image a(16, 16, 64, true), b(16, 16, 64, true);
  CMvCPUShaderExecutor ex;
  CMvString n("Grading2");
  ASSERT_TRUE(ex.Run(a.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, nullptr, 0));
  // Extreme but finite custom values: multiplied by R = 0 they must add nothing, so the two
  // outputs have to agree to the bit.
  Set(v, "contrastGainCustom", {9, 9, 9, 9});
  Set(v, "offsetGainCustom", {-3, 4, 2, 1});
  // The first three shifts keep their values; only the custom one, the fourth, changes.
  Set(v, "shiftLoMidHiCu_H", {p.sh[0], p.sh[1], p.sh[2], 0.5});
  ASSERT_TRUE(ex.Run(b.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, nullptr, 0));
  for (std::uint32_t y = 0; y < 16; ++y)
    for (std::uint32_t x = 0; x < 16; ++x) ASSERT_EQ(std::memcmp(a.At(x, y), b.At(x, y), 16), 0);
  // Black with a lightness shift of 0.5 and no contrast change: hue 1/3 is
  // pure green at lightness 0.5, saturation 1.
  Variables k;
  for (const char* z : {"Low", "Mid", "High", "Custom"}) {
    Set(k, std::string("contrastGain") + z, {1, 1, 1, 1});
    Set(k, std::string("offsetGain") + z, {0.5, 0.5, 0.5, 0.5});
  }
  Set(k, "shiftLoMidHiCu_L", {0.5, 0.5, 0.5, 0.5});
  // Black has Y = 0, so the low zone gets the weight 1 - 0 * 1 = 1 and the others none.
  Set(k, "rcpLowMid", {1, 0, 0, 0});
  Set(k, "oneOverToleranceHLS", {1, 1, 1, 1});
  Image black(16, 16, 64, true), out(16, 16, 64, true);
  ASSERT_TRUE(ex.Run(out.fb.get(), black.fb.get(), &n, 1, &k, true, 1, nullptr, 0, 0, nullptr, 0));
  EXPECT_NEAR(out.At(5, 5)[0], 0.0f, 1e-6);
  EXPECT_NEAR(out.At(5, 5)[1], 1.0f, 1e-6);
  EXPECT_NEAR(out.At(5, 5)[2], 0.0f, 1e-6);
}

}  // namespace
}  // namespace pass_test
