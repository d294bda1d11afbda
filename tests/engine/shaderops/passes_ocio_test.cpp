// Passes against OpenColorIO's processors on the same pixels: "ColorSpace"
// against MatrixTransform, "MORVEK.ColorSpace" kinds 1 and 4 to 7 against
// inverse LogAffineTransforms from the curves' constants and kind 8 against
// ExponentTransform 2.2, kind 3 against an inverse LogCameraTransform of
// the published LogC3 values, "AlexaLogC.RGBA" (no shoulder) against a forward
// LogCameraTransform, the LUT stages against Lut1DTransform and
// Lut3DTransform, "ASC-Combined" against CDLTransform (CDL_NO_CLAMP,
// where slope x c + offset >= 0, since the pass carries negatives through
// the power) and everywhere against a group of MatrixTransform,
// ExponentTransform (NEGATIVE_MIRROR) and MatrixTransform::Sat, and "Gamma"
// against ExponentTransform with NEGATIVE_MIRROR.
// Bounds: 2e-6 for the matrix; 2e-6 + 7e-4 x |value| where a power is
// taken (the power operation's error, as stated with the pass tests), for
// the CDL three times that of the pixel's largest channel (its saturation
// mix).
#include <OpenColorIO/OpenColorIO.h>

#include <random>

#include "pass_reference.h"

namespace pass_test {
namespace {

namespace OCIO = OCIO_NAMESPACE;

std::vector<float> Apply(const OCIO::ConstTransformRcPtr& t, Image& src) {
  std::vector<float> img;
  for (std::uint32_t y = 0; y < src.height; ++y)
    for (std::uint32_t x = 0; x < src.width; ++x)
      for (int c = 0; c < 4; ++c) img.push_back(src.At(x, y)[c]);
  auto cpu = OCIO::Config::CreateRaw()->getProcessor(t)->getDefaultCPUProcessor();
  OCIO::PackedImageDesc desc(img.data(), src.width, src.height, 4);
  cpu->apply(desc);
  return img;
}

void Compare(const char* name, Image& src, Variables& v, const std::vector<float>& want, double rel, int channels,
             std::vector<std::uint8_t> flags = {}, int mode = 0,
             const std::function<bool(const float*)>& where = nullptr, double added = 0,
             double absolute = 2e-6) {
  for (const InjectedSet& set : InjectedSets()) {
    CMvCPUShaderExecutor ex;
    if (!Inject(ex, set)) continue;
    SCOPED_TRACE(testing::Message() << name << " on " << set.name);
    Image dst(src.width, src.height, ((src.width * 4 + 31) / 32) * 32, true);
    CMvString n(name);
    flags.resize(8);
    ASSERT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, flags.data(), mode));
    for (std::uint32_t y = 0; y < src.height; ++y)
      for (std::uint32_t x = 0; x < src.width; ++x) {
        if (where && !where(src.At(x, y))) continue;
        // The saturation mix spreads a channel's power error over the
        // pixel: scale by its largest channel.
        const float* wp = &want[(std::size_t{y} * src.width + x) * 4];
        const double largest = std::max({std::abs(wp[0]), std::abs(wp[1]), std::abs(wp[2])});
        for (int c = 0; c < channels; ++c) {
          // A constant added after the power does not scale its error.
          const double size = where ? largest : std::abs(wp[c] - added);
          ASSERT_NEAR(dst.At(x, y)[c], wp[c], absolute + rel * size) << x << "," << y << " ch " << c;
        }
      }
  }
}

Image Random(std::uint32_t seed, float lo, float hi) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(lo, hi);
  Image im(24, 10, 96, true);
  for (std::uint32_t y = 0; y < 10; ++y)
    for (std::uint32_t x = 0; x < 24; ++x)
      for (int c = 0; c < 4; ++c) im.At(x, y)[c] = u(g);
  return im;
}

TEST(PassesAgainstOpenColorIO, ColorSpaceAndMatrixTransform) {
  Image src = Random(1, -0.5f, 1.5f);
  Variables v;
  v.Set4("RCoeffs", 0.8, 0.15, 0.05, 0.01), v.Set4("GCoeffs", -0.1, 1.1, 0, -0.02), v.Set4("BCoeffs", 0.05, -0.2, 1.15, 0.03);
  auto m = OCIO::MatrixTransform::Create();
  const double mat[16] = {0.8, 0.15, 0.05, 0, -0.1, 1.1, 0, 0, 0.05, -0.2, 1.15, 0, 0, 0, 0, 1};
  const double off[4] = {0.01, -0.02, 0.03, 0};
  m->setMatrix(mat), m->setOffset(off);
  Compare("ColorSpace", src, v, Apply(m, src), 0, 4);
}

TEST(PassesAgainstOpenColorIO, GammaKindAndExponentTransform) {
  Image src = Random(2, -0.2f, 1.2f);
  Variables v;
  auto e = OCIO::ExponentTransform::Create();
  const double ex[4] = {2.2, 2.2, 2.2, 1};
  e->setValue(ex);
  e->setNegativeStyle(OCIO::NEGATIVE_CLAMP);
  Compare("MORVEK.ColorSpace", src, v, Apply(e, src), 7e-4, 3, {}, 8);
}

TEST(PassesAgainstOpenColorIO, GammaAndNegativeMirror) {
  Image src = Random(3, -1.0f, 1.2f);
  Variables v;
  v.Set4("gamma", 2.2, 0.45, 1.8, 1);
  auto e = OCIO::ExponentTransform::Create();
  const double ex[4] = {2.2, 0.45, 1.8, 1};
  e->setValue(ex);
  e->setNegativeStyle(OCIO::NEGATIVE_MIRROR);
  Compare("Gamma", src, v, Apply(e, src), 7e-4, 4);
}

// Kinds 1 and 4 to 7 are gain x 10^(a v + b) + offset: an inverse
// LogAffineTransform (base 10, log side slope 1/a and offset -b/a, linear
// side slope 1/gain and offset -offset/gain).
TEST(PassesAgainstOpenColorIO, LogKindsAndInverseLogAffine) {
  struct Kind {
    int kind;
    double a, b, gain, offset;
  };
  const Kind kinds[] = {
      {1, 3.41, -2.283333333333333, 1, 0},
      {4, 2.69097816644789, -1.6631777765388724, 0.9, -0.0338256},
      {5, 3.41, -2.283333333333333, 1.0109156157307528, -0.0109156157307529},
      {6, 2.0058823529411764, -2.0058823529411764, 2.2229302449168147, -0.04874942991681485},
      {7, 3.41, -2.2668866666666667, 1.0089187265738195, -0.008918726573819558},
  };
  Image src = Random(5, 0.0f, 1.0f);
  Variables v;
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.kind);
    auto t = OCIO::LogAffineTransform::Create();
    t->setBase(10);
    const double ls[3] = {1 / k.a, 1 / k.a, 1 / k.a}, lo[3] = {-k.b / k.a, -k.b / k.a, -k.b / k.a};
    const double ns[3] = {1 / k.gain, 1 / k.gain, 1 / k.gain};
    const double no[3] = {-k.offset / k.gain, -k.offset / k.gain, -k.offset / k.gain};
    t->setLogSideSlopeValue(ls), t->setLogSideOffsetValue(lo), t->setLinSideSlopeValue(ns), t->setLinSideOffsetValue(no);
    t->setDirection(OCIO::TRANSFORM_DIR_INVERSE);
    Compare("MORVEK.ColorSpace", src, v, Apply(t, src), 7e-4, 3, {}, k.kind, nullptr, k.offset);
  }
}

// "AlexaLogC.RGBA" without its shoulder, with LogC3 (EI 800) in the pass's
// terms, against the forward LogCameraTransform of the published values.
// Bound: 2e-6 + 1.1e-4 x 0.24719 (LG2.s's error through log10 and the
// encoding gain, as stated with the pass tests) plus 2e-6 where OpenColorIO
// derives the linear segment from the break.
TEST(PassesAgainstOpenColorIO, AlexaLogCAndLogCameraTransform) {
  const double cut = 0.010591, a = 5.555556, b = 0.052272, c = 0.247190, d = 0.385537, e = 5.367655, f = 0.092809;
  Variables v;
  auto s4 = [&](const char* n, double x) { v.Set4(n, x, x, x, x); };
  const double linSlope = e / (c * a);
  s4("cutPointParam", a * cut + b), s4("blackSignalParam", 0.0039063096), s4("blackOffset", b);
  s4("linSlope", linSlope), s4("linOffset", (f - d) / c - linSlope * b), s4("encodingGain", c);
  s4("encodingOffset", d), s4("graySignalRcp", a), s4("maxValueM08", 0.15), s4("negMaxValueM08", -0.15);
  s4("maxValueM08Rcp", 1 / 0.15), s4("maxValueGT1", 0), s4("dSqr", 0.4);
  const double brk[3] = {cut, cut, cut};
  auto t = OCIO::LogCameraTransform::Create(brk);
  const double ls[3] = {c, c, c}, lo[3] = {d, d, d}, ns[3] = {a, a, a}, no[3] = {b, b, b};
  t->setBase(10), t->setLogSideSlopeValue(ls), t->setLogSideOffsetValue(lo);
  t->setLinSideSlopeValue(ns), t->setLinSideOffsetValue(no);
  Image src = Random(6, 0.0f, 4.0f);
  for (std::uint32_t x = 0; x < 24; ++x)
    for (int ch = 0; ch < 4; ++ch) src.At(x, 0)[ch] = 0.0005f * x;  // the linear segment
  Compare("AlexaLogC.RGBA", src, v, Apply(t, src), 0, 3, {}, 0, nullptr, 0, 4e-6 + 1.1e-4 * c);
}

// The LUT flags against Lut1DTransform and Lut3DTransform (INTERP_LINEAR):
// equal inside, and at the far edge the texture clamp (size - 1.01) stops
// 1 % short of the last entry: ours = last - 0.01 x (last - previous).
TEST(PassesAgainstOpenColorIO, LutStagesAndLutTransforms) {
  constexpr int n1 = 16, n3 = 5;
  std::vector<float> lut1(n1 * 4), cube(n3 * n3 * n3 * 4);
  auto l1 = OCIO::Lut1DTransform::Create(n1, false);
  l1->setInterpolation(OCIO::INTERP_LINEAR);
  for (int i = 0; i < n1; ++i) {
    float rgb[3];
    for (int c = 0; c < 3; ++c) rgb[c] = lut1[i * 4 + c] = float(std::pow(i / double(n1 - 1), 1.0 + 0.3 * c));
    lut1[i * 4 + 3] = 1;
    l1->setValue(i, rgb[0], rgb[1], rgb[2]);
  }
  auto l3 = OCIO::Lut3DTransform::Create(n3);
  l3->setInterpolation(OCIO::INTERP_LINEAR);
  for (int k = 0; k < n3; ++k)
    for (int j = 0; j < n3; ++j)
      for (int i = 0; i < n3; ++i) {
        float* t = &cube[((k * n3 + j) * n3 + i) * 4];
        t[0] = float(i) / (n3 - 1) * 0.9f + 0.05f * j, t[1] = float(j) / (n3 - 1), t[2] = float(k * k) / 16, t[3] = 1;
        l3->setValue(i, j, k, t[0], t[1], t[2]);
      }
  Image src = Random(7, 0.0f, 1.0f);
  for (int c = 0; c < 3; ++c) src.At(0, 0)[c] = 1.0f;
  for (bool three : {false, true}) {
    SCOPED_TRACE(three ? "3-D" : "1-D");
    const int n = three ? n3 : n1;
    Variables v;
    const double sc = (n - 1.0) / n, of = 0.5 / n;
    v.Set4("__scale6", sc, sc, sc, sc), v.Set4("__offset6", of, of, of, of);
    const std::vector<float> want = Apply(three ? OCIO::ConstTransformRcPtr(l3) : OCIO::ConstTransformRcPtr(l1), src);
    for (const InjectedSet& set : InjectedSets()) {
      CMvCPUShaderExecutor ex;
      if (!Inject(ex, set)) continue;
      SCOPED_TRACE(set.name);
      if (three) {
        ASSERT_TRUE(ex.BindTexture(6, n3, n3, n3, kShaderTexture3D, 4, cube.data(), false));
      } else {
        ASSERT_TRUE(ex.BindTexture(6, n1, 1, 1, kShaderTexture1D, 4, lut1.data(), false));
      }
      std::uint8_t flags[8] = {0, 0, 0, 0, 1, three, 0, 0};
      Image dst(24, 10, 96, true);
      CMvString name("MORVEK.ColorSpace");
      ASSERT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), &name, 1, &v, true, 1, nullptr, 0, 0, flags, 0));
      for (std::uint32_t y = 0; y < 10; ++y)
        for (std::uint32_t x = 0; x < 24; ++x)
          for (int c = 0; c < 3; ++c) {
            const float w = want[(y * 24 + x) * 4 + c];
            if (x == 0 && y == 0) {
              // The far corner: 1 % of the last step short.
              const float last = three ? cube[(n3 * n3 * n3 - 1) * 4 + c] : lut1[(n1 - 1) * 4 + c];
              float prev;
              if (three) {
                // Trilinear at 0.99 of the last cell in every axis.
                double acc = 0;
                for (int corner = 0; corner < 8; ++corner) {
                  const int di = corner & 1, dj = corner >> 1 & 1, dk = corner >> 2 & 1;
                  const double wgt = (di ? 0.99 : 0.01) * (dj ? 0.99 : 0.01) * (dk ? 0.99 : 0.01);
                  acc += wgt * cube[(((n3 - 2 + dk) * n3 + (n3 - 2 + dj)) * n3 + (n3 - 2 + di)) * 4 + c];
                }
                EXPECT_NEAR(dst.At(0, 0)[c], acc, 2e-6);
                prev = float(acc);
              } else {
                prev = lut1[(n1 - 2) * 4 + c];
                EXPECT_NEAR(dst.At(0, 0)[c], last - 0.01 * (last - prev), 2e-6);
              }
              EXPECT_NEAR(w, last, 1e-6);
              continue;
            }
            // Other coordinates inside the clamp's last 1 % are left to the
            // corner's check.
            bool clamped = false;
            for (int k = 0; k < 3; ++k)
              if ((three || k == c) && src.At(x, y)[k] * (n - 1.0) > n - 1.01) clamped = true;
            if (clamped) continue;
            ASSERT_NEAR(dst.At(x, y)[c], w, 2e-5) << x << "," << y << " ch " << c;
          }
    }
  }
}

TEST(PassesAgainstOpenColorIO, AscCombinedAndCdlTransform) {
  Image src = Random(4, -0.1f, 1.2f);
  const double slope[3] = {1.2, 0.9, 1.05}, offset[3] = {-0.02, 0.03, 0.01}, power[3] = {1.3, 0.8, 2.2};
  Variables v;
  v.Set4("slope", slope[0], slope[1], slope[2], 1), v.Set4("offset", offset[0], offset[1], offset[2], 0);
  v.Set4("power", power[0], power[1], power[2], 1), v.Set4("saturation", 1.2, 1.2, 1.2, 1);
  auto cdl = OCIO::CDLTransform::Create();
  cdl->setSlope(slope), cdl->setOffset(offset), cdl->setPower(power), cdl->setSat(1.2);
  cdl->setStyle(OCIO::CDL_NO_CLAMP);
  Compare("ASC-Combined", src, v, Apply(cdl, src), 7e-4 * 3, 4, {}, 0, [&](const float* c) {
    for (int k = 0; k < 3; ++k)
      if (c[k] * slope[k] + offset[k] < 0) return false;
    return true;
  });
}

}  // namespace
}  // namespace pass_test

namespace pass_test {
namespace {

namespace OCIO = OCIO_NAMESPACE;

// Kind 3 ("Alexa LogC V3") against the inverse LogCameraTransform of the
// published LogC3 EI 800 values (OpenColorIO unoptimised, so its power is
// the library's), on the logarithmic segment: OpenColorIO derives its linear
// segment's offset from the break, the curve uses the published one. The
// curve's constant -0.00937677 is not the published -b / a = -0.0094090 but
// 3.2e-5 above it: the pass is OpenColorIO plus that, within 1e-5 relative
// of the power's value on the portable set (library power; the curve's
// slope and intercept against 1/c and -d/c give 9.3e-6 at 1, float rounding
// the rest, 1.1e-5 allowed) and within the power operation's 7e-4 on the
// vector sets; the offset shows at the threshold, where the value is
// smallest.
TEST(PassesAgainstOpenColorIO, LogC3KindAndInverseLogCamera) {
  const double cut = 0.010591, a = 5.555556, b = 0.052272, c = 0.247190, d = 0.385537;
  const double brk[3] = {cut, cut, cut};
  auto t = OCIO::LogCameraTransform::Create(brk);
  const double ls[3] = {c, c, c}, lo[3] = {d, d, d}, ns[3] = {a, a, a}, no[3] = {b, b, b};
  t->setBase(10), t->setLogSideSlopeValue(ls), t->setLogSideOffsetValue(lo);
  t->setLinSideSlopeValue(ns), t->setLinSideOffsetValue(no);
  t->setDirection(OCIO::TRANSFORM_DIR_INVERSE);
  const double offset = -0.00937677 + b / a;
  EXPECT_NEAR(offset, 3.2e-5, 1e-6);
  Image src = Random(8, 0.1496582f, 1.0f);
  src.At(0, 0)[0] = src.At(0, 0)[1] = src.At(0, 0)[2] = 0.1496582f;  // the threshold takes the log segment
  std::vector<float> want;
  for (std::uint32_t y = 0; y < src.height; ++y)
    for (std::uint32_t x = 0; x < src.width; ++x)
      for (int ch = 0; ch < 4; ++ch) want.push_back(src.At(x, y)[ch]);
  auto cpu = OCIO::Config::CreateRaw()->getProcessor(t)->getOptimizedCPUProcessor(OCIO::OPTIMIZATION_NONE);
  OCIO::PackedImageDesc desc(want.data(), src.width, src.height, 4);
  cpu->apply(desc);
  Variables v;
  for (const InjectedSet& set : InjectedSets()) {
    CMvCPUShaderExecutor ex;
    if (!Inject(ex, set)) continue;
    SCOPED_TRACE(set.name);
    const double rel = set.portable ? 1.1e-5 : 7e-4;
    Image dst(24, 10, 96, true);
    CMvString n("MORVEK.ColorSpace");
    std::uint8_t flags[8] = {};
    ASSERT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, flags, 3));
    for (std::uint32_t y = 0; y < 10; ++y)
      for (std::uint32_t x = 0; x < 24; ++x)
        for (int ch = 0; ch < 3; ++ch) {
          const double w = want[(y * 24 + x) * 4 + ch], got = dst.At(x, y)[ch];
          const double bound = 2e-7 + rel * (w + b / a);
          ASSERT_NEAR(got, w + offset, bound) << x << "," << y << " ch " << ch;
          if (x == 0 && y == 0) {
            EXPECT_GT(std::abs(got - w), bound) << "the offset is not OpenColorIO's";
          }
        }
  }
}

// "ASC-Combined" everywhere, negatives included, against the group of a
// MatrixTransform (slope, offset), an ExponentTransform with NEGATIVE_MIRROR
// (the pass's signed power) and MatrixTransform::Sat with Rec. 709 weights.
// Bound as for the CDL: three times the power's error of the pixel's
// largest channel.
TEST(PassesAgainstOpenColorIO, AscCombinedAndTheMirroredGroup) {
  Image src = Random(9, -0.6f, 1.2f);
  const double slope[3] = {1.2, 0.9, 1.05}, offset[3] = {-0.12, 0.03, 0.01}, power[3] = {1.3, 0.8, 2.2}, sat = 1.2;
  Variables v;
  v.Set4("slope", slope[0], slope[1], slope[2], 1), v.Set4("offset", offset[0], offset[1], offset[2], 0);
  v.Set4("power", power[0], power[1], power[2], 1), v.Set4("saturation", sat, sat, sat, 1);
  auto group = OCIO::GroupTransform::Create();
  auto m = OCIO::MatrixTransform::Create();
  const double mat[16] = {slope[0], 0, 0, 0, 0, slope[1], 0, 0, 0, 0, slope[2], 0, 0, 0, 0, 1};
  const double off[4] = {offset[0], offset[1], offset[2], 0};
  m->setMatrix(mat), m->setOffset(off);
  auto e = OCIO::ExponentTransform::Create();
  const double ex[4] = {power[0], power[1], power[2], 1};
  e->setValue(ex), e->setNegativeStyle(OCIO::NEGATIVE_MIRROR);
  double satMat[16], satOff[4];
  const double luma[3] = {0.2126, 0.7152, 0.0722};
  OCIO::MatrixTransform::Sat(satMat, satOff, sat, luma);
  auto s = OCIO::MatrixTransform::Create();
  s->setMatrix(satMat), s->setOffset(satOff);
  group->appendTransform(m), group->appendTransform(e), group->appendTransform(s);
  const std::vector<float> want = Apply(group, src);
  int negative = 0;
  for (std::uint32_t y = 0; y < 10; ++y)
    for (std::uint32_t x = 0; x < 24; ++x)
      for (int k = 0; k < 3; ++k) negative += src.At(x, y)[k] * slope[k] + offset[k] < 0;
  EXPECT_GT(negative, 50);
  Compare("ASC-Combined", src, v, want, 7e-4 * 3, 4, {}, 0, [](const float*) { return true; });
}

}  // namespace
}  // namespace pass_test
