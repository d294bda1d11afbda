// The LUT passes and "PrimaryRGBCurves" against double-precision
// references on every injected set, with LUTs and curves the tests bake
// (scale and offset onto texel centres, as a bound LUT declares them).
// Bound 5e-6 absolute plus 1e-6 x the value (interpolation rounding; the
// extension multiplies by up to 2.5); the curve pass's gain divides by a
// coordinate down to 0.00048828125, so there 2e-4.
#include "pass_reference_panel.h"

namespace pass_test {
namespace {

Texture Lut3D(std::uint32_t unit, int n) {
  Texture t{unit, std::uint32_t(n), std::uint32_t(n), std::uint32_t(n), kShaderTexture3D,
            std::vector<float>(std::size_t(n) * n * n * 4)};
  for (int z = 0; z < n; ++z)
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const double r = x / (n - 1.0), g = y / (n - 1.0), b = z / (n - 1.0);
        float* p = &t.texels[((std::size_t(z) * n + y) * n + x) * 4];
        p[0] = float(0.1 + 0.8 * r * r + 0.05 * b), p[1] = float(std::sqrt(g) * 0.9 + 0.1 * r * b);
        p[2] = float(0.5 * b + 0.3 * g * g + 0.1), p[3] = float(0.25 + 0.5 * r);
      }
  return t;
}

// A 1-D LUT of n texels; channel c of texel i is curve(c, i / (n - 1)).
template <class Curve>
Texture Lut1D(std::uint32_t unit, int n, const Curve& curve) {
  Texture t{unit, std::uint32_t(n), 1, 1, kShaderTexture1D, std::vector<float>(std::size_t(n) * 4)};
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < 4; ++c) t.texels[i * 4 + c] = float(curve(c, i / (n - 1.0)));
  return t;
}

void SetScaleOffset(Variables& v, int n) {
  const double s = (n - 1.0) / n, o = 0.5 / n;
  Set(v, "__scale1", {s, s, s, s}), Set(v, "__offset1", {o, o, o, o});
}

// The common frame around the lookup m of the clamped colour's coordinate.
Quad LutFrame(const Quad& c, double scale, double offset, const std::function<Quad(const Quad&)>& lookup) {
  Quad t;
  for (int k = 0; k < 4; ++k) t[k] = (k < 3 ? Sat(c[k]) : c[k]) * scale + offset;
  const Quad m = lookup(t);
  Quad out;
  for (int k = 0; k < 3; ++k) out[k] = Extend(c[k], m[k]);
  out[3] = c[3];
  return out;
}

TEST(LutPasses, LutsMatchTheirReferences) {
  const auto shape = [](int c, double t) { return c == 3 ? 0.5 : std::pow(t, 0.5 + 0.4 * c); };
  for (auto [w, h] : {std::pair{16u, 16u}, {24u, 10u}}) {
    std::mt19937 g(w);
    Image src(w, h, ((w * 4 + 31) / 32) * 32, true);
    Fill(src, g, -0.5, 1.5);
    for (int n : {17, 33}) {
      const Texture cube = Lut3D(1, n);
      Variables v;
      SetScaleOffset(v, n);
      const double s = (n - 1.0) / n, o = 0.5 / n;
      CheckFlagged("MORVEK.LUT.3D", src, v, {}, {&cube}, [&](int x, int y) {
        return LutFrame(Px(src, x, y), s, o, [&](const Quad& t) { return Tex3D(cube, t[0], t[1], t[2]); });
      }, 5e-6, 1e-6);
    }
    const Texture lut = Lut1D(1, 256, shape);
    Variables v;
    SetScaleOffset(v, 256);
    CheckFlagged("MORVEK.LUT.1D", src, v, {}, {&lut}, [&](int x, int y) {
      return LutFrame(Px(src, x, y), 255.0 / 256, 0.5 / 256, [&](const Quad& t) {
        return Quad{Tex1D(lut, t[0])[0], Tex1D(lut, t[1])[1], Tex1D(lut, t[2])[2], 0};
      });
    }, 5e-6, 1e-6);
    // The shaper's outputs are coordinates of the cube: texel centres.
    const int n3 = 17;
    const Texture shaper = Lut1D(1, 256, [&](int c, double t) {
      return ((c == 3 ? t : std::pow(t, 0.6 + 0.2 * c)) * (n3 - 1) + 0.5) / n3;
    });
    Texture cube = Lut3D(2, n3);
    CheckFlagged("MORVEK.LUT.1D3D", src, v, {}, {&shaper, &cube}, [&](int x, int y) {
      return LutFrame(Px(src, x, y), 255.0 / 256, 0.5 / 256, [&](const Quad& t) {
        const Quad q{Tex1D(shaper, t[0])[0], Tex1D(shaper, t[1])[1], Tex1D(shaper, t[2])[2], 0};
        return Tex3D(cube, q[0], q[1], q[2]);
      });
    }, 5e-6, 1e-6);
  }
}

// Outside [0, 1]: above 1 scaled by the LUT's value at 1 (short of it by
// the far-edge clamp at size - 1.01), below 0 moved from the value at 0
// towards 1.
TEST(LutPasses, UnitRangeExtensionCases) {
  const int n = 64;
  const Texture lut = Lut1D(1, n, [](int c, double t) { return c == 3 ? 0.0 : 0.1 + 0.7 * t; });
  Variables v;
  SetScaleOffset(v, n);
  Image src(16, 2, 64, true, 0.5f);
  const float cases[] = {1.5f, 2.0f, -0.5f, 0.0f, 1.0f, -0.25f};
  for (int i = 0; i < 6; ++i) src.At(i, 0)[0] = src.At(i, 0)[1] = src.At(i, 0)[2] = cases[i];
  CMvCPUShaderExecutor ex;
  ASSERT_TRUE(ex.BindTexture(1, n, 1, 1, kShaderTexture1D, 4, lut.texels.data(), false));
  Image dst(16, 2, 64, true);
  CMvString name("MORVEK.LUT.1D");
  ASSERT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), &name, 1, &v, true, 1, nullptr, 0, 0, nullptr, 0));
  const double atOne = 0.8 - 0.7 * 0.01 / (n - 1), atZero = 0.1;
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(dst.At(0, 0)[c], 1.5 * atOne, 2e-6);
    EXPECT_NEAR(dst.At(1, 0)[c], 2.0 * atOne, 2e-6);  // 1.6, less the edge clamp
    EXPECT_GT(std::abs(dst.At(1, 0)[c] - 1.6), 1e-4);
    EXPECT_NEAR(dst.At(2, 0)[c], atZero + 0.9 * -0.5, 2e-6);  // -0.35
    EXPECT_NEAR(dst.At(3, 0)[c], atZero, 2e-6);
    EXPECT_NEAR(dst.At(4, 0)[c], atOne, 2e-6);
    EXPECT_NEAR(dst.At(5, 0)[c], atZero + 0.9 * -0.25, 2e-6);
  }
  for (int i = 0; i < 16; ++i) EXPECT_EQ(dst.At(i, 0)[3], 0.5f);  // alpha passes
}

TEST(LutPasses, PrimaryRgbCurvesMatchesItsReference) {
  // Their curve rows carry a curve in w, which the portable set samples as 1.
  const VectorSetsOnly curvesInW;
  const Texture curves = CurveTexture(2, [](int row, int c, double t) {
    if (row != 1) return 0.0;
    return c == 0 ? Gamma(t, 2.2) : c == 1 ? Step(t) : c == 2 ? Identity(t) : 0.05 + 0.9 * t;
  });
  const Quad lum{0.2126, 0.7152, 0.0722, 0};
  Variables v;
  Set(v, "luminance", lum);
  for (auto [w, h] : {std::pair{16u, 16u}, {24u, 10u}}) {
    std::mt19937 g(w);
    Image src(w, h, ((w * 4 + 31) / 32) * 32, true);
    Fill(src, g, -0.3, 1.3);
    for (int c = 0; c < 4; ++c) src.At(1, 0)[c] = 0;  // black: divides by the coordinate
    CheckFlagged("PrimaryRGBCurves", src, v, {}, {&curves}, [&](int x, int y) {
      const Quad c = Px(src, x, y);
      Quad p;
      for (int k = 0; k < 4; ++k) p[k] = Sat(c[k]);
      const double u = Dot3(p, lum) * 0.999755859375 + 0.00048828125;
      const double gain = Tex2D(curves, u, 0.0625)[3] / Max(u, 1e-8);
      Quad out;
      for (int k = 0; k < 3; ++k) out[k] = L(curves, Sat(gain * p[k]), 0.0625)[k];
      out[3] = p[3];
      return out;
    }, 2e-4);
  }
}

}  // namespace
}  // namespace pass_test
