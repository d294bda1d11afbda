// The effect passes against double-precision references of their formulas
// on every injected set, on 16x16, 24x10, 1x1 and 40x24 images. Bounds:
// 2e-5 absolute (float sums and products of values of order 1; HLS
// divisions), plus a relative 2e-3 where the power operation enters (its
// log2 is off by up to 3.5e-4, times exponents up to 4 and ln 2).
#include <algorithm>

#include "effect_reference.h"
#include "tinctor/shaderops/shader_passes.h"

namespace effect_test {
namespace {

// Absolute tolerance for passes that do arithmetic. Passes that only copy or select input values
// are checked with 0 instead, and cases where rounding gets amplified or lands on a simple
// constant pass their own figure.
constexpr double kBound = 2e-5;

// The weight comes first: a = 1 gives b and a = 0 gives c, separately for each component. With a =
// 0.25, b = 4 and c = 0 the result is 1. Swapping the arguments to the (from, to, weight) order of
// other lerps would compile without complaint.
Quad Lerp(const Quad& a, const Quad& b, const Quad& c) {
  Quad r;
  for (int k = 0; k < 4; ++k) r[k] = a[k] * b[k] + (1 - a[k]) * c[k];
  return r;
}
// The fourth component takes no part, so the trailing 0 or 1 in the coefficient vectors passed
// here has no effect on the result.
double Dot3(const Quad& a, const Quad& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Quad Q(double v) { return {v, v, v, v}; }

// ---- Simple grading and wheels ------------------------------------------

TEST(EffectPasses, SimpleGrading) {
  // The zone variables depend on each other. rcpLowMid = 2.5 ends the low zone at Y = 0.4, midHigh
  // = 0.6 starts the high zone, and rcpOneMinusMidHigh must be 1 / (1 - 0.6) = 2.5 so that the
  // high weight reaches 1 at Y = 1.
  const Quad cgL{1.2, 0.9, 1.1, 1}, cgM{0.8, 1.3, 1, 1}, cgH{1.05, 0.95, 1.4, 1};
  const Quad ogL{0.45, 0.5, 0.55, 0.5}, ogM{0.5, 0.52, 0.48, 0.5}, ogH{0.6, 0.4, 0.5, 0.5};
  const Quad sH{0.1, -0.05, 0.3, 0.7}, sL{0.05, -0.1, 0.02, 0.3}, sS{-0.2, 0.1, 0.15, -0.4};
  const Quad rlm{2.5, 0, 0, 0}, mh{0.6, 0, 0, 0}, r1mh{2.5, 0, 0, 0};
  Variables v;
  Set(v, "contrastGainLow", cgL), Set(v, "contrastGainMid", cgM), Set(v, "contrastGainHigh", cgH);
  Set(v, "offsetGainLow", ogL), Set(v, "offsetGainMid", ogM), Set(v, "offsetGainHigh", ogH);
  Set(v, "shiftLoMidHi_H", sH), Set(v, "shiftLoMidHi_L", sL), Set(v, "shiftLoMidHi_S", sS);
  Set(v, "rcpLowMid", rlm), Set(v, "midHigh", mh), Set(v, "rcpOneMinusMidHigh", r1mh);
  for (auto [w, h] : Sizes()) {
    // The range reaches a little below 0 and above 1 so that the saturations in the zone weights
    // are exercised too.
    Image src = RandomImage(w, h, w * 7 + h, -0.1f, 1.1f);
    if (w > 1) src.At(1, 0)[0] = src.At(1, 0)[1] = src.At(1, 0)[2] = 0;  // Y = 0: the low zone alone
    CheckRun(
        {"SimpleGrading"}, src, v,
        [&](int x, int y) {
          const Quad c = At(src, x, y);
          const double Y = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
          // The mid weight is what the other two leave over. Y = 0.2 gives wL = 0.5, wH = 0, wM =
          // 0.5; Y = 0.8 gives wL = 0, wH = 0.5, wM = 0.5. The low and high zones do not overlap
          // with these settings, so the three weights sum to 1.
          const double wL = Sat(1 - Y * rlm[0]), wH = Sat(Y - mh[0]) * r1mh[0], wM = Sat(1 - wL - wH);
          Quad p;
          for (int k = 0; k < 4; ++k) {
            // Contrast pivots on 0.5, and the offset has to add that 0.5 back. Gain 1 with offset
            // 0.5 is therefore the neutral setting, not offset 0.
            const double d = c[k] - 0.5;
            p[k] = wL * (d * cgL[k] + ogL[k]) + wM * (d * cgM[k] + ogM[k]) + wH * (d * cgH[k] + ogH[k]);
          }
          p[3] = c[3];
          // Recompose yields one colour per zone, in the order low, mid, high. The zone weights
          // are thus used twice: first to mix the contrast results, then to mix these three
          // shifted colours. Both uses take the weights of the source luma, not of the graded
          // colour.
          const auto z = Recompose(Hls(p), sH, sL, sS);
          Quad o;
          for (int k = 0; k < 3; ++k) o[k] = wL * z[0][k] + wM * z[1][k] + wH * z[2][k];
          o[3] = c[3];
          return o;
        },
        kBound);
  }
}

// With rcpLowMid = 2 and midHigh = 0.5 the weights are 1 - 2Y, 2Y and 0 below the middle, and 0, 2
// - 2Y and 2Y - 1 above it, so they sum to 1 and the colour comes back. The three shift variables
// are left unset and must act as no shift.
TEST(EffectPasses, SimpleGradingNeutralLeavesColoursInRange) {
  Variables v;
  for (const char* n : {"contrastGainLow", "contrastGainMid", "contrastGainHigh"}) Set(v, n, Q(1));
  for (const char* n : {"offsetGainLow", "offsetGainMid", "offsetGainHigh"}) Set(v, n, Q(0.5));
  Set(v, "rcpLowMid", {2, 0, 0, 0}), Set(v, "midHigh", {0.5, 0, 0, 0}), Set(v, "rcpOneMinusMidHigh", {2, 0, 0, 0});
  Image src = RandomImage(16, 16, 5, 0.0f, 1.0f);
  CheckRun(
      {"SimpleGrading"}, src, v, [&](int x, int y) { return At(src, x, y); }, 5e-5);
}

// Curves along the encoded axis, one per channel, in a one-row texture.
std::vector<float> WheelCurves(int n) {
  std::vector<float> t(4 * n);
  for (int i = 0; i < n; ++i) {
    // Dividing by n - 1 puts the first texel at exactly 0 and the last at exactly 1. It needs n of
    // at least 2.
    const double u = double(i) / (n - 1);
    // Each channel gets a different curve, so a mixed-up channel shows. The fourth component is 7,
    // far outside the curves, and the reference does not read it; a pass that used it would miss
    // the bound.
    t[4 * i] = float(u * u), t[4 * i + 1] = float(0.5 + 0.5 * std::sin(3 * u)), t[4 * i + 2] = float(u),
          t[4 * i + 3] = 7;
  }
  return t;
}

double Linear(const std::vector<float>& t, int n, double a, int c) {
  // Texel centres sit at (i + 0.5) / n, hence the - 0.5. With n = 64, a = 0.5 gives u = 31.5,
  // which is halfway between texels 31 and 32. The upper clamp of n - 1.01 = 62.99 keeps i + 1 at
  // 63, the last texel; without it a = 1 would read past the end of the table.
  const double u = std::clamp(a * n - 0.5, 0.0, n - 1.01);
  const int i = int(u);
  const double f = u - std::floor(u);
  return t[4 * i + c] + (t[4 * (i + 1) + c] - t[4 * i + c]) * f;
}

TEST(EffectPasses, Wheels) {
  const int n = 64;
  const std::vector<float> curves = WheelCurves(n);
  Variables v;
  for (auto [w, h] : Sizes()) {
    // Values from -2 to 2 cover negative input and magnitudes above 1, the two cases the formula
    // treats apart from the curve. The first pixel pins 0, 2 and a negative value, so even the 1x1
    // image has all three.
    Image src = RandomImage(w, h, w + h, -2.0f, 2.0f);
    src.At(0, 0)[0] = 0, src.At(0, 0)[1] = 2, src.At(0, 0)[2] = -0.5f;
    RunOptions o;
    // ASSERT_TRUE returns only from this lambda, not from the test, and needs a lambda that
    // returns void. The curves are declared outside the size loop, so their storage outlasts each
    // run that samples them.
    o.bind = [&](CMvCPUShaderExecutor& ex) {
      ASSERT_TRUE(ex.BindTexture(2, n, 1, 1, kShaderTexture2D, 4, curves.data(), false));
    };
    o.relative = 3e-3;
    CheckRun(
        {"Wheels"}, src, v,
        [&](int x, int y) {
          Quad c = At(src, x, y);
          for (int k = 0; k < 3; ++k) {
            // The magnitude splits into a part t up to 1, which goes through the curve, and an
            // excess e, which scales the curve's value: the result is s * V * (1 + e). For c = 2,
            // t = 1 and e = 1 give twice the curve's end value; for c = -0.5 the result is -V.
            // Zero counts as positive.
            const double m = std::abs(c[k]), t = Sat(m), e = m - t, s = c[k] >= 0 ? 1 : -1;
            // The scale and offset squeeze the encoded value toward texel centres. t = 0 gives
            // 0.00049, which Linear clamps to the first texel, and t = 1 gives 1.00024, which it
            // clamps to 0.99 of the way from texel 62 to 63.
            const double V = Linear(curves, n, std::pow(t, 0.454545454545) * 0.999755859375 + 0.00048828125, k);
            c[k] = s * (e * V + V);
          }
          return c;
        },
        kBound, o);
  }
}

// ---- Bloom, glow and degrain ---------------------------------------------

struct Blur {
  // Entry i holds the weight of the two taps at distance i + 1. The centre tap has an implied
  // weight of 1 and no entry.
  std::vector<Quad> w;
  // Reciprocal of 1 + 2 x the sum of the weights, per component. It must be recomputed whenever a
  // weight changes, or flat areas would change brightness.
  Quad invSum;
};

// The total starts at 1 for the centre tap, and each weight counts twice because it serves a tap
// on either side. Weights 0.5 and 0.25 would give a total of 2.5 and invSum 0.4.
Blur Weights(int taps, std::uint32_t seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(0.1, 1.0);
  Blur b;
  Quad total = Q(1);
  for (int i = 0; i < taps; ++i) {
    // A braced list evaluates its elements from left to right, so the four draws land in a fixed
    // order and the weights depend on the seed alone.
    Quad q{u(g), u(g), u(g), u(g)};
    for (int k = 0; k < 4; ++k) total[k] += 2 * q[k];
    b.w.push_back(q);
  }
  for (int k = 0; k < 4; ++k) b.invSum[k] = 1 / total[k];
  return b;
}

void SetWeights(Variables& v, const Blur& b) {
  // Variable names count from 1 while the vector counts from 0: w[0] is set as "w1".
  for (std::size_t i = 0; i < b.w.size(); ++i) Set(v, "w" + std::to_string(i + 1), b.w[i]);
  Set(v, "invSum", b.invSum);
}

// S = f(centre) + sum of tap x w_i in the order +1, -1, +2, -2, ...
template <class Tap>
Quad BlurSum(const Blur& b, const Tap& tap) {
  // The sum is left unnormalised, with weight 1 on the centre. The callers multiply by invSum
  // themselves, as the passes do it together with their own offsets and gains.
  Quad s = tap(0);
  for (std::size_t i = 1; i <= b.w.size(); ++i)
    for (int sgn : {1, -1}) {
      const Quad t = tap(sgn * int(i));
      for (int k = 0; k < 4; ++k) s[k] = t[k] * b.w[i - 1][k] + s[k];
    }
  return s;
}

TEST(EffectPasses, BloomPairAsOneRunAndTheVerticalPassInPlace) {
  const Blur b = Weights(7, 3);
  // neg has to be exactly -thr. The vertical step adds it to the normalised sum to take away the
  // floor that the horizontal step raised dark pixels to, so a mismatch would brighten or darken
  // the whole image.
  const Quad thr{0.6, 0.5, 0.7, 0.4}, neg{-0.6, -0.5, -0.7, -0.4}, inten{1.5, 2, 0.5, 1}, blend{0.8, 1, 0.3, 0.5};
  Variables v;
  SetWeights(v, b);
  Set(v, "threshold", thr), Set(v, "negThreshold", neg), Set(v, "intensity", inten), Set(v, "blend", blend);
  for (auto [w, h] : Sizes()) {
    Image src = RandomImage(w, h, 11 * w + h, -0.2f, 1.5f);
    // Pixels are raised to the threshold before the blur, not cut to 0. A pixel of 0.2 under a
    // threshold of 0.6 contributes 0.6, and an area entirely below the threshold therefore blurs
    // to exactly that floor.
    auto hpass = [&](int x, int y) {
      Quad s = BlurSum(b, [&](int d) {
        Quad t = At(src, x + d, y);
        for (int k = 0; k < 4; ++k) t[k] = Max(t[k], thr[k]);
        return t;
      });
      for (int k = 0; k < 4; ++k) s[k] *= b.invSum[k];
      return s;
    };
    // t0 supplies the image being blurred: the horizontal result when both passes run, the raw
    // source when this pass runs alone. o is the colour on unit 1, which is added back and also
    // serves as the unblended side.
    auto vpass = [&](auto&& t0, Quad o, int x, int y) {
      Quad s = BlurSum(b, [&](int d) { return t0(x, std::clamp(y + d, 0, int(h) - 1)); });
      Quad r;
      for (int k = 0; k < 4; ++k) r[k] = (s[k] * b.invSum[k] + neg[k]) * inten[k] + o[k];
      return Lerp(blend, r, o);
    };
    // The horizontal pass is checked alone first, so a failure of the pair can be told apart. In
    // the pair the second pass must find the source of the whole run on unit 1, not the first
    // pass's output, as the reference passes At(src, x, y) for o.
    CheckRun({"fxBloomH"}, src, v, hpass, kBound);
    CheckRun(
        {"fxBloomH", "fxBloomV"}, src, v, [&](int x, int y) { return vpass(hpass, At(src, x, y), x, y); }, kBound);
    // Alone, in place, with the 8-row ring under its +-7 taps; unit 1
    // holds another image.
    Image other = RandomImage(w, h, w + 5, 0.0f, 1.0f);
    // The bound image differs from the source, so a pass that took o from the wrong unit would
    // show. The float copy is captured by reference and must stay alive until both runs below have
    // finished.
    const std::vector<float> packed = Packed(other);
    RunOptions o;
    o.bind = [&](CMvCPUShaderExecutor& ex) {
      ASSERT_TRUE(ex.BindTexture(1, w, h, 1, kShaderTextureRectangle, 4, packed.data(), false));
    };
    // The same reference holds for both settings: writing into the source must not let later rows
    // see rows that have already been replaced, although the taps reach seven rows back.
    for (bool inPlace : {false, true}) {
      o.inPlace = inPlace;
      CheckRun(
          {"fxBloomV"}, src, v,
          [&](int x, int y) { return vpass([&](int xx, int yy) { return At(src, xx, yy); }, At(other, x, y), x, y); },
          kBound, o);
    }
  }
}

TEST(EffectPasses, BloomBelowTheThresholdAndWithoutBlendReturnsUnitOne) {
  const Blur b = Weights(7, 4);
  Variables v;
  SetWeights(v, b);
  for (int k = 0; k < 7; ++k) {
    Quad same = Q(0.3 + 0.05 * k);  // one weight for every component: invSum exact per component
    Set(v, "w" + std::to_string(k + 1), same);
  }
  // The weights are 0.3, 0.35 up to 0.6, which sum to 3.15, so the total is 1 + 6.3 = 7.3. Both
  // thresholds then cancel up to rounding, since the image stays at or below 0.85 and the floor is
  // 0.9.
  double total = 1;
  for (int k = 0; k < 7; ++k) total += 2 * (0.3 + 0.05 * k);
  Set(v, "invSum", Q(1 / total)), Set(v, "threshold", Q(0.9)), Set(v, "negThreshold", Q(-0.9));
  // Intensity 3 multiplies what rounding leaves of the cancelled floor, which is why the bound
  // below carries a factor of 3.
  Set(v, "intensity", Q(3)), Set(v, "blend", Q(1));
  Image src = RandomImage(24, 10, 8, 0.0f, 0.85f);
  // Bloom from a flat floor of 0.9: S x invSum is 0.9 up to rounding.
  CheckRun(
      {"fxBloomH", "fxBloomV"}, src, v, [&](int x, int y) { return At(src, x, y); }, 3e-6 * 3);
  // With blend 0 the bloom is multiplied by 0 and the original by 1, so the result must match to
  // the last bit.
  Set(v, "blend", Q(0));
  CheckRun(
      {"fxBloomH", "fxBloomV"}, src, v, [&](int x, int y) { return At(src, x, y); }, 0);
}

TEST(EffectPasses, GlowPair) {
  const Blur b = Weights(4, 9);
  const Quad amp{2, 0.5, 1, 3};
  Variables v;
  SetWeights(v, b);
  Set(v, "amplif", amp);
  for (auto [w, h] : Sizes()) {
    Image src = RandomImage(w, h, 3 * w + h, 0.0f, 2.5f);
    // Glow works like bloom with a fixed threshold of 1: only the part of a component above 1
    // spreads to its neighbours.
    auto hpass = [&](int x, int y) {
      Quad s = BlurSum(b, [&](int d) {
        Quad t = At(src, x + d, y);
        for (int k = 0; k < 4; ++k) t[k] = Max(t[k], 1.0);
        return t;
      });
      for (int k = 0; k < 4; ++k) s[k] *= b.invSum[k];
      return s;
    };
    CheckRun(
        {"fxGlowH", "fxGlowV"}, src, v,
        [&](int x, int y) {
          Quad s = BlurSum(b, [&](int d) { return hpass(x, std::clamp(y + d, 0, int(h) - 1)); });
          const Quad o = At(src, x, y);
          // The blurred excess over 1 is amplified and added to the original limited to 1. A
          // blurred value of 1.5 with an amplification of 2 and an original of 2.5 gives 0.5 * 2 +
          // 1 = 2. The outer Max keeps rounding below the floor from darkening the image.
          for (int k = 0; k < 4; ++k) s[k] = Max(s[k] * b.invSum[k] - 1, 0) * amp[k] + Min(o[k], 1);
          return s;
        },
        kBound);
  }
  // Nowhere above 1: min(o, 1), that is the image (up to the rounding of
  // the normalised floor of 1, amplified).
  Image dim = RandomImage(16, 16, 2, 0.0f, 1.0f);
  CheckRun(
      {"fxGlowH", "fxGlowV"}, dim, v, [&](int x, int y) { return At(dim, x, y); }, 1e-6);
}

// Degrain of t0 (clamped taps) at (x, y); pass 2 when five.
Quad Degrain(const std::function<Quad(int, int)>& t0, int x, int y, bool five, const Quad& maxDiff) {
  // One row per direction: horizontal, rising diagonal, vertical, falling diagonal. The centre is
  // not listed because it is shared by all four and is added once, apart from these taps.
  static const int taps3[4][2][2] = {{{1, 0}, {-1, 0}}, {{-1, 1}, {1, -1}}, {{0, 1}, {0, -1}}, {{1, 1}, {-1, -1}}};
  static const int taps5[4][4][2] = {{{-2, 0}, {-1, 0}, {1, 0}, {2, 0}},
                                     {{2, -2}, {1, -1}, {-1, 1}, {-2, 2}},
                                     {{0, -2}, {0, -1}, {0, 1}, {0, 2}},
                                     {{-2, -2}, {-1, -1}, {1, 1}, {2, 2}}};
  // Weights for the spread test only. They do not sum to 1, so hi - lo is on a larger scale than
  // the colours: a grey step of 0.1 counts as 0.27.
  const Quad iw{0.9, 1.0, 0.8, 1};
  // These are luma weights divided by the number of pixels on the line: 0.299 / 5 = 0.0598 for
  // five and 0.299 / 3 = 0.09967 for three. Summed over the taps and the centre they give the mean
  // luma of the line without a separate division.
  const Quad bw = five ? Quad{0.0598, 0.1174, 0.0228, 1} : Quad{0.0996666667, 0.1956666667, 0.038, 1};
  const int per = five ? 4 : 2;
  const Quad c = t0(x, y);
  Quad sum = c;
  int n = 0;
  for (int k = 0; k < 4; ++k) {
    Quad P{};
    // The spread starts at the centre pixel, so a centre that stands out from its neighbours
    // widens it as much as an uneven neighbour does.
    double hi = Dot3(c, iw), lo = hi;
    for (int j = 0; j < per; ++j) {
      const int* d = five ? taps5[k][j] : taps3[k][j];
      const Quad t = t0(x + d[0], y + d[1]);
      for (int q = 0; q < 4; ++q) P[q] += t[q];
      hi = std::max(hi, Dot3(t, iw)), lo = std::min(lo, Dot3(t, iw));
    }
    const double bright = Sat(Dot3(P, bw) + Dot3(c, bw));
    // The permitted spread runs from maxDiff[0] on black to maxDiff[1] on white. With 0.3 and 0.6
    // and a mean luma of 0.5 it is 0.45.
    const double thr = bright * maxDiff[1] + (1 - bright) * maxDiff[0];
    // The comparison is strict, so a threshold of 0 rejects even a perfectly flat line and leaves
    // the pixel as it was.
    if (hi - lo < thr) {
      ++n;
      for (int q = 0; q < 4; ++q) sum[q] += P[q];
    }
  }
  // The divisor is the number of pixels summed: the centre plus two or four for each accepted
  // direction, so three directions of the five-pixel form give 13. With none accepted it is 1 and
  // the centre is returned unchanged.
  for (int q = 0; q < 4; ++q) sum[q] /= (five ? 4 : 2) * n + 1;
  return sum;
}

TEST(EffectPasses, DegrainPairAsOneRun) {
  const Quad md3{0.3, 0.6, 0, 0}, md5{0.4, 0.8, 0, 0}, strength{0.7, 0.5, 1, 0.25};
  Variables v;
  Set(v, "maxDiff3", md3), Set(v, "maxDiff5", md5), Set(v, "strength", strength);
  for (auto [w, h] : Sizes()) {
    Image src = RandomImage(w, h, w * h + 1, 0.2f, 0.6f);
    // The spike differs from its neighbours by more than 11 on the weighted scale, far over the
    // largest threshold of 0.6, so each of its directions is rejected. The size guard skips the
    // 1x1 image, which has no pixel (5, 5).
    if (w >= 16) src.At(5, 5)[0] = src.At(5, 5)[1] = src.At(5, 5)[2] = 5;  // a spike that stays
    auto p1 = [&](int x, int y) { return Degrain([&](int xx, int yy) { return At(src, xx, yy); }, x, y, false, md3); };
    CheckRun({"fxDegrainPass1"}, src, v, p1, kBound);
    CheckRun(
        {"fxDegrainPass1", "fxDegrainPass2"}, src, v,
        [&](int x, int y) {
          // The coordinates are clamped before p1 is evaluated because the second pass reads the
          // finished first-pass image, whose edge pixels repeat. Evaluating p1 at x = -1 would
          // instead centre its taps outside the image and give a different value from p1 at x = 0.
          const Quad d =
              Degrain([&](int xx, int yy) { return p1(std::clamp(xx, 0, int(w) - 1), std::clamp(yy, 0, int(h) - 1)); },
                      x, y, true, md5);
          return Lerp(strength, d, At(src, x, y));
        },
        kBound);
    if (w >= 16) {
      // A direct run pins the spike exactly, without the tolerance of the checks above: with no
      // direction accepted the value is only divided by 1.
      CMvCPUShaderExecutor ex;
      Image dst(w, h, src.pitch, true);
      const CMvString n("fxDegrainPass1");
      ASSERT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, nullptr, 0));
      EXPECT_EQ(dst.At(5, 5)[0], 5.0f);
    }
  }
  // Thresholds 0: no direction; pass 2 mixes c with the source by strength.
  Variables zero;
  Set(zero, "strength", strength);
  Image src = RandomImage(16, 16, 4, 0.0f, 1.0f);
  CheckRun(
      {"fxDegrainPass1", "fxDegrainPass2"}, src, zero, [&](int x, int y) { return At(src, x, y); }, 1e-6);
}

// ---- Emboss and edges -----------------------------------------------------

TEST(EffectPasses, Emboss) {
  const Quad level{0.4, 0.35, 0.25, 0}, ambient{0.2, 0.3, 0.1, 0.5}, diffuse{0.9, 0.8, 1.1, 1};
  const Quad specular{0.5, 0.6, 0.7, 0.2}, exponent{4, 0, 0, 0};
  Variables v;
  Set(v, "embossLevel", level), Set(v, "ambient", ambient), Set(v, "diffuse", diffuse);
  Set(v, "specular", specular), Set(v, "exponent", exponent);
  for (auto [w, h] : Sizes()) {
    Image src = RandomImage(w, h, w + 3 * h, 0.0f, 1.0f);
    // The height of the surface at a pixel is its colour weighted by embossLevel. The lit form
    // below takes its slopes from this.
    auto H = [&](int x, int y) { return Dot3(At(src, x, y), level); };
    CheckRun(
        {"fxEmboss"}, src, v,
        [&](int x, int y) {
          const Quad c = At(src, x, y), a = At(src, x, y + 1), b = At(src, x - 1, y);
          Quad E;
          // The factors -3, 1.5 and 1.5 sum to 0, so flat areas give E = 0 and come out as the
          // constant 1/3 added below. Only the pixel below and the one to the left are compared
          // with the centre.
          for (int k = 0; k < 4; ++k) E[k] = -3 * c[k] + 1.5 * a[k] + 1.5 * b[k];
          const double t = Dot3(E, level) + 1.0 / 3;
          return Quad{t, t, t, c[3]};
        },
        kBound);
    // Only the lit form uses a power, so the relative allowance is set up after the plain emboss
    // has been checked without it.
    RunOptions o;
    o.relative = 2e-3;
    CheckRun(
        {"#C7665B5E"}, src, v,
        [&](int x, int y) {
          // The two slopes run in opposite senses of the image axes: dx is right minus left, dy is
          // the row above minus the row below. Turning either round would move the light to the
          // other side.
          const double dx = H(x + 1, y) - H(x - 1, y), dy = H(x, y - 1) - H(x, y + 1);
          const double len = std::sqrt(dx * dx + dy * dy + 1);
          const double n[3] = {-dx / len, -dy / len, 1 / len};
          // The view direction (0, 0, 1) reflected about the normal, 2 (n . v) n - v. On a flat
          // area n = (0, 0, 1), and R is the same vector.
          const double R[3] = {2 * n[2] * n[0], 2 * n[2] * n[1], 2 * n[2] * n[2] - 1};
          // The saturation drops reflections that point away from the light before the power, so
          // pow gets no negative base. Only the first component of exponent is used.
          const double s = std::pow(Sat(R[0] * 0.35777 + R[1] * 0.2683 + R[2] * 0.8944), exponent[0]);
          const Quad c = At(src, x, y);
          const double hc = Dot3(c, level);
          Quad out;
          // Ambient scales the diffuse term instead of adding a constant: a height of 0.5 with
          // diffuse 0.9 and ambient 0.2 gives 0.9 * 0.5 * 1.2 = 0.54 before the highlight.
          for (int k = 0; k < 4; ++k) out[k] = s * specular[k] + diffuse[k] * hc * (1 + ambient[k]);
          out[3] = c[3];
          return out;
        },
        kBound, o);
  }
}

struct Sobel {
  // Horizontal and vertical gradients per component, and their squared length. The users differ in
  // how they combine g2, so it is stored before any root is taken.
  Quad gx, gy, g2;
};
Sobel SobelAt(Image& im, int x, int y) {
  Sobel s;
  for (int k = 0; k < 4; ++k) {
    auto T = [&](int dx, int dy) { return At(im, x + dx, y + dy)[k]; };
    // Right column minus left column, and below it bottom row minus top row, each weighted 1, 2,
    // 1. A ramp rising by 0.1 per pixel gives 0.8, eight times the slope.
    s.gx[k] = (T(1, -1) + 2 * T(1, 0) + T(1, 1)) - (T(-1, -1) + 2 * T(-1, 0) + T(-1, 1));
    s.gy[k] = (T(-1, 1) + 2 * T(0, 1) + T(1, 1)) - (T(-1, -1) + 2 * T(0, -1) + T(1, -1));
    s.g2[k] = s.gx[k] * s.gx[k] + s.gy[k] * s.gy[k];
  }
  return s;
}

TEST(EffectPasses, SobelEdges) {
  const Quad desat{0.3, 0.59, 0.11, 0};
  for (double lw : {0.0, 1.5, 2.5}) {
    Variables v;
    Set(v, "lineWidth", {lw, 0, 0, 0}), Set(v, "desatCoeffs", desat);
    for (auto [w, h] : Sizes()) {
      Image src = RandomImage(w, h, w + h + int(lw), 0.0f, 0.4f);
      CheckRun(
          {"fxOutline"}, src, v,
          [&](int x, int y) {
            const Sobel s = SobelAt(src, x, y);
            const double g = Max(Sat(s.g2[0] + s.g2[1] + s.g2[2]), 1e-8);
            // The factor falls in whole steps. With lineWidth 1.5 a magnitude of 0.7 gives
            // floor(1.05) = 1 and a black pixel. With 2.5 a magnitude of 0.8 or more gives floor 2
            // and f = -1, so the colour changes sign. With 0 the image is left alone.
            const double f = 1 - std::floor(Sat(std::sqrt(g)) * lw);
            Quad c = At(src, x, y);
            for (int k = 0; k < 3; ++k) c[k] *= f;
            return c;
          },
          kBound);
      // The references of the two passes below do not depend on lineWidth, so one value of it is
      // enough for them.
      if (lw != 1.5) continue;
      CheckRun(
          {"#50C176ED"}, src, v,
          [&](int x, int y) {
            const Sobel s = SobelAt(src, x, y);
            // The gradients are weighted before the root, giving one grey value for all three
            // channels. The minimum of 1e-8 makes the smallest magnitude 1e-4, which is where the
            // slightly-under-white of a flat area comes from.
            const double m = 1 - Sat(std::sqrt(Max(Dot3(s.g2, desat), 1e-8)));
            return Quad{m, m, m, At(src, x, y)[3]};
          },
          kBound);
      CheckRun(
          {"#986E8D7F"}, src, v,
          [&](int x, int y) {
            const Sobel s = SobelAt(src, x, y);
            return Quad{std::sqrt(s.g2[0]), std::sqrt(s.g2[1]), std::sqrt(s.g2[2]), At(src, x, y)[3]};
          },
          kBound);
    }
  }
  // Flat: the outline keeps the image, the sketch is white less 1e-4, the
  // magnitude 0.
  Variables v;
  // The outline stays exact on a flat image because floor(1e-4 * 1.5) is 0 and the factor exactly
  // 1.
  Set(v, "lineWidth", {1.5, 0, 0, 0}), Set(v, "desatCoeffs", desat);
  Image flat(16, 16, 64, true, 0.25f);
  CheckRun(
      {"fxOutline"}, flat, v, [](int, int) { return Q(0.25); }, 0);
  CheckRun(
      {"#50C176ED"}, flat, v,
      [](int, int) {
        return Quad{1 - 1e-4, 1 - 1e-4, 1 - 1e-4, 0.25};
      },
      1e-7);
  CheckRun(
      {"#986E8D7F"}, flat, v,
      [](int, int) {
        return Quad{0, 0, 0, 0.25};
      },
      0);
}

// ---- Colour looks and day for night ---------------------------------------

double Scotopic(double X, double Y, double Z) { return ((1 / X) * (Y + Z) + 1) * 1.33 * Y - 1.68 * Y; }

// The trilinear sample of an n^3 RGBA cube at (u, v, w).
Quad Trilinear(const std::vector<float>& cube, int n, double u, double v, double w) {
  double f[3];
  int i[3];
  const double a[3] = {u, v, w};
  for (int k = 0; k < 3; ++k) {
    // The same texel-centre rule as in Linear, for each axis. With n = 8 the position is limited
    // to 6.99, so the base index is at most 6 and the + 1 neighbour stays inside the cube.
    const double t = std::clamp(a[k] * n - 0.5, 0.0, n - 1.01);
    i[k] = int(t), f[k] = t - std::floor(t);
  }
  Quad out{};
  for (int c = 0; c < 4; ++c) {
    auto T = [&](int dx, int dy, int dz) {
      // The first axis varies fastest, then the second, then the third. The loop that fills the
      // cube in the test uses the same order; if the two differed, the channels would trade
      // places.
      return double(cube[4 * ((i[0] + dx) + (i[1] + dy) * n + (i[2] + dz) * n * n) + c]);
    };
    double z[2];
    for (int dz = 0; dz < 2; ++dz) {
      double yv[2];
      for (int dy = 0; dy < 2; ++dy) yv[dy] = T(0, dy, dz) + (T(1, dy, dz) - T(0, dy, dz)) * f[0];
      z[dz] = yv[0] + (yv[1] - yv[0]) * f[1];
    }
    out[c] = z[0] + (z[1] - z[0]) * f[2];
  }
  return out;
}

TEST(EffectPasses, ColourLooks) {
  const Quad inverse{1, 0.25, 0.5, 0.75}, tone{0.6, 0.7, 1.2, 0.9}, iq{0, 0.15, -0.05, 0};
  Variables v;
  Set(v, "inverse", inverse), Set(v, "colorTone", tone), Set(v, "IQMask", iq);
  const int n = 8;
  std::vector<float> cube(4 * n * n * n);
  for (int z = 0; z < n; ++z)
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        // The three output channels depend on the axes in different ways, one on a mix of two and
        // two on a single axis, so swapped axes or channels show up.
        float* t = &cube[4 * (x + y * n + z * n * n)];
        t[0] = float(0.8 * x / (n - 1) + 0.2 * y / (n - 1)), t[1] = float(y * y / 49.0),
        t[2] = float(std::sin(z * 0.3));
        // The lookup's alpha of 0.5 must not reach the output; the reference replaces it with the
        // source alpha.
        t[3] = 0.5f;
      }
  for (auto [w, h] : Sizes()) {
    Image src = RandomImage(w, h, 5 * w + h, -0.2f, 1.2f);
    src.At(0, 0)[0] = src.At(0, 0)[1] = src.At(0, 0)[2] = 0;  // black
    CheckRun(
        {"fxInversion"}, src, v,
        [&](int x, int y) {
          const Quad c = At(src, x, y);
          Quad o;
          // inverse acts per component as a blend between c and 1 - c: 1 inverts fully, 0.25 turns
          // 0.2 into 0.25 * 0.8 + 0.75 * 0.2 = 0.35.
          for (int k = 0; k < 4; ++k) o[k] = inverse[k] * (1 - c[k]) + (1 - inverse[k]) * c[k];
          return o;
        },
        kBound);
    CheckRun(
        {"fxNight"}, src, v,
        [&](int x, int y) {
          const Quad c = At(src, x, y);
          // X is a divisor in Scotopic, so it is held at 0.01 or above. For black that gives Y = Z
          // = 0 and a result of 0; without the minimum it would be an infinity times 0.
          const double X = Max(Dot3(c, {0.5149, 0.3244, 0.1607, 0}), 0.01),
                       Y = Max(Dot3(c, {0.2654, 0.6704, 0.0642, 0}), 0);
          const double Z = Max(Dot3(c, {0.0248, 0.1248, 0.8504, 0}), 0);
          const double V = Scotopic(X, Y, Z);
          return Quad{V * tone[0], V * tone[1], V * tone[2], c[3]};
        },
        kBound);
    CheckRun(
        {"fxSepiaTone"}, src, v,
        [&](int x, int y) {
          const Quad c = At(src, x, y);
          const double Y = Dot3(c, {0.2989, 0.5866, 0.1144, 0});
          // Only the luma is taken from the pixel. Both chroma values are the constants in IQMask,
          // so the whole image gets a single tint.
          const Quad yiq{Y, iq[1], iq[2], 0};
          return Quad{Dot3(yiq, {1.000162113398, 0.956268145567, 0.620971871091, 0}),
                      Dot3(yiq, {1.000035166139, -0.271705204519, -0.648373780342, 0}),
                      Dot3(yiq, {1.000270243429, -1.105299613107, 1.702164049643, 0}), c[3]};
        },
        kBound);
    CheckRun(
        {"fxTechnicolor(2strip)"}, src, v,
        [&](int x, int y) {
          const Quad c = At(src, x, y);
          // Green and blue share one mixed value and red passes through, so only two independent
          // signals remain.
          const double m = 0.8 * c[1] + 0.2 * c[2];
          return Quad{c[0], m, m, c[3]};
        },
        kBound);
    RunOptions o;
    o.bind = [&](CMvCPUShaderExecutor& ex) {
      ASSERT_TRUE(ex.BindTexture(2, n, n, n, kShaderTexture3D, 4, cube.data(), false));
    };
    CheckRun(
        {"fxTechnicolor(3strip)"}, src, v,
        [&](int x, int y) {
          const Quad c = At(src, x, y);
          // The colour covers only part of the cube. With n = 8 an input of 1 maps to 0.765625,
          // which is texel position 5.625, and 0 maps to -0.375, which is clamped to the first
          // texel.
          Quad t =
              Trilinear(cube, n, Sat(c[0]) * 0.75 + 0.015625, Sat(c[1]) * 0.75 + 0.015625, Sat(c[2]) * 0.75 + 0.015625);
          t[3] = c[3];
          return t;
        },
        kBound, o);
  }
}

TEST(EffectPasses, DayForNightPairAsOneRun) {
  // One scope serves both passes: the horizontal one reads x (blur A) and
  // y (blur B) of the weights, the vertical one all four components.
  const Blur b = Weights(4, 21);
  const Quad bleach{0.3, 0.6, 0.9, 0.5}, tone{0.5, 0.6, 1.1, 0.8}, desat{0.1, 0.2, -0.05, 0};
  Variables v;
  SetWeights(v, b);
  Set(v, "bleachBypass", bleach), Set(v, "colorTone", tone), Set(v, "desat", desat);
  for (auto [w, h] : Sizes()) {
    Image src = RandomImage(w, h, w + 9 * h, 0.0f, 1.0f);
    auto hpass = [&](int x, int y) {
      double out[2];
      // Two separate blurs of the same row: j picks the weight component, which is applied to all
      // four colour components of the tap, and the matching component of invSum. Each blur ends as
      // one number.
      for (int j = 0; j < 2; ++j) {
        Quad s = At(src, x, y);
        for (int i = 1; i <= 4; ++i)
          for (int sg : {1, -1}) {
            const Quad t = At(src, x + sg * i, y);
            for (int k = 0; k < 4; ++k) s[k] = t[k] * b.w[i - 1][j] + s[k];
          }
        for (int k = 0; k < 4; ++k) s[k] *= b.invSum[j];
        const double L = 0.5 * (s[0] + s[1] + s[2]);
        for (int k = 0; k < 4; ++k) {
          // A contrast curve built from L, half the component sum: q = 2L (0.75 s + 0.25 L).
          // bleach then fades between the blurred colour and q for each component.
          const double q = 2 * ((s[k] * L - L * L) * 0.75 + L * L);
          s[k] = bleach[k] * q + (1 - bleach[k]) * s[k];
        }
        const double X = Max(Dot3(s, {0.5149, 0.3244, 0.1607, 0}), 0.001);
        out[j] = Scotopic(X, Dot3(s, {0.2654, 0.6704, 0.0642, 0}), Dot3(s, {0.0248, 0.1248, 0.8504, 0}));
      }
      // The two blurs travel to the vertical pass as x and y of the intermediate image. Its other
      // components are not used by the final formula.
      return Quad{out[0], out[1], 0, 0};
    };
    CheckRun({"#0693C4A8"}, src, v, hpass, kBound);
    CheckRun(
        {"#0693C4A8", "#FC9CF9CB"}, src, v,
        [&](int x, int y) {
          Quad s = BlurSum(b, [&](int d) { return hpass(x, std::clamp(y + d, 0, int(h) - 1)); });
          for (int k = 0; k < 4; ++k) s[k] *= b.invSum[k];
          const double d = s[0] - s[1];
          // For d between 0 and 1 the power of 0.8 is larger than d, so t saturates at 1 and blur
          // A is used alone; d = 2 gives t of about 0.87. A negative d makes the product negative,
          // so t is 0 and blur B is used. Zero is handled apart to match an infinite reciprocal
          // saturating to 1.
          const double t = d == 0 ? 1 : Sat((1 / d) * std::pow(Max(d, 0.001), 0.8));
          const double l = t * s[0] + (1 - t) * s[1];
          // Not a symmetric neighbourhood: the pixel itself, its left and upper neighbours and the
          // one diagonally below to the right.
          const Quad oo = At(src, x, y), n1 = At(src, x - 1, y), n2 = At(src, x, y - 1), n3 = At(src, x + 1, y + 1);
          Quad nn;
          for (int k = 0; k < 4; ++k) nn[k] = n1[k] + oo[k] + n2[k] + n3[k];
          // The coefficients are luma weights divided by 4, so the plain sum of four pixels yields
          // their mean luma.
          const double kk0 = Dot3(nn, {0.07475, 0.14675, 0.0285, 0});
          Quad out;
          for (int k = 0; k < 4; ++k) {
            // The fourth component takes factor 1 and so keeps the source alpha. For the colours,
            // bright surroundings or a higher desat keep more of the source, and dark ones move it
            // toward the tinted luminance.
            const double kk = k == 3 ? 1 : Sat(kk0 + desat[k]);
            out[k] = kk * oo[k] + (1 - kk) * l * tone[k];
          }
          return out;
        },
        kBound, RunOptions{{}, false, 2e-3});
  }
  // Blurs A and B alike on a flat image: d = 0, 1 / d is infinite, t = 1
  // and l = S.x, the tinted luminance under k.
  Variables same;
  for (int i = 1; i <= 4; ++i) Set(same, "w" + std::to_string(i), Q(0.5));
  // invSum is 1 / (1 + 2 * 4 * 0.5) = 0.2, so the flat image survives the blur. desat = -1 brings
  // the source share to Sat(0.5 - 1) = 0, which leaves the tinted luminance alone in the output.
  Set(same, "invSum", Q(0.2)), Set(same, "bleachBypass", Q(0)), Set(same, "colorTone", tone), Set(same, "desat", Q(-1));
  Image flat(16, 16, 64, true, 0.5f);
  const double V =
      Scotopic(0.5 * (0.5149 + 0.3244 + 0.1607), 0.5 * (0.2654 + 0.6704 + 0.0642), 0.5 * (0.0248 + 0.1248 + 0.8504));
  CheckRun(
      {"#0693C4A8", "#FC9CF9CB"}, flat, same,
      [&](int, int) {
        return Quad{V * tone[0], V * tone[1], V * tone[2], 0.5};
      },
      kBound);
}

// ---- Keyer and legalizers --------------------------------------------------

TEST(EffectPasses, Keyer) {
  for (double screen : {-1.0, 0.0}) {
    for (double scale : {1.0, 1.5}) {
      const Quad remap{0, 1, 0.5, 0.25}, show{0.5, 0, 1, 0.75};
      Variables v;
      // Only the sign of screenColor matters: 0 and above selects the blue screen, anything
      // negative the green one. Testing 0 itself pins which side the boundary belongs to.
      Set(v, "screenColor", {screen, 0, 0, 0}), Set(v, "scaleToOne", {scale, 0, 0, 0});
      Set(v, "remap", remap), Set(v, "showRange", show);
      for (auto [w, h] : Sizes()) {
        // Components on a 1/64 grid: the key's integer part is exact.
        Image src(w, h, ((w * 4 + 31) / 32) * 32, true);
        std::mt19937 g(w + h);
        std::uniform_int_distribution<int> u(-16, 80);
        for (std::uint32_t y = 0; y < h; ++y)
          for (std::uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) src.At(x, y)[c] = u(g) / 64.0f;
        src.At(0, 0)[0] = 0, src.At(0, 0)[1] = 1, src.At(0, 0)[2] = 0;  // pure green
        CheckRun(
            {"fxKeyer"}, src, v,
            [&](int x, int y) {
              const Quad c = At(src, x, y);
              // The key is how far the screen channel exceeds the larger of the other two, so
              // greys and colours led by another channel give 0.
              const double kG = Sat(c[1] - Max(c[0], c[2])), kB = Sat(c[2] - Max(c[0], c[1]));
              const double k = Sat((screen >= 0 ? kB : kG) * scale);
              // Two ways to deliver the key: B keeps the colour and puts 1 - k in alpha, P
              // multiplies the colour by 1 - k and keeps the source alpha.
              const Quad B{c[0], c[1], c[2], 1 - k}, P{(1 - k) * c[0], (1 - k) * c[1], (1 - k) * c[2], c[3]};
              Quad E = c;
              // E packs key and colour into one number: the integer part is floor(1000 + 1000 k),
              // the fraction the colour. k = 0.5 and c = 0.25 give 1500.25. The limit of 0.9995
              // keeps a full colour from spilling into the integer. Where the key is 0 the colour
              // stays unpacked.
              if (k > 0)
                for (int j = 0; j < 3; ++j) E[j] = std::floor(k * 2000 + (1 - k) * 1000) + Sat(Min(c[j], 0.9995));
              // The choices nest: remap picks the packed form first, and only what it leaves is
              // shared between P and B by showRange.
              return Lerp(remap, E, Lerp(show, P, B));
            },
            kBound, RunOptions{{}, false, 1.2e-7});
      }
    }
  }
}

struct LegalRows {
  // luma, first and second are the rows that turn RGB into a luma and two chroma values; inv holds
  // the rows that turn them back. scale and offset shape the three measures that clampScale
  // weighs. The tables below fill the fields by position, so their order must not change.
  Quad luma, first, second, inv[3], scale, offset;
  // Highest and lowest level that luma plus or minus chroma may reach, and the largest chroma
  // amplitude by itself.
  double upper, lower, cmax;
};
const LegalRows kNtscRows = {{0.2989, 0.5866, 0.1144, 0},
                             {0.5959, -0.2741, -0.3218, 0},
                             {0.2113, -0.5227, 0.3113, 0},
                             {{1.000162113398, 0.956268145567, 0.620971871091, 0},
                              {1.000035166139, -0.271705204519, -0.648373780342, 0},
                              {1.000270243429, -1.105299613107, 1.702164049643, 0}},
                             {1.2619, 0.5578953, -0.5578953, 0},
                             {0, 0, 0.5578953, 0},
                             0.999,
                             -0.297,
                             0.538};
const LegalRows kPalRows = {
    {0.299, 0.587, 0.114, 0},
    {-0.147, -0.289, 0.436, 0},
    {0.615, -0.5151, -0.1, 0},
    {{1.0, 3.9457e-05, 1.139827967, 0}, {1.0, -0.39461016, -0.580500316, 0}, {1.0, 2.031999684, 0.000481376, 0}},
    {1.3264874579, 0.5701676863, -0.5701676863, 0},
    {0, 0, 0.5701676863, 0},
    1.079,
    -0.214,
    1.079};

// The legalized colour and, in amplitude, the limited chroma A.
Quad Legalize(const LegalRows& L, const Quad& c, const Quad& cs, double* amplitude = nullptr) {
  const Quad p{Sat(c[0]), Sat(c[1]), Sat(c[2]), 0};
  const double Y = Dot3(p, L.luma), I = Dot3(p, L.first), Qc = Dot3(p, L.second);
  // K is the length of the chroma vector. It is the divisor in A / K further down, so K = 0 has to
  // leave early, with the colour at 0 and amplitude untouched.
  const double K = std::sqrt(I * I + Qc * Qc);
  if (K == 0) return Quad{0, 0, 0, c[3]};
  // Three measures of how strong the signal is: the chroma amplitude, its upper peak Y + K, and
  // how low its lower peak Y - K lies. m3 grows as that peak falls, since its scale is negative.
  const double m1 = L.scale[0] * K, m2 = L.scale[1] * (Y + K), m3 = L.scale[2] * (Y - K) + L.offset[2];
  // s is the share of the chroma to remove before the hard limits apply. The fourth component of
  // clampScale is a constant share, so (0, 0, 0, 1) removes all of it.
  const double s = Sat(cs[0] * m1 + cs[1] * m2 + cs[2] * m3 + cs[3]);
  const double K1 = K - s * K;
  // hi is a distance above Y, while lo is a level; the next line turns it into a distance. For the
  // NTSC table, Y = 0.9 and K1 = 0.3 give hi = 0.999 - 0.9 = 0.099 and Y - lo = 0.3, so A = 0.099.
  const double hi = Min(Y + K1, L.upper) - Y, lo = Max(Y - K1, L.lower);
  const double A = Min(Min(Y - lo, hi), L.cmax);
  if (amplitude) *amplitude = A;
  // Both chroma values are scaled by the same A / K, so the hue and the luma stay and only the
  // saturation falls. Negative channels that remain after the conversion back are cut to 0.
  const Quad yiq{Y, A / K * I, A / K * Qc, 0};
  return Quad{Max(Dot3(yiq, L.inv[0]), 0), Max(Dot3(yiq, L.inv[1]), 0), Max(Dot3(yiq, L.inv[2]), 0), c[3]};
}

TEST(EffectPasses, Legalizers) {
  // Three settings: no soft reduction, where the hard limits act alone, a mixture of all the
  // terms, and complete removal of the chroma.
  for (const Quad& cs : {Quad{0, 0, 0, 0}, Quad{0.4, 0.3, 0.5, -0.5}, Quad{0, 0, 0, 1}}) {
    Variables v;
    Set(v, "clampScale", cs);
    for (auto [w, h] : Sizes()) {
      Image src = RandomImage(w, h, 13 * w + h, -0.2f, 1.2f);
      src.At(0, 0)[0] = src.At(0, 0)[1] = src.At(0, 0)[2] = 0;  // black: through 1/0 to 0
      for (bool ntsc : {true, false}) {
        const LegalRows& L = ntsc ? kNtscRows : kPalRows;
        CheckRun(
            {ntsc ? "fxLegalizeNTSC" : "fxLegalizePAL"}, src, v,
            [&](int x, int y) { return Legalize(L, At(src, x, y), cs); }, kBound);
      }
    }
  }
}

TEST(EffectPasses, LegalizedChromaStaysWithinTheLimits) {
  std::mt19937 g(77);
  std::uniform_real_distribution<double> u(0, 1);
  for (bool ntsc : {true, false}) {
    const LegalRows& L = ntsc ? kNtscRows : kPalRows;
    for (int i = 0; i < 2000; ++i) {
      // This loop tests the reference formula itself and runs no pass. The colours lie within 0 to
      // 1, so saturating them changes nothing and Y below equals the luma inside Legalize.
      const Quad c{u(g), u(g), u(g), 1}, cs{u(g) - 0.5, u(g) - 0.5, u(g) - 0.5, u(g) - 0.5};
      double A = 0;
      Legalize(L, c, cs, &A);
      const double Y = Dot3(c, L.luma);
      EXPECT_LE(Y + A, L.upper + 1e-12);
      EXPECT_GE(Y - A, L.lower - 1e-12);
      EXPECT_LE(A, L.cmax);
    }
  }
  // clampScale.w = 1: the grey of luma Y, through the pass.
  Variables v;
  Set(v, "clampScale", {0, 0, 0, 1});
  Image src = RandomImage(16, 16, 8, 0.05f, 1.0f);
  for (bool ntsc : {true, false}) {
    const LegalRows& L = ntsc ? kNtscRows : kPalRows;
    CheckRun(
        {ntsc ? "fxLegalizeNTSC" : "fxLegalizePAL"}, src, v,
        [&](int x, int y) {
          const Quad c = At(src, x, y);
          const double Y = Dot3(c, L.luma);
          // Without chroma only the first column of the inverse matrix remains. Its entries differ
          // slightly from 1 in the NTSC table, so the grey is not exactly Y in each channel.
          return Quad{Y * L.inv[0][0], Y * L.inv[1][0], Y * L.inv[2][0], c[3]};
        },
        kBound);
  }
}

// ---- Posterize, colour blend ----------------------------------------------

TEST(EffectPasses, PosterizeAndColourBlend) {
  // inv must be the reciprocal of levels for each component, so that the highest step comes back
  // to 1.
  const Quad levels{4, 1, 7, 3}, inv{0.25, 1, 1.0 / 7, 1.0 / 3}, color{0.3, 0.7, 0.5, 0.9};
  Variables v;
  Set(v, "numOfColors", levels), Set(v, "invNumOfColors", inv);
  Set(v, "color", color), Set(v, "invColor", {0.7, 0.3, 0.5, 0.1});
  for (auto [w, h] : Sizes()) {
    Image src = RandomImage(w, h, w + 17 * h, -0.2f, 1.2f);
    // Both values hit edges: 1 at four levels gives floor(4.5) / 4 = 1, and 0.5 at one level lands
    // exactly on 1 before the floor and must round up.
    src.At(0, 0)[0] = 1, src.At(0, 0)[1] = 0.5f;
    CheckRun(
        {"#AEA58F11"}, src, v,
        [&](int x, int y) {
          Quad c = At(src, x, y);
          for (int k = 0; k < 3; ++k) c[k] = std::floor(Sat(c[k]) * levels[k] + 0.5) * inv[k];
          return c;
        },
        kBound);
    CheckRun(
        {"#8965858C"}, src, v,
        [&](int x, int y) {
          Quad c = At(src, x, y);
          const double px = Frc(x * 0.5), py = Frc(y * 0.5);
          // A 2x2 checkerboard of rounding offsets. t is 0 where x + y is even and 0.5 where it is
          // odd, so the offset is 0.25 or 0.75. Green uses the opposite value, which keeps it from
          // stepping up on the same pixels as red and blue.
          const double t = 0.25 - py >= 0 ? px : 0.5 - px, u = 0.5 - t;
          const double D[4] = {t + 0.25, u + 0.25, t + 0.25, u + 0.25};
          for (int k = 0; k < 3; ++k) c[k] = std::floor(Sat(c[k]) * levels[k] + D[k]) * inv[k];
          return c;
        },
        kBound);
    // Every combination of the five selectors, one per component set.
    for (int mask = 0; mask < 32; ++mask) {
      Variables b = v;
      for (int s = 0; s < 5; ++s) {
        const double on = (mask >> s & 1) ? 0.0 : -1.0;  // 0 counts as on
        // The second component gets the inverse state of the others: on = 0 yields -1 and on = -1
        // yields 0. Each mask therefore tests its complement as well, and a pass that decided from
        // one component for all would fail.
        Set(b, "cmp" + std::to_string(s), {on, -on - 1, on, (mask >> s & 1) ? 1.0 : -0.5});
      }
      CheckRun(
          {"#97D59185"}, src, b,
          [&](int x, int y) {
            const Quad c = At(src, x, y);
            Quad r;
            for (int k = 0; k < 4; ++k) {
              const double cand[5] = {c[k] * color[k], c[k] + color[k], 1 - (1 - c[k]) * Quad{0.7, 0.3, 0.5, 0.1}[k],
                                      Max(c[k], color[k]), Min(c[k], color[k])};
              r[k] = color[k];
              for (int s = 0; s < 5; ++s) {
                const bool onK = k == 1 ? !(mask >> s & 1) : (mask >> s & 1);
                // Later selectors overwrite earlier ones, so the highest one that is on wins, and
                // with none on the constant colour remains. Mask 3 gives the sum for red; green
                // sees selectors 2, 3 and 4 and gets the minimum.
                if (onK) r[k] = cand[s];
              }
            }
            return r;
          },
          kBound);
      // Larger images stop after mask 0, which still checks all their pixels with one setting.
      if (w > 1) break;  // the full table on the 1x1 image only
    }
  }
}

// ---- Medians, Kuwahara ------------------------------------------------------

TEST(EffectPasses, MediansExactly) {
  struct M {
    const char* key;
    int radius;
    bool vertical;
  };
  const M medians[] = {{"#3E3061EF", 1, false}, {"#C43F5C8C", 1, true},  {"#B5FDE8FD", 2, false},
                       {"#4FF2D59E", 2, true},  {"#CCB96FF3", 3, false}, {"#36B65290", 3, true}};
  Variables v;
  for (const M& m : medians) {
    for (auto [w, h] : Sizes()) {
      Image src = RandomImage(w, h, w * h + m.radius, -1.0f, 2.0f);
      CheckRun(
          {m.key}, src, v,
          [&](int x, int y) {
            Quad out;
            for (int k = 0; k < 4; ++k) {
              std::vector<double> t;
              for (int d = -m.radius; d <= m.radius; ++d)
                t.push_back(m.vertical ? At(src, x, y + d)[k] : At(src, x + d, y)[k]);
              std::sort(t.begin(), t.end());
              // The window has 2 * radius + 1 values, so index radius is the middle one after
              // sorting. Each component is sorted alone, and the result may be a colour that no
              // input pixel has.
              out[k] = t[m.radius];
            }
            return out;
          },
          0);
    }
  }
  // Per component: (1, 0, 0, 1), (0, 1, 0, 1), (0, 0, 1, 1) give (0, 0, 0, 1).
  Image three(3, 1, 16, true);
  for (int x = 0; x < 3; ++x)
    for (int c = 0; c < 4; ++c) three.At(x, 0)[c] = (c == x || c == 3) ? 1.0f : 0.0f;
  CMvCPUShaderExecutor ex;
  Image dst(3, 1, 16, true);
  // Run is called directly here, so the key form with # has to go through PassName first; CheckRun
  // is given such keys as they are.
  const CMvString n = PassName("#3E3061EF");
  ASSERT_TRUE(ex.Run(dst.fb.get(), three.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, nullptr, 0));
  // Only the middle pixel is checked, because its window covers each of the three columns exactly
  // once.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(dst.At(1, 0)[c], c == 3 ? 1.0f : 0.0f);
}

// Kuwahara of im at (x, y) with blocks of s x s.
Quad Kuwahara(Image& im, int x, int y, int s) {
  // Order of the blocks: top left, top right, bottom left, bottom right. A 1 extends the block
  // left or up by s - 1, a 0 extends it right or down, so the centre pixel belongs to all four.
  // The tie rules further down rely on this order.
  const int corner[4][2] = {{1, 1}, {0, 1}, {1, 0}, {0, 0}};
  Quad mean[4];
  double var[4];
  for (int b = 0; b < 4; ++b) {
    const int x0 = x - (s - 1) * corner[b][0], y0 = y - (s - 1) * corner[b][1];
    Quad m{};
    for (int dy = 0; dy < s; ++dy)
      for (int dx = 0; dx < s; ++dx)
        for (int k = 0; k < 4; ++k) m[k] += At(im, x0 + dx, y0 + dy)[k];
    for (int k = 0; k < 4; ++k) m[k] /= s * s;
    // The variance sums the squared differences of the three colour components only, while the
    // mean includes alpha.
    double v = 0;
    for (int dy = 0; dy < s; ++dy)
      for (int dx = 0; dx < s; ++dx)
        for (int k = 0; k < 3; ++k) v += std::pow(m[k] - At(im, x0 + dx, y0 + dy)[k], 2);
    mean[b] = m, var[b] = v / (s * s);
  }
  // The strict comparisons settle ties: right beats left within each pair, and the top pair beats
  // the bottom one. On a flat image that leaves the top right block.
  const int F = var[0] < var[1] ? 0 : 1, G = var[2] < var[3] ? 2 : 3;
  Quad out = mean[var[G] < var[F] ? G : F];
  // The averaged alpha is discarded in favour of the centre pixel's own.
  out[3] = At(im, x, y)[3];
  return out;
}

TEST(EffectPasses, Kuwahara) {
  Variables v;
  for (auto [key, s] : {std::pair{"#C42BE267", 3}, {"#5C14486E", 4}}) {
    for (auto [w, h] : Sizes()) {
      Image src = RandomImage(w, h, w + h + s, 0.0f, 1.0f);
      CheckRun(
          {key}, src, v, [&](int x, int y) { return Kuwahara(src, x, y, s); }, kBound);
    }
  }
}

// Ties, on images where every sum is exact (eighths, 4x4 blocks): which
// block's mean comes out at an interior pixel.
TEST(EffectPasses, KuwaharaTieBreaks) {
  struct Case {
    const char* what;
    std::function<float(int, int)> f;
    double want;  // at (20, 12)
  };
  // At (20, 12) a 4x4 block covers columns 17 to 20 or 20 to 23 and rows 9 to 12 or 12 to 15. The
  // mean column on the right is therefore 21.5 and the mean row at the top 10.5, which is where
  // the expected values come from.
  const Case cases[] = {
      {"flat: TR, BR, then TR", [](int, int) { return 0.5f; }, 0.5},
      {"ramp to the right: TR over TL", [](int x, int) { return x / 8.0f; }, 21.5 / 8},
      {"ramp to the left: TR over TL", [](int x, int) { return (40 - x) / 8.0f; }, (40 - 21.5) / 8},
      {"ramp down: the top pair over the bottom", [](int, int y) { return y / 8.0f; }, 10.5 / 8},
      {"rough right half: TL when strictly lower",
       [](int x, int y) { return x > 20 ? float((x * 7 + y * 3) % 5) : 1.0f; }, 1.0},
      {"rough top-right: BR over BL, bottom pair when strictly lower",
       [](int x, int y) { return y < 12 ? float((x * 7 + y * 3) % 5) : float(x / 8.0f); }, 21.5 / 8},
  };
  Variables v;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image src(40, 24, 160, true);
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 40; ++x) src.At(x, y)[0] = src.At(x, y)[1] = src.At(x, y)[2] = src.At(x, y)[3] = c.f(x, y);
    // The sets are walked by hand because one pixel is compared with a fixed value instead of the
    // whole image with a reference. A set that Inject does not accept is skipped.
    for (const InjectedSet& set : InjectedSets()) {
      CMvCPUShaderExecutor ex;
      if (!Inject(ex, set)) continue;
      Image dst(40, 24, 160, true);
      const CMvString n = PassName("#5C14486E");
      ASSERT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, nullptr, 0));
      EXPECT_EQ(dst.At(20, 12)[0], float(c.want)) << set.name;
      EXPECT_EQ(dst.At(20, 12)[3], src.At(20, 12)[3]) << set.name;
    }
  }
}

// ---- Line repair, secondary final pass -------------------------------------

double Detect(Image& im, int x, int y, bool columns) {
  // The first index runs across the suspected stripe and the second along it, so line[1] is the
  // line under test in both orientations and the rest of the function need not know which one it
  // is.
  Quad line[3][3];
  for (int l = 0; l < 3; ++l)
    for (int i = 0; i < 3; ++i) line[l][i] = columns ? At(im, x - 1 + l, y - 1 + i) : At(im, x - 1 + i, y - 1 + l);
  double d[3];
  Quad S[3];
  for (int l = 0; l < 3; ++l) {
    // d measures how uneven a line is along its length, as distances from its first sample.
    // Textured areas fail here, so they are not mistaken for stripes.
    d[l] = 0;
    for (int k = 0; k < 3; ++k)
      d[l] += std::abs(line[l][0][k] - line[l][1][k]) + std::abs(line[l][0][k] - line[l][2][k]);
    for (int k = 0; k < 4; ++k) S[l][k] = line[l][0][k] + line[l][1][k] + line[l][2][k];
  }
  double e1 = 0, e2 = 0;
  // The sums hold three pixels each, so the limit of 0.065 corresponds to about 0.0217 per pixel.
  // The middle line must differ from both neighbours; an ordinary edge differs from only one and
  // is not marked.
  for (int k = 0; k < 3; ++k) e1 += std::abs(S[1][k] - S[0][k]), e2 += std::abs(S[1][k] - S[2][k]);
  e1 /= 3, e2 /= 3;
  return d[0] < 0.35 && d[1] < 0.35 && d[2] < 0.35 && e1 >= 0.065 && e2 >= 0.065 ? 1 : 0;
}

TEST(EffectPasses, LineDetectionThenRepairAsOneRun) {
  // inv must be 1 / (1 + 2 * w1) per component, as two neighbours are added to the pixel: 0.8
  // gives 1 / 2.6.
  const Quad w1{1, 0.5, 0.8, 1}, inv{1.0 / 3, 0.5, 1 / 2.6, 1.0 / 3};
  Variables v;
  Set(v, "w1", w1), Set(v, "invSum", inv);
  for (bool rows : {true, false}) {
    for (auto [w, h] : Sizes()) {
      // The noise spans 0.03, so d is at most 6 * 0.03 = 0.18 and passes the 0.35 limit, while a
      // stripe raised by 0.1 stands out clearly in the sums.
      Image src = RandomImage(w, h, w * 3 + h + rows, 0.4f, 0.43f);
      // A bright stripe (a row or a column) and a textured corner.
      for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
          if ((rows ? y : x) == 4)
            for (int c = 0; c < 3; ++c) src.At(x, y)[c] += 0.1f;
          if (x < 3 && y < 3)
            for (int c = 0; c < 3; ++c) src.At(x, y)[c] = float((x + 2 * y + c) % 3) * 0.3f;
        }
      const char* detect = rows ? "#D90C3588" : "#230308EB";
      const char* repair = rows ? "#57D84D90" : "#ADD770F3";
      CheckRun(
          {detect}, src, v, [&](int x, int y) { return Q(Detect(src, x, y, !rows)); }, 0);
      CheckRun(
          {detect, repair}, src, v,
          [&](int x, int y) {
            auto mask = [&](int xx, int yy) {
              return Detect(src, std::clamp(xx, 0, int(w) - 1), std::clamp(yy, 0, int(h) - 1), !rows);
            };
            // The mask is widened by one pixel along the stripe, which closes single gaps in the
            // detection. The saturation keeps overlapping marks at 1. It is not widened across, or
            // the clean neighbours would be altered too.
            const double m = rows ? Sat(mask(x, y) + mask(x - 1, y) + mask(x + 1, y))
                                  : Sat(mask(x, y) + mask(x, y - 1) + mask(x, y + 1));
            const Quad o = At(src, x, y), a = rows ? At(src, x, y + 1) : At(src, x + 1, y),
                       b = rows ? At(src, x, y - 1) : At(src, x - 1, y);
            Quad out;
            for (int k = 0; k < 4; ++k) out[k] = m * ((o[k] + w1[k] * a[k] + w1[k] * b[k]) * inv[k]) + (1 - m) * o[k];
            return out;
          },
          kBound);
    }
  }
}

TEST(EffectPasses, SecondaryFinalPass) {
  const Quad offset{0.05, -0.1, 0.02, 0.1}, gamma{1.8, 0.6, 1.2, 1}, gain{1.2, 1.5, 0.9, 1};
  const Quad weights{0.9, 0.7, 0.4, 0.2}, outsideA{0.9, 1.1, 1, 0.5}, outsideB{0.02, -0.03, 0.05, 0.1};
  const Quad lum{0.2126, 0.7152, 0.0722, 0}, sat{1.3, 1.3, 1.3, 1}, post{0.8, 0.8, 0.8, 1};
  // The normaliser counts the centre once and each weight twice: 1 / (1 + 2 * 2.2) = 1 / 5.4. The
  // pass takes it from the fourth component of invSum.
  const double invW = 1 / (1 + 2 * (0.9 + 0.7 + 0.4 + 0.2));
  Variables v;
  Set(v, "offset", offset), Set(v, "gamma", gamma), Set(v, "gain", gain), Set(v, "weights", weights);
  Set(v, "invSum", {0, 0, 0, invW}), Set(v, "outsideA", outsideA), Set(v, "outsideB", outsideB);
  Set(v, "luminance", lum), Set(v, "saturation", sat), Set(v, "postSaturation", post);
  for (auto [w, h] : Sizes()) {
    Image src = RandomImage(w, h, w + 23 * h, -0.3f, 1.0f);
    // The key alternates between 0 and 1 along diagonals, so the vertical blur yields values in
    // between and both the inside and the outside correction contribute.
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) src.At(x, y)[3] = (x + y) % 3 ? 1.0f : 0.0f;  // the key
    Image other = RandomImage(w, h, w + 1, 0.0f, 1.0f);
    const std::vector<float> packed = Packed(other);
    RunOptions o;
    o.bind = [&](CMvCPUShaderExecutor& ex) {
      ASSERT_TRUE(ex.BindTexture(1, w, h, 1, kShaderTextureRectangle, 4, packed.data(), false));
    };
    o.relative = 2e-3;
    CheckRun(
        {"SecondaryPass4"}, src, v,
        [&](int x, int y) {
          const Quad c = At(src, x, y), oo = At(other, x, y);
          double m = c[3];
          // The mask is the source alpha blurred vertically over nine rows; the colours themselves
          // are not blurred.
          for (int i = 1; i <= 4; ++i) m += weights[i - 1] * (At(src, x, y + i)[3] + At(src, x, y - i)[3]);
          m *= invW;
          const double Y = Dot3(c, lum);
          Quad q;
          for (int k = 0; k < 3; ++k) {
            // Order matters here: saturation around the luma, then gain, then offset, then the
            // power. The power works on the magnitude and restores the sign, because a negative
            // base with a fractional exponent has no real result.
            const double vv = ((c[k] - Y) * sat[k] + Y) * gain[k] + offset[k];
            q[k] = (vv >= 0 ? 1 : -1) * std::pow(std::abs(vv), gamma[k]);
          }
          // The luma is taken again after the power, since the second saturation has to pivot on
          // the corrected colour.
          const double Y2 = Dot3(q, lum);
          Quad out;
          for (int k = 0; k < 3; ++k)
            out[k] = m * ((q[k] - Y2) * post[k] + Y2) + (1 - m) * (c[k] * outsideA[k] + outsideB[k]);
          // The output alpha comes from the image on unit 1, not from the key that was just used.
          out[3] = oo[3];
          return out;
        },
        kBound, o);
  }
}

// ---- Fill, copy and mosaic -------------------------------------------------

TEST(EffectPasses, FillCopyAndMosaic) {
  Variables v;
  Set(v, "FillColor", {1, 0, 0, 1});
  for (auto [w, h] : Sizes()) {
    Image src = RandomImage(w, h, w + 31 * h, -1.0f, 2.0f);
    CheckRun(
        {"SolidFill"}, src, v,
        [](int, int) {
          return Quad{1, 0, 0, 1};
        },
        0);
    CheckRun(
        {"TestShader"}, src, v, [&](int x, int y) { return At(src, x, y); }, 0);
    CheckRun(
        {"#A7DDC4A2"}, src, v,
        [&](int x, int y) {
          const Quad c = At(src, x, y);
          // Even rows read green, red and odd rows blue, green, starting from the left. The chosen
          // sample goes to all three colour channels, so any one of them can serve as the
          // one-channel image in the round trip.
          const int ch = (y % 2 == 0) ? (x % 2 == 0 ? 1 : 0) : (x % 2 == 0 ? 2 : 1);
          return Quad{c[ch], c[ch], c[ch], c[3]};
        },
        0);
  }
}

// A flat colour through the mosaic and a demosaic of the same arrangement
// comes back.
TEST(EffectPasses, MosaicRoundTripsThroughTheDemosaics) {
  const float colour[3] = {0.7f, 0.4f, 0.2f};
  const std::uint32_t w = 24, h = 16;
  // A flat colour makes interpolation exact in principle: each missing channel is an average of
  // equal samples, so the demosaic must return the original whatever its kernel.
  Image src(w, h, 96, true);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) src.At(x, y)[c] = c < 3 ? colour[c] : 1.0f;
  Variables v;
  CMvCPUShaderExecutor ex;
  Image mosaic(w, h, 96, true);
  const CMvString n = PassName("#A7DDC4A2");
  ASSERT_TRUE(ex.Run(mosaic.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, nullptr, 0));
  // The mosaic as a one-channel image.
  std::vector<float> samples(std::size_t{w} * h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) samples[y * w + x] = mosaic.At(x, y)[0];
  const u64 bytes = u64{w} * h * 4;
  // The samples are wrapped as a one-channel float frame with a row of w * 4 bytes. The block is
  // dropped only after the frame buffer has been built on it.
  auto* block = new CMvSharedBuffer(samples.data(), bytes, bytes);
  const SFrameBufferFormat f(kFrameTypeIntensity, kPrecision32Float, kChannelOrderRGB, false, true, 0, w * 4);
  CMvComplexFrameBuffer one(block, w, h, f, 0);
  Drop(block);
  std::vector<std::vector<std::string>> pairs = {{"HQDeBayerGC", "HQDeBayerRB"}};
  // These two are tried only when the table has them. The first pair is required: if it were
  // missing, the run below would have to fail.
  for (const char* more : {"LQDeBayerGRBG", "SQDeBayerGRBG"})
    if (FindShaderPass(CMvString(more))) pairs.push_back({more});
  for (const auto& names : pairs) {
    SCOPED_TRACE(names[0]);
    std::vector<CMvString> ns;
    for (const std::string& s : names) ns.emplace_back(s.c_str());
    Image out(w, h, 96, true);
    ASSERT_TRUE(
        ex.Run(out.fb.get(), &one, ns.data(), std::uint32_t(ns.size()), &v, true, 1, nullptr, 0, 0, nullptr, 0));
    // Inside the three-pixel border (the second pass's taps of the first
    // pass's taps), where clamped taps repeat other sites.
    for (std::uint32_t y = 3; y + 3 < h; ++y)
      for (std::uint32_t x = 3; x + 3 < w; ++x)
        for (int c = 0; c < 3; ++c) ASSERT_NEAR(out.At(x, y)[c], colour[c], 1e-6) << x << "," << y << " " << c;
  }
}

// ---- Edge cases the passes promise ----------------------------------------

TEST(EffectPasses, FlatImagesAndNeutralSettings) {
  Image flat(24, 10, 96, true, 0.3f);
  Variables v;
  // The embossLevel weights sum to 1, so the flat image has height 0.3, the number used in the
  // expected lit value.
  Set(v, "embossLevel", {0.5, 0.3, 0.2, 0}), Set(v, "exponent", {2, 0, 0, 0}), Set(v, "ambient", Q(0.5));
  Set(v, "diffuse", Q(1)), Set(v, "specular", Q(0.25));
  Set(v, "maxDiff3", {0.1, 0.2, 0, 0}), Set(v, "maxDiff5", {0.1, 0.2, 0, 0}), Set(v, "strength", Q(0.6));
  const double third = 1.0 / 3;
  CheckRun(
      {"fxEmboss"}, flat, v,
      [&](int, int) {
        return Quad{third, third, third, 0.3};
      },
      1e-7);
  // n = (0, 0, 1), R = (0, 0, 1): s = 0.8944^2; D = 0.3 x (1 + 0.5).
  const double lit = 0.8944 * 0.8944 * 0.25 + 0.3 * 1.5;
  CheckRun(
      {"#C7665B5E"}, flat, v,
      [&](int, int) {
        return Quad{lit, lit, lit, 0.3};
      },
      2e-4);
  CheckRun(
      {"fxDegrainPass1", "fxDegrainPass2"}, flat, v, [](int, int) { return Q(0.3); }, 1e-7);
  // Inversion: (1, 1, 1, 0) inverts the colour only; 0.5 gives 0.5.
  Image src = RandomImage(16, 16, 3, 0.0f, 1.0f);
  Set(v, "inverse", {1, 1, 1, 0});
  CheckRun(
      {"fxInversion"}, src, v,
      [&](int x, int y) {
        const Quad c = At(src, x, y);
        return Quad{1 - c[0], 1 - c[1], 1 - c[2], c[3]};
      },
      1e-7);
  Set(v, "inverse", Q(0.5));
  CheckRun(
      {"fxInversion"}, src, v, [](int, int) { return Q(0.5); }, 1e-7);
  // Sepia without chroma: grey of luma Y, each channel within 3e-4 of it.
  Set(v, "IQMask", Q(0));
  CheckRun(
      {"fxSepiaTone"}, src, v,
      [&](int x, int y) {
        const Quad c = At(src, x, y);
        const double Y = Dot3(c, {0.2989, 0.5866, 0.1144, 0});
        return Quad{Y, Y, Y, c[3]};
      },
      3e-4);
  // The keyer's base form: (r, g, b, 1 - k).
  Set(v, "screenColor", {-1, 0, 0, 0}), Set(v, "scaleToOne", {1, 0, 0, 0}), Set(v, "remap", Q(0)),
      Set(v, "showRange", Q(0));
  CheckRun(
      {"fxKeyer"}, src, v,
      [&](int x, int y) {
        Quad c = At(src, x, y);
        c[3] = 1 - Sat(c[1] - Max(c[0], c[2]));
        return c;
      },
      1e-7);
  // Bloom with intensity 0 and blend 1 returns the unit-1 image.
  for (int i = 1; i <= 7; ++i) Set(v, "w" + std::to_string(i), Q(0.5));
  // Seven weights of 0.5 give 1 / (1 + 7) = 0.125. Intensity 0 then removes the bloom term
  // entirely, so the match has to be exact.
  Set(v, "invSum", Q(0.125)), Set(v, "threshold", Q(0.2)), Set(v, "negThreshold", Q(-0.2));
  Set(v, "intensity", Q(0)), Set(v, "blend", Q(1));
  CheckRun(
      {"fxBloomH", "fxBloomV"}, src, v, [&](int x, int y) { return At(src, x, y); }, 0);
  // All keyed: the inside correction alone, here neutral.
  Image keyed = RandomImage(16, 16, 4, 0.0f, 1.0f);
  // Alpha 1 everywhere makes the blurred mask 1, since the weights sum to 0.9375 and invSum is 1 /
  // 2.875. The outside values of 5 are there to be noticed if any of the outside correction leaks
  // in.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) keyed.At(x, y)[3] = 1;
  Set(v, "offset", Q(0)), Set(v, "gamma", Q(1)), Set(v, "gain", Q(1)), Set(v, "weights", {0.5, 0.25, 0.125, 0.0625});
  Set(v, "invSum", {0, 0, 0, 1 / (1 + 2 * 0.9375)}), Set(v, "luminance", {0.3, 0.6, 0.1, 0});
  Set(v, "saturation", Q(1)), Set(v, "postSaturation", Q(1)), Set(v, "outsideA", Q(5)), Set(v, "outsideB", Q(5));
  CheckRun(
      {"TestShader", "SecondaryPass4"}, keyed, v, [&](int x, int y) { return At(keyed, x, y); }, 2e-4);
}

TEST(EffectPasses, MediansRemoveSpikesAndKeepSteps) {
  Image im(24, 10, 96, true, 0.2f);
  // A step survives a median because more than half the window lies on the pixel's own side: at
  // column 11 with radius 3, columns 8 to 14 hold four values of 0.2 and three of 0.8. A lone
  // bright pixel is outvoted even at radius 1.
  for (int y = 0; y < 10; ++y)
    for (int x = 12; x < 24; ++x)
      for (int c = 0; c < 4; ++c) im.At(x, y)[c] = 0.8f;  // a step at column 12
  for (int c = 0; c < 4; ++c) im.At(5, 4)[c] = 9;         // one bright pixel
  Variables v;
  for (const char* key : {"#3E3061EF", "#B5FDE8FD", "#CCB96FF3"})
    CheckRun(
        {key}, im, v, [](int x, int) { return Q(x < 12 ? 0.2f : 0.8f); }, 0);
  // A bright row of one pixel also goes in the vertical passes.
  Image row(16, 16, 64, true, 0.2f);
  // Only one component is raised, which also shows that the components are sorted independently.
  for (int x = 0; x < 16; ++x) row.At(x, 7)[1] = 0.9f;
  for (const char* key : {"#C43F5C8C", "#4FF2D59E", "#36B65290"})
    CheckRun(
        {key}, row, v, [](int, int) { return Q(0.2f); }, 0);
}

// A one-pixel stripe brighter by delta on a flat image: marked over its
// whole length from delta = 0.065 / 3 on, and repaired to the mean of the
// pixel and its two neighbours across it (w1 = 1, invSum = 1/3).
TEST(EffectPasses, StripesAreMarkedAndRepaired) {
  Variables v;
  Set(v, "w1", Q(1)), Set(v, "invSum", Q(1.0 / 3));
  for (bool rows : {true, false}) {
    // One value on either side of the limit of about 0.0217: 0.03 gives a difference of 0.09
    // between the line sums and is marked, 0.01 gives 0.03 and is not.
    for (double delta : {0.03, 0.01}) {
      Image im(24, 16, 96, true, 0.4f);
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
          if ((rows ? y : x) == 6)
            for (int c = 0; c < 3; ++c) im.At(x, y)[c] = float(0.4 + delta);
      const bool marked = delta >= 0.065 / 3;
      const char* detect = rows ? "#D90C3588" : "#230308EB";
      const char* repair = rows ? "#57D84D90" : "#ADD770F3";
      CheckRun(
          {detect}, im, v, [&](int x, int y) { return Q(marked && (rows ? y : x) == 6); }, 0);
      CheckRun(
          {detect, repair}, im, v,
          [&](int x, int y) {
            Quad c = At(im, x, y);
            // The mean of the stripe and its two neighbours of 0.4: for delta = 0.03 that is 1.23
            // / 3 = 0.41. The stripe is reduced to a third of its height, not removed.
            if (marked && (rows ? y : x) == 6)
              for (int k = 0; k < 3; ++k) c[k] = (0.4 + delta + 0.8) / 3;
            return c;
          },
          1e-6);
    }
  }
}

// ---- The table ---------------------------------------------------------------

TEST(EffectPasses, TheTableFindsTheseKeysByNameOrKey) {
  const char* named[] = {"SimpleGrading",
                         "Wheels",
                         "fxBloomH",
                         "fxBloomV",
                         "fxGlowH",
                         "fxGlowV",
                         "fxDegrainPass1",
                         "fxDegrainPass2",
                         "fxEmboss",
                         "fxOutline",
                         "fxInversion",
                         "fxNight",
                         "fxSepiaTone",
                         "fxTechnicolor(2strip)",
                         "fxTechnicolor(3strip)",
                         "fxKeyer",
                         "fxLegalizeNTSC",
                         "fxLegalizePAL",
                         "SecondaryPass4",
                         "SolidFill",
                         "TestShader"};
  for (const char* n : named) EXPECT_NE(FindShaderPass(CMvString(n)), nullptr) << n;
  const std::uint32_t keyed[] = {0x57D84D90u, 0xADD770F3u, 0xD90C3588u, 0x230308EBu, 0xA7DDC4A2u, 0xC7665B5Eu,
                                 0x50C176EDu, 0x0693C4A8u, 0xFC9CF9CBu, 0x8965858Cu, 0xC42BE267u, 0x5C14486Eu,
                                 0x3E3061EFu, 0xC43F5C8Cu, 0xB5FDE8FDu, 0x4FF2D59Eu, 0xCCB96FF3u, 0x36B65290u,
                                 0xAEA58F11u, 0x986E8D7Fu, 0x97D59185u};
  for (std::uint32_t k : keyed) {
    const SMvShaderPass* p = FindShaderPass(k);
    ASSERT_NE(p, nullptr) << std::hex << k;
    // A forged name reaches it; its descriptive name does not.
    const std::string forged = NameForKey(k);
    ASSERT_FALSE(forged.empty());
    // Compares pointers, so the lookup by name and the lookup by key must end at the same table
    // entry, not merely at equal ones.
    EXPECT_EQ(FindShaderPass(CMvString(forged.c_str())), p);
  }
  EXPECT_EQ(FindShaderPass(CMvString("fxMedian3H")), nullptr);
  EXPECT_EQ(FindShaderPass(CMvString("fxKuwahara7")), nullptr);
}

}  // namespace
}  // namespace effect_test
