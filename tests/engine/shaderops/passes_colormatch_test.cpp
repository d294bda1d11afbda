// The CDL and colour match passes against double-precision references on
// every injected set. Bound: 2e-6 + 7e-4 x the size of the powered terms
// that make the value (|spow| times its scale; for the CDL's saturation mix
// three times the largest powered channel), the power operation's error
// (the reciprocal estimate in LG2.s moves log2 by up to 3.5e-4, times
// exponents up to 2.5 and ln 2, plus 1e-4 in POW.s's 2^f).
#include <random>

#include "pass_reference.h"

namespace pass_test {
namespace {

// Power of the magnitude with the sign put back, so -0.5 with exponent 2 gives -0.25. std::pow on
// a negative base with a fractional exponent would give NaN. Zero returns early and stays 0 even
// for exponent 0, where std::pow gives 1.
double SPow(double v, double e) { return v == 0 ? 0.0 : (v < 0 ? -1 : 1) * std::pow(std::abs(v), e); }

// ref gives the value and, in size, the powered terms behind it.
void Check(const char* name, Image& src, Variables& v, const std::function<Quad(const Quad&, Quad&)>& ref) {
  for (const InjectedSet& set : InjectedSets()) {
    CMvCPUShaderExecutor ex;
    if (!Inject(ex, set)) continue;
    SCOPED_TRACE(testing::Message() << name << " on " << set.name);
    // The pitch counts floats and is rounded up to a multiple of 32: width 24 needs 96 and gets
    // 96, width 17 would need 68 and get 96.
    Image dst(src.width, src.height, ((src.width * 4 + 31) / 32) * 32, true);
    CMvString n(name);
    ASSERT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, nullptr, 0));
    for (std::uint32_t y = 0; y < src.height; ++y)
      for (std::uint32_t x = 0; x < src.width; ++x) {
        const float* s = src.At(x, y);
        // Zeroed for each pixel, so a channel whose size ref leaves alone, such as alpha, is held
        // to the absolute 2e-6.
        Quad size{};
        const Quad want = ref({s[0], s[1], s[2], s[3]}, size);
        for (int c = 0; c < 4; ++c)
          ASSERT_NEAR(dst.At(x, y)[c], want[c], 2e-6 + 7e-4 * std::abs(size[c])) << x << "," << y << " ch " << c;
      }
  }
}

TEST(ColorMatchPasses, MatchTheirReferencesOnEverySet) {
  const Quad slope{1.2, 0.9, 1.05, 1}, offset{-0.05, 0.02, 0.01, 0}, power{1.3, 0.8, 2.2, 1}, sat{1.2, 1.2, 1.2, 0.9};
  const Quad black{0.05, 0.02, -0.03, 0.1}, inScale{1.1, 0.9, 1.3, 1.2}, refBlack{0.01, 0.02, 0.03, 0.04},
      outScale{0.9, 1.1, 1.0, 0.8}, exponent{0.7, 1.4, 2.0, 1};
  for (auto [w, h] : {std::pair{16u, 16u}, {24u, 10u}}) {
    std::mt19937 g(w);
    // The range runs past 0 and 1 on both sides, so negative bases reach SPow and a clamp in a
    // pass would show up as a mismatch.
    std::uniform_real_distribution<float> u(-0.3f, 1.3f);
    Image src(w, h, ((w * 4 + 31) / 32) * 32, true);
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x)
        for (int c = 0; c < 4; ++c) src.At(x, y)[c] = u(g);
    // One set of variables serves the three passes. "scale" and "inScale" hold the same values, so
    // the references can use inScale under either name.
    Variables v;
    Set(v, "slope", slope), Set(v, "offset", offset), Set(v, "power", power), Set(v, "saturation", sat);
    Set(v, "black", black), Set(v, "inScale", inScale), Set(v, "refBlack", refBlack), Set(v, "outScale", outScale);
    Set(v, "exponent", exponent), Set(v, "scale", inScale);
    Check("ASC-Combined", src, v, [&](const Quad& c, Quad& size) {
      Quad p;
      for (int k = 0; k < 3; ++k) p[k] = SPow(c[k] * slope[k] + offset[k], power[k]);
      const double Y = p[0] * 0.2126 + p[1] * 0.7152 + p[2] * 0.0722;
      const double largest = std::max({std::abs(p[0]), std::abs(p[1]), std::abs(p[2])});
      Quad o;
      // With |Y| at most the largest channel (the weights sum to 1) and saturation 1.2, the mix
      // passes on at most 1.2 + 0.2 = 1.4 times that channel's error, which the factor 3 covers.
      for (int k = 0; k < 3; ++k) o[k] = (p[k] - Y) * sat[k] + Y, size[k] = 3 * largest;
      o[3] = c[3] * sat[3];
      return o;
    });
    // Black is removed and inScale applied before the power, outScale and refBlack after it. The
    // size is taken after outScale because that also scales the power's error; adding refBlack
    // does not. Alpha skips the power, black and inScale: 1 becomes 1 x 0.8 + 0.04 = 0.84.
    Check("ColorMatch", src, v, [&](const Quad& c, Quad& size) {
      Quad o;
      for (int k = 0; k < 3; ++k) {
        const double p = SPow((c[k] - black[k]) * inScale[k], exponent[k]) * outScale[k];
        o[k] = p + refBlack[k], size[k] = p;
      }
      o[3] = c[3] * outScale[3] + refBlack[3];
      return o;
    });
    // Here the power comes first and the levels follow: red 1 gives (1 - 0.05) x 1.1 + 0.01 =
    // 1.055, with size 1.1. Alpha takes the same levels without the power.
    Check("ColorMatch2", src, v, [&](const Quad& c, Quad& size) {
      Quad o;
      for (int k = 0; k < 3; ++k) {
        const double p = SPow(c[k], exponent[k]);
        o[k] = (p - black[k]) * inScale[k] + refBlack[k], size[k] = p * inScale[k];
      }
      o[3] = (c[3] - black[3]) * inScale[3] + refBlack[3];
      return o;
    });
  }
}

// l-alpha-beta round trip: the log10 of LG2.s (3.5e-4 x log10(2) in g)
// and 10^G of POW.s give LMS' a relative error up to 1e-3 (gains <= 1.5,
// ln 10 on the way back); the output's bound is that times the sizes of
// the LMS-to-RGB products that make it.
TEST(ColorMatchPasses, AutoColorMatchMatchesItsReference) {
  const double toLms[3][3] = {{0.3811, 0.5783, 0.0402}, {0.1967, 0.7244, 0.0782}, {0.0241, 0.1288, 0.8444}};
  const double toRgb[3][3] = {{4.4679, -3.5873, 0.1193}, {-1.2186, 2.3809, -0.1624}, {0.0497, -0.2439, 1.2045}};
  // 1/sqrt(3), 1/sqrt(6) and 1/sqrt(2) give the rows (1, 1, 1), (1, 1, -2) and (1, -1, 0) unit
  // length. The matrix is then orthonormal and its transpose undoes it, which is how G is formed
  // below.
  const double k3 = 0.5773502691896, k6 = 0.408248290463863, k2 = 0.7071067811865475;
  // Indexed by zone in the order of z: low, mid, high. With one zone only entry 0 enters the
  // reference, though the variables for the three are set either way.
  const Quad gains[3] = {{1.1, 0.9, 1.2, 1}, {0.95, 1.05, 1.0, 1}, {1.3, 1.0, 0.8, 1}};
  const Quad offsets[3] = {{0.01, -0.02, 0.03, 0}, {0.0, 0.01, -0.01, 0}, {-0.02, 0.0, 0.02, 0}};
  for (bool zones : {false, true}) {
    SCOPED_TRACE(zones ? "three zones" : "one zone");
    Variables v;
    const char* z[3] = {"Low", "Mid", "High"};
    for (int k = 0; k < 3; ++k) Set(v, std::string("gain") + z[k], gains[k]), Set(v, std::string("offset") + z[k], offsets[k]);
    std::mt19937 g(7);
    std::uniform_real_distribution<float> u(-0.1f, 1.1f);
    Image src(24, 10, 96, true);
    for (std::uint32_t y = 0; y < 10; ++y)
      for (std::uint32_t x = 0; x < 24; ++x)
        for (int c = 0; c < 4; ++c) src.At(x, y)[c] = u(g);
    std::vector<std::uint8_t> flags(8, 0);
    flags[0] = zones;
    for (const InjectedSet& set : InjectedSets()) {
      CMvCPUShaderExecutor ex;
      if (!Inject(ex, set)) continue;
      SCOPED_TRACE(set.name);
      Image dst(24, 10, 96, true);
      CMvString n("MORVEK.AutoColorMatch");
      ASSERT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, flags.data(), 0));
      for (std::uint32_t y = 0; y < 10; ++y)
        for (std::uint32_t x = 0; x < 24; ++x) {
          const float* c = src.At(x, y);
          double gl[3];
          // Adding 1 after the clamp keeps the log's argument at 1 or more, so black maps to 0
          // rather than minus infinity.
          for (int k = 0; k < 3; ++k)
            gl[k] = std::log10(toLms[k][0] * Sat(c[0]) + toLms[k][1] * Sat(c[1]) + toLms[k][2] * Sat(c[2]) + 1);
          const double uu[3] = {(gl[0] + gl[1] + gl[2]) * k3, (gl[0] + gl[1] - 2 * gl[2]) * k6, (gl[0] - gl[1]) * k2};
          double zz[3];
          // Y comes from the unclamped input, unlike the LMS sums above.
          const double Y = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
          // The weights sum to 1: Y = 0.25 gives low 0.5 and mid 0.5, Y = 0.5 gives mid alone, and
          // Y = 0.75 gives mid 0.5 and high 0.5.
          const double wL = Sat(1 - 2 * Y), wH = Sat(2 * Y - 1), wM = Sat(1 - wL - wH);
          for (int k = 0; k < 3; ++k) {
            const double lo = uu[k] * gains[0][k] + offsets[0][k];
            zz[k] = zones ? wL * lo + wM * (uu[k] * gains[1][k] + offsets[1][k]) + wH * (uu[k] * gains[2][k] + offsets[2][k])
                          : lo;
          }
          const double kk[3] = {zz[0] * k3, zz[1] * k6, zz[2] * k2};
          const double G[3] = {kk[0] + kk[1] + kk[2], kk[0] + kk[1] - kk[2], kk[0] - 2 * kk[1]};
          double lms[3];
          // Undoes log10(x + 1).
          for (int k = 0; k < 3; ++k) lms[k] = std::pow(10, G[k]) - 1;
          for (int k = 0; k < 3; ++k) {
            double sum = 0, size = 0;
            // The relative error belongs to 10^G, that is lms + 1, before the 1 is taken off.
            // Absolute values keep the bound from shrinking where products of opposite sign cancel
            // in the sum.
            for (int j = 0; j < 3; ++j) sum += toRgb[k][j] * lms[j], size += std::abs(toRgb[k][j] * (lms[j] + 1));
            // Clamping never widens a difference, so the bound worked out for the unclamped sum
            // still holds.
            ASSERT_NEAR(dst.At(x, y)[k], Sat(sum), 2e-6 + 1e-3 * size) << x << "," << y << " ch " << k;
          }
          // Alpha must come through exactly, including values outside 0 to 1.
          ASSERT_EQ(dst.At(x, y)[3], c[3]);
        }
    }
  }
}

// Identity settings return the input; a power of 2 takes -0.25 to -0.0625.
TEST(ColorMatchPasses, AscIdentityAndNegativesThroughThePower) {
  Variables v;
  Set(v, "slope", {1, 1, 1, 1}), Set(v, "offset", {0, 0, 0, 0}), Set(v, "power", {1, 1, 1, 1});
  Set(v, "saturation", {1, 1, 1, 1});
  Image src(16, 8, 64, true);
  for (std::uint32_t x = 0; x < 16; ++x)
    for (int c = 0; c < 4; ++c) src.At(x, 0)[c] = 0.1f * x - 0.25f + 0.01f * c;
  CMvCPUShaderExecutor ex;
  CMvString n("ASC-Combined");
  Image dst(16, 8, 64, true);
  ASSERT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, nullptr, 0));
  // Only row 0 was filled, so only row 0 is compared. The tolerance is relative because a power of
  // 1 still goes through the approximate log and exponential; 1e-6 is the floor for values near 0.
  for (std::uint32_t x = 0; x < 16; ++x)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(dst.At(x, 0)[c], src.At(x, 0)[c], 1e-3 * std::abs(src.At(x, 0)[c]) + 1e-6);
  // Saturation is still 1, so Y cancels in the mix and red shows the power alone.
  Set(v, "power", {2, 2, 2, 1});
  src.At(0, 0)[0] = -0.25f;
  ASSERT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, nullptr, 0));
  EXPECT_NEAR(dst.At(0, 0)[0], -0.0625f, 1e-4);
}

}  // namespace
}  // namespace pass_test
