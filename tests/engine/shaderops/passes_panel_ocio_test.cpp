// The LUT, primary, linearize and PQ stages against OpenColorIO's
// processors on the same pixels, run at test time. Bounds: 2e-5 for the LUT
// interpolations (OpenColorIO's own float rounding; the far edge, where the
// texture clamp at size - 1.01 stops short of the last entry, is asserted
// apart); 2e-6 + 7e-4 x the pixel's largest channel where a power is taken
// (the power operation's error, spread by the saturation mix); 2e-2
// relative for ST 2084 (m2 = 78.84 scales the power's error).
#include <OpenColorIO/OpenColorIO.h>

#include "pass_reference_panel.h"

namespace pass_test {
namespace {

namespace OCIO = OCIO_NAMESPACE;

// The result is tightly packed RGBA, row after row without the image's padding, so pixel (x, y)
// starts at (y * width + x) * 4, and the callers index it that way. The scale multiplies only the
// three colour channels; alpha is passed on as it is.
std::vector<float> Apply(const OCIO::ConstTransformRcPtr& t, Image& src, double scale = 1) {
  std::vector<float> img;
  for (std::uint32_t y = 0; y < src.height; ++y)
    for (std::uint32_t x = 0; x < src.width; ++x)
      for (int c = 0; c < 4; ++c) img.push_back(float(src.At(x, y)[c] * (c < 3 ? scale : 1)));
  // A raw config is enough, because the transform carries its own parameters and names no colour
  // space.
  auto cpu = OCIO::Config::CreateRaw()->getProcessor(t)->getDefaultCPUProcessor();
  OCIO::PackedImageDesc desc(img.data(), src.width, src.height, 4);
  // The processor works in place: desc only points at img, so img must outlive it and holds the
  // result afterwards.
  cpu->apply(desc);
  return img;
}

// Runs name once per injected set; check(x, y, out) per pixel.
void RunEach(const char* name, Image& src, Variables& v, std::vector<std::uint8_t> flags,
             const std::vector<const Texture*>& textures,
             const std::function<void(int, int, const float*)>& check) {
  // Callers list only the leading flags. The vector is padded with zeros to 16, so {0, 1} means
  // flag 1 set and all the others clear.
  flags.resize(16);
  for (const InjectedSet& set : InjectedSets()) {
    CMvCPUShaderExecutor ex;
    // An instruction set that Inject turns down is skipped rather than reported as a failure.
    if (!Inject(ex, set)) continue;
    SCOPED_TRACE(testing::Message() << name << " on " << set.name);
    // A fatal assertion here leaves only RunEach. The calling test carries on with its next
    // statement.
    for (const Texture* t : textures)
      ASSERT_TRUE(ex.BindTexture(t->unit, t->width, t->height, t->depth, t->target, 4, t->texels.data(), false));
    // The third argument is width * 4 rounded up to a multiple of 32: a width of 24 gives 96, and
    // 40 gives 160.
    Image dst(src.width, src.height, ((src.width * 4 + 31) / 32) * 32, true);
    CMvString n(name);
    ASSERT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, flags.data(), 0));
    for (std::uint32_t y = 0; y < src.height; ++y)
      for (std::uint32_t x = 0; x < src.width; ++x) check(x, y, dst.At(x, y));
  }
}

// The generator has a fixed seed, so a failing pixel can be reproduced by running the test again.
Image Random(std::uint32_t seed, float lo, float hi) {
  std::mt19937 g(seed);
  Image im(24, 10, 96, true);
  Fill(im, g, lo, hi);
  return im;
}

// One table in two forms: texels for the pass and a transform for OpenColorIO. Both must hold
// identical entries, so that a difference in the results can only come from the interpolation.
struct Cube {
  Texture tex;
  OCIO::Lut3DTransformRcPtr ocio;
};
Cube MakeCube(std::uint32_t unit, int n) {
  Cube c{{unit, std::uint32_t(n), std::uint32_t(n), std::uint32_t(n), kShaderTexture3D,
          std::vector<float>(std::size_t(n) * n * n * 4)},
         OCIO::Lut3DTransform::Create(n)};
  // For a 3-D LUT this selects trilinear interpolation, not the tetrahedral kind, which would give
  // other values inside a cell.
  c.ocio->setInterpolation(OCIO::INTERP_LINEAR);
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        // The 1.0 makes these divisions floating point, and the last index gives exactly 1: for n
        // = 17, 16 / 16.0.
        const double r = i / (n - 1.0), g = j / (n - 1.0), b = k / (n - 1.0);
        // Red runs fastest, then green, then blue. For n = 17, entry (1, 2, 3) starts at ((3 * 17
        // + 2) * 17 + 1) * 4 = 3608.
        float* t = &c.tex.texels[((std::size_t(k) * n + j) * n + i) * 4];
        // Each output depends on more than one input, and differently, so swapped axes or channels
        // would change the result. At the white corner the entry is (1.0, 1.0, 0.9).
        t[0] = float(0.05 + 0.85 * r * r + 0.1 * b), t[1] = float(0.9 * std::sqrt(g) + 0.1 * r * b);
        t[2] = float(0.6 * b + 0.3 * g * g), t[3] = 1;
        // The rounded floats are handed over, not the double formulas, which keeps both tables
        // identical.
        c.ocio->setValue(i, j, k, t[0], t[1], t[2]);
      }
  return c;
}

// Maps [0, 1] onto the span from the first texel's centre to the last one's. For n = 17, 0 becomes
// 0.5 / 17 and 1 becomes 16 / 17 + 0.5 / 17 = 16.5 / 17. Without it the lookup would be off by up
// to half a texel at the ends.
void SetScaleOffset(Variables& v, int n) {
  const double s = (n - 1.0) / n, o = 0.5 / n;
  Set(v, "__scale1", {s, s, s, s}), Set(v, "__offset1", {o, o, o, o});
}

TEST(PanelPassesAgainstOpenColorIO, Lut3DAndLut3DTransform) {
  for (int n : {17, 33}) {
    SCOPED_TRACE(n);
    const Cube cube = MakeCube(1, n);
    Variables v;
    SetScaleOffset(v, n);
    Image src = Random(n, 0.0f, 1.0f);
    // White at (0, 0) reaches the last entry on all three axes; the check below treats this pixel
    // apart.
    for (int c = 0; c < 3; ++c) src.At(0, 0)[c] = 1.0f;
    // Outside [0, 1]: 1.5, 2.0 and -0.5, on one channel each.
    src.At(1, 0)[0] = 1.5f, src.At(2, 0)[1] = 2.0f, src.At(3, 0)[2] = -0.5f;
    // OpenColorIO's answer for the input clamped to [0, 1]. The clamping is done on a copy,
    // because the pass itself must still see the values outside the range.
    std::vector<float> inside;
    {
      Image c(src.width, src.height, src.pitch, true);
      for (std::uint32_t y = 0; y < src.height; ++y)
        for (std::uint32_t x = 0; x < src.width; ++x)
          for (int k = 0; k < 4; ++k) c.At(x, y)[k] = k < 3 ? float(Sat(src.At(x, y)[k])) : src.At(x, y)[k];
      inside = Apply(cube.ocio, c);
    }
    RunEach("MORVEK.LUT.3D", src, v, {}, {&cube.tex}, [&](int x, int y, const float* out) {
      const float* w = &inside[(std::size_t(y) * src.width + x) * 4];
      // One channel close to the last entry, or at 1 and above, takes the colour of the whole
      // pixel out of the comparison, since each output mixes several axes. For n = 17 the limit is
      // 15.99 / 16 = 0.999375.
      bool edge = false;
      for (int k = 0; k < 3; ++k) edge = edge || Sat(src.At(x, y)[k]) * (n - 1.0) > n - 1.01;
      for (int k = 0; k < 3; ++k) {
        const double c = src.At(x, y)[k];
        // The clamp must be visible here. It stops a hundredth of a cell short, which for n = 33
        // moves green, the least affected channel, by about 2e-4, still above the 1e-4 asked for.
        if (x == 0 && y == 0) {
          // The far corner: 1 % short of the last cell in every axis.
          EXPECT_GT(std::abs(out[k] - w[k]), 1e-4);
          // (n - 0.5) / n is the centre of the last texel, the coordinate that SetScaleOffset
          // gives for an input of 1.
          EXPECT_NEAR(out[k], Tex3D(cube.tex, (n - 0.5) / n, (n - 0.5) / n, (n - 0.5) / n)[k], 2e-6);
          continue;
        }
        if (edge) continue;
        // Inside: OpenColorIO's value; outside, the extension of it.
        ASSERT_NEAR(out[k], Extend(c, w[k]), 2e-5 * (1 + std::abs(c))) << x << "," << y << " ch " << k;
      }
      // Alpha must come through exactly, also for the edge pixels whose colour is not compared.
      EXPECT_EQ(out[3], src.At(x, y)[3]);
    });
  }
}

TEST(PanelPassesAgainstOpenColorIO, Lut1DAndLut1D3DAgainstLutTransforms) {
  constexpr int n1 = 64, n3 = 17;
  // A 1-D LUT: channel c is t^(0.6 + 0.3 c).
  Texture lut{1, n1, 1, 1, kShaderTexture1D, std::vector<float>(n1 * 4)};
  // The false asks for an ordinary table whose entries are spread evenly over [0, 1], not one
  // indexed by half-float codes.
  auto l1 = OCIO::Lut1DTransform::Create(n1, false);
  l1->setInterpolation(OCIO::INTERP_LINEAR);
  // The shaper of the 1D3D form outputs texel centres of the cube,
  // (f (n3 - 1) + 0.5) / n3; OpenColorIO's Lut3D expects f itself, so it is
  // fed the shaper remapped by (a n3 - 0.5) / (n3 - 1).
  Texture shaper{1, n1, 1, 1, kShaderTexture1D, std::vector<float>(n1 * 4)};
  auto l1s = OCIO::Lut1DTransform::Create(n1, false);
  l1s->setInterpolation(OCIO::INTERP_LINEAR);
  for (int i = 0; i < n1; ++i) {
    float f[3], s[3];
    for (int c = 0; c < 3; ++c) {
      // The same rounded float goes to the texture and to OpenColorIO. The exponents are 0.6, 0.9
      // and 1.2, so a mix-up of channels shows.
      f[c] = lut.texels[i * 4 + c] = float(std::pow(i / (n1 - 1.0), 0.6 + 0.3 * c));
      // With n3 = 17, f = 0 gives 0.5 / 17, f = 0.5 gives 0.5 and f = 1 gives 16.5 / 17.
      shaper.texels[i * 4 + c] = float((f[c] * (n3 - 1) + 0.5) / n3);
      // Computed back from the stored float, not from f, so that OpenColorIO's shaper carries the
      // same rounding as the texture.
      s[c] = float((shaper.texels[i * 4 + c] * double(n3) - 0.5) / (n3 - 1));
    }
    lut.texels[i * 4 + 3] = shaper.texels[i * 4 + 3] = 1;
    l1->setValue(i, f[0], f[1], f[2]);
    l1s->setValue(i, s[0], s[1], s[2]);
  }
  // The cube goes on unit 2, because unit 1 already holds the 1-D table.
  const Cube cube = MakeCube(2, n3);
  auto group = OCIO::GroupTransform::Create();
  // Transforms run in the order they are appended, so the shaper has to come before the cube.
  group->appendTransform(l1s);
  group->appendTransform(cube.ocio);
  Image src = Random(5, 0.0f, 1.0f);
  Variables v;
  // Only the 1-D lookup needs this scale and offset; the shaper's output already lies on the
  // cube's texel centres.
  SetScaleOffset(v, n1);
  for (bool both : {false, true}) {
    SCOPED_TRACE(both ? "1D3D" : "1D");
    const auto want = Apply(both ? OCIO::ConstTransformRcPtr(group) : OCIO::ConstTransformRcPtr(l1), src);
    std::vector<const Texture*> tex{both ? &shaper : &lut};
    if (both) tex.push_back(&cube.tex);
    RunEach(both ? "MORVEK.LUT.1D3D" : "MORVEK.LUT.1D", src, v, {}, tex, [&](int x, int y, const float* out) {
      for (int k = 0; k < 3; ++k) {
        // Near the last entry the texture clamp differs from OpenColorIO, here above 62.99 / 63.
        // The return drops this channel and the ones after it, but leaves the rest of the image to
        // be checked.
        if (src.At(x, y)[k] * (n1 - 1.0) > n1 - 1.01) return;
        ASSERT_NEAR(out[k], want[(std::size_t(y) * src.width + x) * 4 + k], 2e-5) << x << "," << y << " ch " << k;
      }
    });
  }
}

// (c x gain + offset)^power with the sign mirrored, then the saturation
// about Rec. 709 luma.
OCIO::GroupTransformRcPtr MirrorCdl(const double gain[3], const double offset[3], const double power[3],
                                    double sat) {
  // Built from separate steps, because the CDL transform does not mirror negative values in its
  // power.
  auto g = OCIO::GroupTransform::Create();
  auto m = OCIO::MatrixTransform::Create();
  // The matrix is diagonal, with alpha kept at 1. The offset is added after the multiplication, as
  // in a CDL.
  const double mat[16] = {gain[0], 0, 0, 0, 0, gain[1], 0, 0, 0, 0, gain[2], 0, 0, 0, 0, 1};
  const double off[4] = {offset[0], offset[1], offset[2], 0};
  m->setMatrix(mat), m->setOffset(off);
  auto e = OCIO::ExponentTransform::Create();
  const double ex[4] = {power[0], power[1], power[2], 1};
  e->setValue(ex);
  // A negative value is raised by its magnitude and gets its sign back: -0.4 with a power of 2
  // gives -0.16.
  e->setNegativeStyle(OCIO::NEGATIVE_MIRROR);
  double sm[16], so[4];
  const double luma[3] = {0.2126, 0.7152, 0.0722};
  // Fills both the matrix and the offset for a saturation about the given luma weights.
  OCIO::MatrixTransform::Sat(sm, so, sat, luma);
  auto s = OCIO::MatrixTransform::Create();
  s->setMatrix(sm), s->setOffset(so);
  // The order is part of the formula: the saturation has to mix channels that have already been
  // through the power.
  g->appendTransform(m), g->appendTransform(e), g->appendTransform(s);
  return g;
}

TEST(PanelPassesAgainstOpenColorIO, PrimariesAgainstCdlAndMirroredPower) {
  const double gain[3] = {1.2, 0.9, 1.05}, offset[3] = {-0.02, 0.03, 0.01}, power[3] = {1.3, 0.8, 2.2};
  const double sat = 1.2;
  auto cdl = OCIO::CDLTransform::Create();
  cdl->setSlope(gain), cdl->setOffset(offset), cdl->setPower(power), cdl->setSat(sat);
  // Without clamping, values above 1 and below 0 survive. A negative value then skips the power
  // and stays linear, which is where this transform and the mirrored one part.
  cdl->setStyle(OCIO::CDL_NO_CLAMP);
  const Quad luma{0.2126, 0.7152, 0.0722, 0}, g{gain[0], gain[1], gain[2], 1}, o{offset[0], offset[1], offset[2], 0};
  const Quad p{power[0], power[1], power[2], 1};
  Variables simple, primary;
  Set(simple, "luminance", luma), Set(simple, "pregain", g), Set(simple, "preoffset", o);
  // A post gain of 1 and a pre-saturation of 1 are neutral, so the pass reduces to the grade that
  // OpenColorIO is given.
  Set(simple, "postgain", {1, 1, 1, 1}), Set(simple, "gamma", p), Set(simple, "postsaturation", {sat, sat, sat, 1});
  Set(simple, "presaturation", {1, 1, 1, 1});
  // The same grade in the single-zone form of this pass: only the low settings and the first
  // component of each saturation matter, and a saturation of 1 before the gain is neutral.
  Set(primary, "luminance", luma), Set(primary, "saturationLMH", {1, 0, 0, 0}), Set(primary, "gainLow", g);
  Set(primary, "offsetLow", o), Set(primary, "gammaLow", p), Set(primary, "postSaturationLMH", {sat, 0, 0, 0});
  // The range runs past [0, 1] on both sides so that the mirrored branch of the power is
  // exercised.
  Image src = Random(9, -0.3f, 1.3f);
  const auto wantCdl = Apply(cdl, src), wantMirror = Apply(MirrorCdl(gain, offset, power, sat), src);
  struct Case {
    const char* name;
    Variables* v;
    std::vector<std::uint8_t> flags;
  };
  // For the simple pass the three flags turn on the power, the pre-saturation and the
  // post-saturation. For the other, flag 4 selects the single zone, 5 its power and 6 its
  // post-saturation.
  for (const Case& c : {Case{"MORVEK.SimplePrimary", &simple, {1, 1, 1}}, Case{"MORVEK.Primary", &primary,
                                                                                {0, 0, 0, 0, 1, 1, 1}}}) {
    RunEach(c.name, src, *c.v, c.flags, {}, [&](int x, int y, const float* out) {
      const std::size_t i = (std::size_t(y) * src.width + x) * 4;
      // The plain CDL agrees only if no channel is negative before the power. All three have to
      // pass, since the saturation spreads one channel's difference to the others. A red of -0.3
      // gives -0.3 * 1.2 - 0.02 = -0.38 and rules the pixel out.
      bool positive = true;
      for (int k = 0; k < 3; ++k) positive = positive && src.At(x, y)[k] * gain[k] + offset[k] >= 0;
      // The error follows the largest channel, not the one compared: a small channel can inherit
      // the error of a large one through the saturation.
      const double big = std::max({std::abs(wantMirror[i]), std::abs(wantMirror[i + 1]), std::abs(wantMirror[i + 2])});
      for (int k = 0; k < 3; ++k) {
        ASSERT_NEAR(out[k], wantMirror[i + k], 2e-6 + 7e-4 * 3 * big) << c.name << " " << x << "," << y;
        if (positive) {
          ASSERT_NEAR(out[k], wantCdl[i + k], 2e-6 + 7e-4 * 3 * big) << c.name << " " << x << "," << y;
        }
      }
      ASSERT_EQ(out[3], src.At(x, y)[3]);
    });
  }
  // "Linearize" and the mirrored exponent.
  Variables lin;
  // Only the first component is the exponent; it applies to all three colour channels.
  lin.Set4("Gamma", 2.4, 0, 0, 0);
  auto e = OCIO::ExponentTransform::Create();
  const double ex[4] = {2.4, 2.4, 2.4, 1};
  e->setValue(ex);
  e->setNegativeStyle(OCIO::NEGATIVE_MIRROR);
  const auto want = Apply(e, src);
  RunEach("Linearize", src, lin, {}, {}, [&](int x, int y, const float* out) {
    const std::size_t i = (std::size_t(y) * src.width + x) * 4;
    // The relative bound of 7e-4 is meant for exponents up to 2.2, so it is scaled to 2.4, about
    // 7.6e-4.
    for (int k = 0; k < 4; ++k) ASSERT_NEAR(out[k], want[i + k], 2e-6 + 7e-4 * 2.4 / 2.2 * std::abs(want[i + k]));
  });
}

// The PQ stage of the key: grey inputs, with flat hue and saturation curves
// and a lightness curve whose lookup returns its coordinate, give the key
// x 0.999755859375 + 0.00048828125 = PQ(v).
TEST(PanelPassesAgainstOpenColorIO, SecondaryKeyPqStageAgainstBuiltinSt2084) {
  // Storing the texel centres makes an interpolated lookup return its own coordinate: t = 0 holds
  // 0.5 / 1024 and t = 1 holds 1023.5 / 1024. The other curves are 1, so they leave the key
  // unchanged.
  Texture curves = CurveTexture(2, [](int, int c, double t) { return c == 1 ? (t * 1023 + 0.5) / 1024 : 1.0; });
  Variables v;
  Set(v, "invert", {0, 0, 0, 0});
  Image src(24, 10, 96, true);
  // The cube of an even ramp puts most samples near black, where the PQ curve is steepest, and
  // still reaches 0 and 1 at the ends.
  for (std::uint32_t y = 0; y < 10; ++y)
    for (std::uint32_t x = 0; x < 24; ++x)
      for (int c = 0; c < 4; ++c) src.At(x, y)[c] = float(std::pow((y * 24 + x) / 239.0, 3));
  auto pq = OCIO::BuiltinTransform::Create();
  pq->setStyle("CURVE - LINEAR_to_ST-2084");
  const auto want = Apply(pq, src, 100);  // its 1.0 is 100 cd/m2, the pass's 0.01
  RunEach("MnColor.SecondaryKey", src, v, {0, 1}, {&curves}, [&](int x, int y, const float* out) {
    const double w = want[(std::size_t(y) * src.width + x) * 4];
    // Undoes the scale and offset of the lookup coordinate, which leaves the PQ value itself.
    const double key = (out[0] - 0.00048828125) / 0.999755859375;
    // The absolute part of the bound is needed near black, where the relative part shrinks to
    // nothing.
    ASSERT_NEAR(key, w, 1e-5 + 2e-2 * w) << x << "," << y;
  });
}

}  // namespace
}  // namespace pass_test
