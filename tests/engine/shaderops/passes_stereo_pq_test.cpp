// "MORVEK.StereoColorMatch", the l-alpha-beta conversion (found by key,
// and by the name whose key it is) and "Rec709ToPQ" against
// double-precision references on every injected set. Bounds: LG2.s moves
// log2 by up to 3.5e-4 (times log10(2) here), POW.s's 2^f by 1e-4
// relative; through the l-alpha-beta matrices (row sums up to 8) the
// colour match is held to 3e-3, the conversion to 2e-4. "Rec709ToPQ"
// raises to m2 = 78.84: a 3.5e-4 move of log2 of the base becomes 2% of
// the output, so 2e-2 relative (0.35 of that measured); its linear stages
// are asserted apart.
#include "pass_reference_panel.h"
#include "tinctor/shaderops/shader_passes.h"

namespace pass_test {
namespace {

const double kLms[3][3] = {{0.3811, 0.5783, 0.0402}, {0.1967, 0.7244, 0.0782}, {0.0241, 0.1288, 0.8444}};
const double kRgb[3][3] = {{4.4679, -3.5873, 0.1193}, {-1.2186, 2.3809, -0.1624}, {0.0497, -0.2439, 1.2045}};

Quad Forward(const Quad& c) {
  double lms[3];
  for (int r = 0; r < 3; ++r)
    lms[r] = std::log10(kLms[r][0] * Sat(c[0]) + kLms[r][1] * Sat(c[1]) + kLms[r][2] * Sat(c[2]) + 1);
  return {(lms[0] + lms[1] + lms[2]) / std::sqrt(3.0), (lms[0] + lms[1] - 2 * lms[2]) / std::sqrt(6.0),
          (lms[0] - lms[1]) / std::sqrt(2.0), 0};
}

Quad Inverse(const Quad& t, double alpha) {
  const double u[3] = {t[0] / std::sqrt(3.0), t[1] / std::sqrt(6.0), t[2] / std::sqrt(2.0)};
  const double lms[3] = {std::pow(10, u[0] + u[1] + u[2]) - 1, std::pow(10, u[0] + u[1] - u[2]) - 1,
                         std::pow(10, u[0] - 2 * u[1]) - 1};
  Quad out;
  for (int r = 0; r < 3; ++r) out[r] = Sat(kRgb[r][0] * lms[0] + kRgb[r][1] * lms[1] + kRgb[r][2] * lms[2]);
  out[3] = alpha;
  return out;
}

TEST(StereoPqPasses, StereoColorMatchMatchesItsReference) {
  const Quad gains[3] = {{1.1, 0.9, 1.05, 1}, {0.95, 1.1, 0.9, 1}, {1.02, 1.0, 1.1, 1}};
  const Quad offsets[3] = {{0.01, -0.005, 0.004, 0}, {-0.01, 0.003, 0.002, 0}, {0.005, 0.01, -0.006, 0}};
  const char* zones[3] = {"Low", "Mid", "High"};
  Variables v;
  for (int k = 0; k < 3; ++k)
    Set(v, std::string("gain") + zones[k], gains[k]), Set(v, std::string("offset") + zones[k], offsets[k]);
  for (auto [w, h] : {std::pair{16u, 16u}, {24u, 10u}}) {
    std::mt19937 g(w);
    Image src(w, h, ((w * 4 + 31) / 32) * 32, true);
    Fill(src, g, -0.1, 1.1);
    for (int zonesOn : {0, 1}) {
      CheckFlagged("MORVEK.StereoColorMatch", src, v, {std::uint8_t(zonesOn)}, {}, [&](int x, int y) {
        const Quad c = Px(src, x, y);
        const Quad q = Forward(c);
        Quad t{};
        if (zonesOn) {
          const double wl = Sat(1 - 2 * q[0]), wh = Sat(2 * q[0] - 1), wm = Sat(1 - wl - wh), wt[3] = {wl, wm, wh};
          for (int k = 0; k < 3; ++k)
            for (int ch = 0; ch < 3; ++ch) t[ch] += wt[k] * (q[ch] * gains[k][ch] + offsets[k][ch]);
        } else {
          for (int ch = 0; ch < 3; ++ch) t[ch] = q[ch] * gains[0][ch] + offsets[0][ch];
        }
        return Inverse(t, c[3]);
      }, 3e-3);
    }
  }
  // Gains 1 and offsets 0 return sat(c) as far as the matrices, inverse to
  // four decimals, allow (5e-3 measured).
  Variables unit;
  for (const char* n : {"gainLow", "gainMid", "gainHigh"}) unit.Set4(n, 1, 1, 1, 1);
  std::mt19937 g(4);
  Image src(16, 8, 64, true);
  Fill(src, g, -0.2, 1.2);
  CheckFlagged("MORVEK.StereoColorMatch", src, unit, {1}, {}, [&](int x, int y) {
    Quad c = Px(src, x, y);
    for (int k = 0; k < 3; ++k) c[k] = Sat(c[k]);
    return c;
  }, 1e-2);
}

TEST(StereoPqPasses, LAlphaBetaIsFoundByKeyAndMatchesItsReference) {
  // The key-only pass's descriptive name happens to hash to its key.
  EXPECT_EQ(CMvString("RGBToLAlphaBeta").GetHash(true), 0x830B5D7Cu);
  ASSERT_NE(FindShaderPass(0x830B5D7Cu), nullptr);
  EXPECT_EQ(FindShaderPass(CMvString("RGBToLAlphaBeta")), FindShaderPass(0x830B5D7Cu));
  Variables v;
  for (auto [w, h] : {std::pair{16u, 16u}, {24u, 10u}}) {
    std::mt19937 g(w);
    Image src(w, h, ((w * 4 + 31) / 32) * 32, true);
    Fill(src, g, -0.2, 1.2);
    for (int c = 0; c < 4; ++c) src.At(0, 0)[c] = 0;  // black: l = alpha = beta = 0
    const auto reference = [&](int x, int y) {
      const Quad c = Px(src, x, y);
      Quad q = Forward(c);
      q[3] = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
      return q;
    };
    CheckFlagged("#830B5D7C", src, v, {}, {}, reference, 2e-4);
    CheckFlagged("RGBToLAlphaBeta", src, v, {}, {}, reference, 2e-4);
  }
}

double Rec709Decode(double a) { return a < 0.081 ? a / 4.5 : std::pow((a + 0.099) / 1.099, 1 / 0.45); }
const double kToP3[3][3] = {{0.822457, 0.177543, 0}, {0.0331932, 0.966807, -2e-7}, {0.017085, 0.0724098, 0.910505}};
double PqEncode(double p) {
  const double m1 = 0.1593017578125, c2 = 18.8515625, c1 = 0.8359375, c3 = 18.6875, m2 = 78.84375;
  const double y = std::pow(std::abs(p), m1);
  return (p < 0 ? -1 : 1) * std::pow((c1 + c2 * y) / (1 + c3 * y), m2);
}

TEST(StereoPqPasses, Rec709ToPqMatchesItsReference) {
  Variables v;
  for (auto [w, h] : {std::pair{16u, 16u}, {24u, 10u}}) {
    std::mt19937 g(w);
    Image src(w, h, ((w * 4 + 31) / 32) * 32, true);
    Fill(src, g, -1.0, 1.0);
    src.At(0, 0)[0] = 0.081f;  // the power branch
    src.At(1, 0)[0] = 1.0f, src.At(1, 0)[1] = 1.0f, src.At(1, 0)[2] = 1.0f;
    CheckFlagged("Rec709ToPQ", src, v, {}, {}, [&](int x, int y) {
      const Quad c = Px(src, x, y);
      double lin[3];
      for (int k = 0; k < 3; ++k) {
        const double a = std::abs(double(c[k]));
        // The pass's decoding constants: 1/4.5, 0.099, 1/1.099, 1/0.45.
        const double d = a - 0.081 < 0 ? a * 0.22222222222222 : std::pow((a + 0.099) * 0.909918107, 2.22222222222222);
        lin[k] = d * (c[k] < 0 ? -0.01 : 0.01);
      }
      Quad out;
      for (int r = 0; r < 3; ++r) out[r] = PqEncode(kToP3[r][0] * lin[0] + kToP3[r][1] * lin[1] + kToP3[r][2] * lin[2]);
      out[3] = c[3];
      return out;
    }, 1e-5, 2e-2);
  }
  // A signal of 1 is 100 cd/m2 (0.01 linear), and the decoding is the
  // Rec. 709 one; negative signals keep their sign.
  EXPECT_NEAR(Rec709Decode(1.0), 1.0, 1e-6);
  EXPECT_NEAR(Rec709Decode(0.081), 0.081 / 4.5, 1e-4);
  Image src(16, 1, 64, true, 0.0f);
  src.At(0, 0)[0] = src.At(0, 0)[1] = src.At(0, 0)[2] = 1.0f;
  src.At(1, 0)[0] = src.At(1, 0)[1] = src.At(1, 0)[2] = -0.5f;
  src.At(2, 0)[0] = src.At(2, 0)[1] = src.At(2, 0)[2] = 0.5f;
  CMvCPUShaderExecutor ex;
  Image dst(16, 1, 64, true);
  CMvString n("Rec709ToPQ");
  ASSERT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, nullptr, 0));
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(dst.At(0, 0)[c], PqEncode(0.01), 2e-2 * PqEncode(0.01));
    EXPECT_EQ(dst.At(1, 0)[c], -dst.At(2, 0)[c]);
    EXPECT_LT(dst.At(1, 0)[c], 0.0f);
  }
}

}  // namespace
}  // namespace pass_test
