// "ColorSpace" and "MORVEK.ColorSpace" against double-precision references
// on every injected set. Bound where a curve raises 10 (or v) to a power:
// 2e-6 + 7e-4 x (|value| + 1.5 x the largest channel), from the power
// operation itself: the reciprocal estimate (relative error 1.5 x 2^-12)
// in LG2.s's z = 2(m - 1) r(m + 1), |z| < 2/3, moves log2 by up to 3.5e-4
// (1.2e-4 for the base 10), times exponents up to 2.5 (10^x) or 2.2
// (gamma) and ln 2, plus 1e-4 from the estimate in POW.s's 2^f; the matrix
// mixes channels (row sums <= 1.5).
// Elsewhere 2e-6 absolute (fused and unfused rounding). Measured: 1e-4.
#include <random>

#include "pass_reference.h"

namespace pass_test {
namespace {

// Alpha is random too, so a pass that alters it is caught.
void FillImage(Image& im, std::mt19937& g, double lo, double hi) {
  std::uniform_real_distribution<double> u(lo, hi);
  for (std::uint32_t y = 0; y < im.height; ++y)
    for (std::uint32_t x = 0; x < im.width; ++x)
      for (int c = 0; c < 4; ++c) im.At(x, y)[c] = static_cast<float>(u(g));
}

// The fourth number of each row is added as an offset. The rows are not symmetric, so exchanging
// rows and columns changes the result.
const Quad kRows[3] = {{0.8, 0.15, 0.05, 0.01}, {-0.1, 1.1, 0.0, -0.02}, {0.05, -0.2, 1.15, 0.03}};

// Expected decoding for each kind, in double precision. The kinds with two segments compare with a
// strict less-than, so a value equal to the threshold takes the power branch.
double Curve(int kind, double v) {
  switch (kind) {
    case 0: return v;
    case 1: return std::pow(10, 3.41 * v - 2.283333333333333);
    case 2: {
      // Both segments meet at v = 0.131292, where each is about 0.14066 and the result is about 0;
      // smaller inputs come out negative.
      const double l = 0.19758246872708593 * std::pow(10, 4.0454776414541715 * v - 1.581809267056543) + 0.12307694519940461;
      const double s = 0.20196704683223102 * v + 0.11414264595906015;
      return (v < 0.131292 ? s : l) - 0.140659344;
    }
    case 3: {
      const double l = std::pow(10, 4.0454776414541715 * v - 1.5596813134533167);
      // At the threshold both segments are about 0.1111, so the curve has no step there. A change
      // to one set of constants must keep that.
      const double s = 1.0350064004795805 * v - 0.04378604;
      return 0.18 * (v < 0.1496582 ? s : l) - 0.00937677;
    }
    case 4: return 0.9 * std::pow(10, 2.69097816644789 * v - 1.6631777765388724) - 0.0338256;
    // At v = 685/1023 the exponent is 0, so the result is 1.0109156 - 0.0109156 = 1.
    case 5: return 1.0109156157307528 * std::pow(10, 3.41 * v - 2.283333333333333) - 0.0109156157307529;
    case 6: return 2.2229302449168147 * std::pow(10, 2.0058823529411764 * (v - 1)) - 0.04874942991681485;
    case 7: return 1.0089187265738195 * std::pow(10, 3.41 * v - 2.2668866666666667) - 0.008918726573819558;
    // Kind 8 lands here as well. The test on v is needed because std::pow of a negative base with
    // exponent 2.2 is NaN.
    default: return v > 0 ? std::pow(v, 2.2) : 0.0;
  }
}

// Runs MORVEK.ColorSpace with flags and kind under every set; reference per
// pixel; bound absolute plus relative.
void CheckMorvek(Image& src, Variables& v, std::vector<std::uint8_t> flags, int kind,
                 const std::function<Quad(const Quad&)>& ref, double rel, CMvCPUShaderExecutor* bound = nullptr,
                 const std::function<void(CMvCPUShaderExecutor&)>& bind = nullptr) {
  (void)bound;
  // Sets that Inject turns down are skipped. Each remaining set gets its own executor, so bind has
  // to run again for each one to supply the textures.
  for (const InjectedSet& set : InjectedSets()) {
    CMvCPUShaderExecutor ex;
    if (!Inject(ex, set)) continue;
    if (bind) bind(ex);
    SCOPED_TRACE(testing::Message() << "kind " << kind << " on " << set.name << ", " << src.width << "x" << src.height);
    Image dst(src.width, src.height, ((src.width * 4 + 31) / 32) * 32, true);
    CMvString n("MORVEK.ColorSpace");
    // Pads shorter lists with cleared flags, which is why flags is taken by value.
    flags.resize(8);
    ASSERT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, flags.data(), kind));
    for (std::uint32_t y = 0; y < src.height; ++y)
      for (std::uint32_t x = 0; x < src.width; ++x) {
        const float* s = src.At(x, y);
        const Quad want = ref({s[0], s[1], s[2], s[3]});
        // The largest colour channel enters the bound because the matrix carries its error into
        // the others. With rel = 7e-4, a wanted 0.5 beside a largest channel of 1 may be off by
        // 2e-6 + 7e-4 x (0.5 + 1.5), about 1.4e-3.
        const double largest = std::max({std::abs(want[0]), std::abs(want[1]), std::abs(want[2])});
        for (int c = 0; c < 4; ++c)
          ASSERT_NEAR(dst.At(x, y)[c], want[c], 2e-6 + rel * (std::abs(want[c]) + 1.5 * largest))
              << x << "," << y << " ch " << c;
      }
  }
}

// Results go to a copy, so each row sees the original three channels; alpha passes through.
Quad ApplyRows(const Quad& q, const Quad* rows) {
  Quad o = q;
  for (int k = 0; k < 3; ++k) o[k] = q[0] * rows[k][0] + q[1] * rows[k][1] + q[2] * rows[k][2] + rows[k][3];
  return o;
}

TEST(ColorSpacePasses, ColorSpaceAppliesItsMatrix) {
  for (auto [w, h] : {std::pair{16u, 16u}, {24u, 10u}}) {
    std::mt19937 g(w);
    Image src(w, h, ((w * 4 + 31) / 32) * 32, true);
    FillImage(src, g, -0.5, 1.5);
    Variables v;
    Set(v, "RCoeffs", kRows[0]), Set(v, "GCoeffs", kRows[1]), Set(v, "BCoeffs", kRows[2]);
    CheckPass("ColorSpace", src, v, [&](int x, int y) {
      const float* s = src.At(x, y);
      return ApplyRows({s[0], s[1], s[2], s[3]}, kRows);
    }, 2e-6);
  }
}

// Every curve kind, with exposure, black level and the matrix after it.
TEST(ColorSpacePasses, MorvekCurvesExposureAndMatrix) {
  for (int kind = 0; kind <= 8; ++kind) {
    for (auto [w, h] : {std::pair{16u, 16u}, {24u, 10u}}) {
      std::mt19937 g(kind * 10 + w);
      Image src(w, h, ((w * 4 + 31) / 32) * 32, true);
      // Kind 8 gets inputs down to -0.2 to reach its branch for non-positive values.
      FillImage(src, g, kind == 8 ? -0.2 : 0.0, 1.0);
      Variables v;
      // The alpha entries 2 and 0.5 must have no effect, as the reference leaves alpha out of
      // exposure and black level.
      const Quad exposure{1.5, 1.25, 0.75, 2}, black{0.01, -0.02, 0.03, 0.5};
      Set(v, "Exposure", exposure), Set(v, "BlackLevel", black);
      Set(v, "matrixR", kRows[0]), Set(v, "matrixG", kRows[1]), Set(v, "matrixB", kRows[2]);
      // Order matters: curve, gain, black level, then matrix. For kind 0 a red of 0.4 enters the
      // matrix as 0.4 x 1.5 + 0.01 = 0.61. That kind raises nothing to a power, so its relative
      // bound is 0.
      CheckMorvek(src, v, {0, 1, 0, 0, 0, 0, 0, 1}, kind, [&](const Quad& c) {
        Quad q = c;
        for (int k = 0; k < 3; ++k) q[k] = Curve(kind, c[k]) * exposure[k] + black[k];
        q = ApplyRows(q, kRows);
        q[3] = c[3];
        return q;
      }, kind == 0 ? 0.0 : 7e-4);
    }
  }
}

// Input and output LUTs: 1-D per channel, 1-D into 3-D, and 3-D alone,
// sampled as the texture units do (texel centres, linear between them).
TEST(ColorSpacePasses, MorvekLutStages) {
  constexpr int n1 = 16, n3 = 5;
  std::vector<float> lut1(n1 * 4), cube(n3 * n3 * n3 * 4);
  // Each channel has its own exponent (1, 1.3, 1.6), so a lookup in the wrong channel is visible.
  for (int i = 0; i < n1; ++i)
    for (int c = 0; c < 4; ++c) lut1[i * 4 + c] = static_cast<float>(std::pow(i / double(n1 - 1), 1.0 + 0.3 * c));
  for (int k = 0; k < n3; ++k)
    for (int j = 0; j < n3; ++j)
      for (int i = 0; i < n3; ++i) {
        // Red runs fastest and blue slowest in the cube. The share of j in red and the square in
        // blue make swapped axes give different colours.
        float* t = &cube[((k * n3 + j) * n3 + i) * 4];
        t[0] = float(i) / (n3 - 1) * 0.9f + 0.05f * j, t[1] = float(j) / (n3 - 1), t[2] = float(k * k) / 16, t[3] = 0.5f;
      }
  auto sample1 = [&](double coord, int c) {
    // Texel centres lie at half steps, hence the -0.5. A coordinate of 0.5 gives u = 7.5, halfway
    // between entries 7 and 8. The upper clamp of n1 - 1.01 keeps i at 14 or less, so i + 1 stays
    // inside the table.
    const double u = std::clamp(coord * n1 - 0.5, 0.0, n1 - 1.01);
    const int i = int(u);
    const double f = u - i;
    return lut1[i * 4 + c] + (lut1[(i + 1) * 4 + c] - double(lut1[i * 4 + c])) * f;
  };
  auto sample3 = [&](const Quad& p) {
    int i[3];
    double f[3];
    for (int a = 0; a < 3; ++a) {
      const double u = std::clamp(p[a] * n3 - 0.5, 0.0, n3 - 1.01);
      i[a] = int(u), f[a] = u - i[a];
    }
    Quad o{};
    for (int c = 0; c < 4; ++c) {
      double acc = 0;
      for (int corner = 0; corner < 8; ++corner) {
        // Each bit of corner picks the lower or upper neighbour on one axis: corner 5 is the upper
        // one in red and blue and the lower one in green. The eight weights add up to 1.
        const int di = corner & 1, dj = corner >> 1 & 1, dk = corner >> 2 & 1;
        const double wgt = (di ? f[0] : 1 - f[0]) * (dj ? f[1] : 1 - f[1]) * (dk ? f[2] : 1 - f[2]);
        acc += wgt * cube[(((i[2] + dk) * n3 + (i[1] + dj)) * n3 + (i[0] + di)) * 4 + c];
      }
      o[c] = acc;
    }
    return o;
  };
  // Maps 0 and 1 to the centres of the first and last texel. For 16 entries the scale is 0.9375
  // and the offset 0.03125, so 1 becomes 0.96875, which is entry 15.
  const double s1 = (n1 - 1.0) / n1, o1 = 0.5 / n1, s3 = (n3 - 1.0) / n3, o3 = 0.5 / n3;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> flags;
    bool input;
    int shape;  // 0: 1-D, 1: 1-D into 3-D, 2: 3-D
  };
  // Flag 4 turns on the input stage, 5 makes it 3-D and 6 puts the 1-D table in front; flags 0, 2
  // and 3 do the same for the output stage.
  const Case cases[] = {
      {"input 1-D", {0, 0, 0, 0, 1, 0, 0, 0}, true, 0},     {"input 1-D into 3-D", {0, 0, 0, 0, 1, 1, 1, 0}, true, 1},
      {"input 3-D", {0, 0, 0, 0, 1, 1, 0, 0}, true, 2},     {"output 1-D", {1, 0, 0, 0, 0, 0, 0, 0}, false, 0},
      {"output 1-D into 3-D", {1, 0, 1, 1, 0, 0, 0, 0}, false, 1}, {"output 3-D", {1, 0, 1, 0, 0, 0, 0, 0}, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937 g(3);
    Image src(24, 10, 96, true);
    FillImage(src, g, 0.0, 1.0);
    Variables v;
    // Scale and offset fit the table that is read first. In the 1-D into 3-D case the 1-D result
    // is used as the cube coordinate without a second scaling.
    const double scale = c.shape == 2 ? s3 : s1, offset = c.shape == 2 ? o3 : o1;
    Set(v, c.input ? "__scale6" : "__scale3", {scale, scale, scale, scale});
    Set(v, c.input ? "__offset6" : "__offset3", {offset, offset, offset, offset});
    const std::uint32_t u1 = c.input ? 6 : 3, u3 = c.input ? 7 : 4;
    CheckMorvek(src, v, c.flags, 0, [&](const Quad& p) {
      Quad q = p;
      for (int k = 0; k < 4; ++k) q[k] = p[k] * scale + offset;
      if (c.shape != 2)
        for (int k = 0; k < 3; ++k) q[k] = sample1(q[k], k);
      if (c.shape != 0) q = sample3(q);
      q[3] = p[3];
      return q;
    }, 2e-6, nullptr, [&](CMvCPUShaderExecutor& ex) {
      if (c.shape == 2) {
        // A cube used alone goes on the stage's first unit, 6 or 3; behind a 1-D table it goes on
        // the second, 7 or 4.
        ASSERT_TRUE(ex.BindTexture(u1, n3, n3, n3, kShaderTexture3D, 4, cube.data(), false));
      } else {
        ASSERT_TRUE(ex.BindTexture(u1, n1, 1, 1, kShaderTexture1D, 4, lut1.data(), false));
        if (c.shape == 1) {
          ASSERT_TRUE(ex.BindTexture(u3, n3, n3, n3, kShaderTexture3D, 4, cube.data(), false));
        }
      }
    });
  }
}

TEST(ColorSpacePasses, MorvekEdgeCases) {
  CMvCPUShaderExecutor ex;
  CMvString n("MORVEK.ColorSpace");
  std::vector<std::uint8_t> flags(8, 0);
  Image src(16, 8, 64, true);
  auto runKind = [&](int kind, Image& out) {
    // Passes no variables, which works here because the stages that use them are off.
    return ex.Run(out.fb.get(), src.fb.get(), &n, 1, nullptr, true, 1, nullptr, 0, 0, flags.data(), kind);
  };
  // Kind 5: code values 95 and 685 of 1023 map to 0 and 1; kind 3 takes
  // the log segment at its threshold.
  for (int c = 0; c < 3; ++c) src.At(0, 0)[c] = 95.0f / 1023, src.At(1, 0)[c] = 685.0f / 1023, src.At(2, 0)[c] = 0.1496582f;
  src.At(3, 0)[0] = -0.5f, src.At(3, 0)[1] = 0.0f, src.At(3, 0)[2] = 0.5f, src.At(3, 0)[3] = 0.25f;
  Image out(16, 8, 64, true);
  ASSERT_TRUE(runKind(5, out));
  // At 95/1023 the power term is about 0.0109, so its relative error of 7e-4 leaves less than 1e-5
  // after the subtraction.
  EXPECT_NEAR(out.At(0, 0)[0], 0.0f, 2e-5);
  EXPECT_NEAR(out.At(1, 0)[0], 1.0f, 1e-4);
  ASSERT_TRUE(runKind(3, out));
  EXPECT_NEAR(out.At(2, 0)[0], 0.18 * std::pow(10, 4.0454776414541715 * 0.1496582f - 1.5596813134533167) - 0.00937677,
              1e-5);
  // Kind 8 takes non-positive channels to 0 and keeps the source alpha.
  ASSERT_TRUE(runKind(8, out));
  EXPECT_EQ(out.At(3, 0)[0], 0.0f);
  EXPECT_EQ(out.At(3, 0)[1], 0.0f);
  EXPECT_NEAR(out.At(3, 0)[2], std::pow(0.5, 2.2), 1e-5);
  EXPECT_EQ(out.At(3, 0)[3], 0.25f);
  // No flags and kind 0 copy.
  ASSERT_TRUE(runKind(0, out));
  // Compares the 16 bytes of each pixel, so even a change in the last bit would fail.
  for (std::uint32_t x = 0; x < 16; ++x) ASSERT_EQ(std::memcmp(out.At(x, 0), src.At(x, 0), 16), 0);
}

// A kind past the list decodes as gamma 2.2, like kind 8.
TEST(ColorSpacePasses, KindsPastTheListDecodeAsGamma) {
  std::mt19937 g(1);
  Image src(16, 8, 64, true);
  FillImage(src, g, -0.1, 1.0);
  CMvString n("MORVEK.ColorSpace");
  std::vector<std::uint8_t> flags(8, 0);
  Image eight(16, 8, 64, true);
  {
    CMvCPUShaderExecutor ex;
    ASSERT_TRUE(ex.Run(eight.fb.get(), src.fb.get(), &n, 1, nullptr, true, 1, nullptr, 0, 0, flags.data(), 8));
  }
  for (int kind : {9, 12, 1000}) {
    CMvCPUShaderExecutor ex;
    Image out(16, 8, 64, true);
    ASSERT_TRUE(ex.Run(out.fb.get(), src.fb.get(), &n, 1, nullptr, true, 1, nullptr, 0, 0, flags.data(), kind));
    // Bit equality, not a tolerance, shows that these kinds take the same path as 8, negative
    // inputs included.
    EXPECT_TRUE(SameBits(out.Bytes(), eight.Bytes())) << kind;
  }
}

// A LUT flag without a texture on its unit fails the run and writes nothing.
TEST(ColorSpacePasses, ALutFlagWithoutItsTextureFailsTheRun) {
  for (std::vector<std::uint8_t> flags :
       {std::vector<std::uint8_t>{0, 0, 0, 0, 1, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 1, 1, 0, 0, 0, 0}}) {
    CMvCPUShaderExecutor ex;
    std::vector<float> lut(16 * 4, 0.5f);
    // The third flag set asks for a 1-D table into a cube. Binding just the table leaves unit 4 as
    // the one without a texture.
    if (flags[3]) {
      ASSERT_TRUE(ex.BindTexture(3, 16, 1, 1, kShaderTexture1D, 4, lut.data(), false));
    }
    // Source and destination start with different orientation arguments, so the last check can
    // tell whether a failed run changed the destination's orientation.
    Image src(16, 8, 64, true, 0.3f), dst(16, 8, 64, false, 9.0f);
    const auto bytes = dst.Bytes();
    CMvString n("MORVEK.ColorSpace");
    EXPECT_FALSE(ex.Run(dst.fb.get(), src.fb.get(), &n, 1, nullptr, true, 1, nullptr, 0, 0, flags.data(), 0));
    EXPECT_TRUE(SameBits(bytes, dst.Bytes()));
    EXPECT_FALSE(dst.fb->IsTopToBottom());
  }
}

}  // namespace
}  // namespace pass_test
