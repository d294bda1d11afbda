/*
 * Tests how a picture is copied with an offset or resampled through a 2D transformation, by
 * running different paths to the same result and comparing pixels. An identity is a plain copy, a
 * pure translation may take a separable bicubic path, and other transformations go through the
 * general sampling, whose scalar loop serves as the reference. Destinations are often filled first
 * with a value outside the picture's range, so that a pixel left unwritten shows. The path choice
 * depends on global processor state, which some tests replace for a while and must restore.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "cpu/cpuid_source.h"
#include "tinctor/kernels/registry.h"
#include "tinctor/reframing/Mv2DTransformation.h"
#include "tinctor/reframing/MvWarp.h"
#include "warp_internal.h"

using Tinctor::CMvComplexFrameBuffer;

namespace {

constexpr double kPi = 3.14159265358979323846;

SFrameBufferFormat FloatRgba(bool topToBottom = true) {
  return SFrameBufferFormat(kFrameTypeRGBA, kPrecision32Float, kChannelOrderRGB, false, topToBottom);
}

using Buffer = std::unique_ptr<CMvComplexFrameBuffer>;

Buffer Make(u32 w, u32 h, const SFrameBufferFormat& f = FloatRgba()) {
  Buffer b(CMvComplexFrameBuffer::Create(w, h, f));
  EXPECT_TRUE(b);
  return b;
}

// A smooth, non-constant picture with values in [0.2, 0.8].
float Pattern(u32 x, u32 y, int c) {
  // The phase of 1.3 * c gives each channel its own values, so swapped channels show up as
  // differences.
  return 0.5f + 0.3f * std::sin(0.37f * x + 0.21f * y + 1.3f * c) * std::cos(0.11f * x - 0.17f * y);
}

Buffer Picture(u32 w, u32 h, const SFrameBufferFormat& f = FloatRgba()) {
  Buffer b = Make(w, h, f);
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x) {
      float v[4] = {Pattern(x, y, 0), Pattern(x, y, 1), Pattern(x, y, 2), Pattern(x, y, 3)};
      b->SetPixelFloat(x, y, v);
    }
  return b;
}

std::vector<float> Pixel(const CMvComplexFrameBuffer& b, u32 x, u32 y) {
  std::vector<float> v(4);
  b.GetPixelFloat(x, y, v.data());
  return v;
}

// The size of a rules the loops, so b must be at least as large. The border is added to the
// coordinate and not taken from the size, because an unsigned size smaller than the border would
// wrap around. If the border leaves no pixels, the result is 0.
float MaxDifference(const CMvComplexFrameBuffer& a, const CMvComplexFrameBuffer& b, u32 border = 0) {
  float worst = 0;
  for (u32 y = border; y + border < a.GetHeight(); ++y)
    for (u32 x = border; x + border < a.GetWidth(); ++x) {
      const auto p = Pixel(a, x, y), q = Pixel(b, x, y);
      for (int c = 0; c < 4; ++c) worst = std::max(worst, std::fabs(p[c] - q[c]));
    }
  return worst;
}

void Fill(CMvComplexFrameBuffer& b, float value) {
  for (u32 y = 0; y < b.GetHeight(); ++y)
    for (u32 x = 0; x < b.GetWidth(); ++x) {
      float v[4] = {value, value, value, value};
      b.SetPixelFloat(x, y, v);
    }
}

Buffer Zeros(u32 w, u32 h) {
  Buffer b = Make(w, h);
  Fill(*b, 0.0f);
  return b;
}

// The processor as the path choice sees it, for one scope: a probe of the
// given registers (SSE2 always, SSSE3 on request) replaces the detected
// fields; the effective kernel sets are left as they are.
class CFlagScope {
 public:
  // The constructor changes the process-wide state and the destructor detects the real hardware
  // again. It does not bring back an earlier probe, so scopes must follow one another and not
  // nest.
  explicit CFlagScope(bool ssse3) {
    // The probe is a lambda without captures; a static variable is what lets it see the request.
    static bool withSsse3;
    withSsse3 = ssse3;
    Tinctor::SCpuidSource source{};
    source.cpuid = [](void*, std::uint32_t leaf, std::uint32_t, Tinctor::SCpuidRegs& out) {
      // Leaves that are not listed answer zeros. That includes the content of 0x80000001, where
      // SSE4a would be reported, so hasSsse3OrSse4a follows the SSSE3 bit alone.
      out = {};
      if (leaf == 0) out.eax = 1;
      if (leaf == 0x80000000u) out.eax = 0x80000001u;
      if (leaf == 1) {
        out.edx = 1u << 26 | 1u << 25;  // SSE2, SSE
        if (withSsse3) out.ecx = 1u << 9;
      }
    };
    // Zero means that the system has enabled no extended register state, so AVX can't count as
    // usable under the probe.
    source.xgetbv = [](void*, std::uint32_t) -> std::uint64_t { return 0; };
    Tinctor::DetectCpuState(Tinctor::GetCpuState(), source);
  }
  ~CFlagScope() { Tinctor::DetectCpuState(Tinctor::GetCpuState(), Tinctor::HardwareCpuidSource()); }
};

TEST(CopyWithOffset, ColumnsMoveByTheOffsetAndTheRestIsTransparent) {
  Buffer src = Picture(12, 7);
  struct Case {
    i32 ox, oy;
  } cases[] = {{0, 0}, {-5, 0}, {5, 0}, {0, 3}, {-2, -4}, {20, 0}, {0, -9}};
  // The offset is added to the destination position to find the source. With {-5, 0} columns 0 to
  // 4 are transparent and column 5 takes source column 0; {20, 0} and {0, -9} leave no overlap at
  // all.
  for (const Case& c : cases) {
    Buffer dst = Make(12, 7);
    Fill(*dst, 9.0f);
    const i32 off[2] = {c.ox, c.oy};
    ASSERT_TRUE(CopyFrameBufferWithOffset(src.get(), off, dst.get()));
    for (u32 y = 0; y < 7; ++y)
      for (u32 x = 0; x < 12; ++x) {
        // Both terms are widened to i64 first, because adding a negative offset to an unsigned
        // coordinate would wrap.
        const i64 sx = i64(x) + c.ox, sy = i64(y) + c.oy;
        const bool in = sx >= 0 && sx < 12 && sy >= 0 && sy < 7;
        const auto got = Pixel(*dst, x, y);
        const auto want = in ? Pixel(*src, u32(sx), u32(sy)) : std::vector<float>(4, 0.0f);
        ASSERT_EQ(got, want) << "offset " << c.ox << "," << c.oy << " at " << x << "," << y;
      }
  }
}

TEST(CopyWithOffset, CentringOffsetsTruncateTowardZero) {
  Buffer big = Picture(10, 10), small = Make(4, 4);
  ASSERT_TRUE(CopyFrameBufferCentered(big.get(), small.get()));
  // The offset is (10 - 4) / 2 = 3 in each direction. Copying back gives (4 - 10) / 2 = -3, so the
  // small picture covers columns and rows 3 to 6 and its neighbours 2 and 7 stay transparent.
  EXPECT_EQ(Pixel(*small, 0, 0), Pixel(*big, 3, 3));
  Buffer out = Make(10, 10);
  ASSERT_TRUE(CopyFrameBufferCentered(small.get(), out.get()));
  EXPECT_EQ(Pixel(*out, 3, 3), Pixel(*small, 0, 0));
  EXPECT_EQ(Pixel(*out, 2, 3), std::vector<float>(4, 0.0f));
  EXPECT_EQ(Pixel(*out, 7, 6), std::vector<float>(4, 0.0f));
  // The warp with an identity takes the same copy.
  Buffer viaWarp = Make(4, 4);
  CMv2DTransformation id;
  WarpFrameBufferCentered(id, big.get(), viaWarp.get());
  EXPECT_EQ(MaxDifference(*viaWarp, *small), 0.0f);
  // 5 x 5 into 2 x 2: (5 - 2) / 2 = 1; 2 x 2 into 5 x 5: -3 / 2 = -1.
  Buffer five = Picture(5, 5), two = Make(2, 2), back = Make(5, 5);
  ASSERT_TRUE(CopyFrameBufferCentered(five.get(), two.get()));
  EXPECT_EQ(Pixel(*two, 0, 0), Pixel(*five, 1, 1));
  // Rounding -3 / 2 down instead of toward zero would give -2 and put the small picture at (2, 2).
  ASSERT_TRUE(CopyFrameBufferCentered(two.get(), back.get()));
  EXPECT_EQ(Pixel(*back, 1, 1), Pixel(*two, 0, 0));
}

TEST(CopyWithOffset, EqualSizesConvertTheWholeBuffer) {
  Buffer src = Picture(6, 5);
  // Precision, channel order and row order all differ from the source, so copying the bytes would
  // not pass. Half floats between 0.5 and 1 are 2^-11 apart, which gives a rounding error of about
  // 2.4e-4, well below the bound.
  Buffer dst = Make(6, 5, SFrameBufferFormat(kFrameTypeRGBA, kPrecision16Float, kChannelOrderBGR, false, false));
  const i32 zero[2] = {0, 0};
  ASSERT_TRUE(CopyFrameBufferWithOffset(src.get(), zero, dst.get()));
  EXPECT_LT(MaxDifference(*src, *dst), 1e-3f);
}

TEST(WarpFootprint, ReductionsWidenTheSupportAndTheTaps) {
  struct Case {
    double scale;
    float radius;
    u32 tapsLow, tapsHigh;
  } cases[] = {{0.5, 4.0f, 8, 9}, {2.0, 2.0f, 4, 5}, {1.0, 2.0f, 4, 5}, {-0.25, 8.0f, 16, 17}};
  for (const Case& c : cases) {
    CMv2DTransformation t;
    const double s[2] = {c.scale, c.scale};
    t.Scale(s);
    alignas(32) MvWarpDetail::SFootprint fp;
    ASSERT_TRUE(MvWarpDetail::MeasureFootprint(t, fp));
    EXPECT_EQ(fp.rx, c.radius);
    EXPECT_EQ(fp.ry, c.radius);
    for (float x0 : {0.0f, 17.3f, -1000.7f, 959.5f}) {
      // A window 2 * radius wide covers 2 * radius or one more pixel centres, depending on where
      // it starts. For a radius of 4 that is 8 or 9 taps.
      const u32 n = MvWarpDetail::TapsFor(x0, fp.rx);
      EXPECT_GE(n, c.tapsLow);
      EXPECT_LE(n, c.tapsHigh);
    }
    // The table runs from weight 1 at distance 0 to weight 0 at distance 2, its last entry.
    EXPECT_EQ(fp.table[0], 1.0f);
    EXPECT_EQ(fp.table[1023], 0.0f);
  }
}

// The weight one source pixel away is the table entry below distance 1:
// entry 511 at 511 x 2 / 1023, f(d) = d^3 - 2 d^2 + 1.
TEST(WarpFootprint, TheWeightAtDistanceOneIsTheEntryBelowIt) {
  CMv2DTransformation t;
  t.Rotate(1e-3);
  alignas(32) MvWarpDetail::SFootprint fp;
  ASSERT_TRUE(MvWarpDetail::MeasureFootprint(t, fp));
  // d is 1022/1023, just short of 1. The cubic falls with slope -1 there, so the weight is close
  // to 1 - d, about 0.000978.
  const double d = 511.0 * 2.0 / 1023.0;
  EXPECT_NEAR(fp.table[511], d * d * d - 2 * d * d + 1, 1e-6);
  EXPECT_NEAR(fp.table[511], 0.000977, 2e-6);
}

TEST(Warp, FarOutsideIsTransparentAndEdgesFadeByHalf) {
  Buffer src = Make(32, 32);
  Fill(*src, 0.8f);
  CMv2DTransformation t;
  // The slight scale keeps this from being a pure translation, so the separable translation path
  // can't be taken.
  const double s[2] = {1.0001, 1.0001};
  t.Scale(s);
  const double move[2] = {16.5, 0.0};  // column 16 samples half a pixel left of the source
  t.Translate(move);
  Buffer dst = Make(32, 32);
  Fill(*dst, 5.0f);
  const i32 zero[2] = {0, 0};
  WarpFrameBuffer(t, src.get(), zero, dst.get());
  // Column 2 samples near 2.5 - 16.5 = -14, farther from the source than the radius of 2, so none
  // of its taps hit a pixel.
  EXPECT_EQ(Pixel(*dst, 2, 16), std::vector<float>(4, 0.0f));
  // Half of the cubic lies outside.
  const auto edge = Pixel(*dst, 16, 16);
  // Taps outside the source count as transparent black and the weights are not scaled up to make
  // up for them, so half of 0.8 remains. Column 25 samples near 9, well inside, and keeps the full
  // value.
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(edge[c], 0.4f, 0.01f) << c;
  EXPECT_NEAR(Pixel(*dst, 25, 16)[3], 0.8f, 1e-4f);
  // Moved far away: all four channels zero everywhere.
  CMv2DTransformation far;
  const double away[2] = {1e6, -3e7};
  far.Translate(away);
  far.Rotate(0.3);
  WarpFrameBuffer(far, src.get(), zero, dst.get());
  EXPECT_EQ(MaxDifference(*dst, *Zeros(32, 32)), 0.0f);
}

TEST(Warp, AnIdentityMatrixWithScalesTakesTheGeneralSampling) {
  CMv2DTransformation t;
  const double s[2] = {2, 0.5};
  t.Scale(s);
  // The quarter turn swaps the axes, so the second scale undoes the first. The matrix returns to
  // the identity, but the recorded scales become 2 * 2 = 4 and 0.5 * 0.5 = 0.25, and the filter's
  // support follows these and not the matrix.
  t.Rotate(kPi / 2);
  t.Scale(s);
  t.Rotate(-kPi / 2);
  for (double e : {t.matrix.m[0] - 1, t.matrix.m[1], t.matrix.m[3], t.matrix.m[4] - 1}) ASSERT_NEAR(e, 0, 1e-12);
  ASSERT_FALSE(t.isIdentity);
  Buffer src = Make(24, 24);
  for (u32 y = 0; y < 24; ++y)
    for (u32 x = 0; x < 24; ++x) {
      // Each pixel is exactly 0 or 1 in the first channel, so a plain copy could only give one of
      // those two. A value between the bounds below proves that filtering took place.
      float v[4] = {float((x + y) & 1), 0, 0, 1};
      src->SetPixelFloat(x, y, v);
    }
  Buffer dst = Make(24, 24);
  const i32 zero[2] = {0, 0};
  WarpFrameBuffer(t, src.get(), zero, dst.get());
  // Filtered (scaleY 0.25 widens the rows' support): the checkerboard is smoothed.
  const float v = Pixel(*dst, 12, 12)[0];
  EXPECT_GT(v, 0.05f);
  EXPECT_LT(v, 0.95f);
}

// Every variant this processor runs, in turn, against the scalar loop.
TEST(Warp, EveryRowKernelAgreesWithTheScalarLoop) {
  const std::uint8_t* have = Tinctor::GetCpuState().effectiveFeatures[0];
  Buffer src = Picture(67, 45);
  struct Case {
    double scale, angle, dx, dy;
  } cases[] = {{0.5, 0, 0, 0}, {2, 0, 0.25, -0.5}, {0.75, 0.17, 3, 1}, {1, kPi, 0, 0}, {1.3, -0.6, -7, 4}};
  int tried = 0;
  for (const auto& v : Tinctor::KernelVariants()) {
    if (v.family != Tinctor::KernelFamily::ResampleScanline) continue;
    bool runs = true;
    // A variant runs only if each feature bit it requires is present; calling it otherwise could
    // raise an illegal instruction.
    for (u32 f = 0; f < Tinctor::kCpuFeatureCount; ++f)
      if ((v.requiredFeatures >> f & 1) && !have[f]) runs = false;
    if (!runs || std::strstr(v.name, "FMA4")) continue;
    ++tried;
    for (const Case& c : cases) {
      CMv2DTransformation t;
      const double s[2] = {c.scale, c.scale}, m[2] = {c.dx, c.dy};
      t.Scale(s);
      t.Rotate(c.angle);
      t.Translate(m);
      Buffer a = Make(48, 40), b = Make(48, 40);
      // A row of 48 float RGBA pixels takes 48 * 16 = 768 bytes, already six times 128.
      ASSERT_EQ(a->GetLineStride() % 128, 0u);
      const i32 zero[2] = {0, 0};
      MvWarpDetail::GeneralWarp(t, src.get(), zero, a.get(), v.As<Tinctor::ResampleScanlineFn>());
      // A null kernel selects the scalar loop.
      MvWarpDetail::GeneralWarp(t, src.get(), zero, b.get(), nullptr);
      // Lane positions start from the row (not by accumulation), weights from
      // the tap's own distance and the reciprocal is refined from an estimate:
      // the table's spacing of 2/1023 in weight bounds the difference.
      EXPECT_LT(MaxDifference(*a, *b), 4e-3f) << v.name << " scale " << c.scale << " angle " << c.angle;
    }
  }
  // Without this the test would also pass if no variant had been run.
  EXPECT_GT(tried, 0);
}

TEST(Warp, TranslationPathAgreesWithTheGeneralSampling) {
  Buffer src = Picture(40, 30);
  for (double dx : {0.0, 0.3, -2.75, 5.5})
    for (double dy : {0.0, 0.6, -1.25}) {
      CMv2DTransformation t;
      // The added 1e-3 keeps the pair (0, 0) above the tolerance of the transformation, so each
      // case is a real translation and not an identity.
      const double m[2] = {dx, dy + 1e-3};
      t.Translate(m);
      Buffer a = Make(40, 30), b = Make(40, 30);
      // A nonzero offset shows whether both paths combine it with the translation in the same way.
      const i32 off[2] = {1, -2};
      TranslateFrameBufferBicubic(t, src.get(), off, a.get());
      MvWarpDetail::GeneralWarp(t, src.get(), off, b.get(), nullptr);
      EXPECT_LT(MaxDifference(*a, *b), 4e-3f) << dx << "," << dy;
    }
}

TEST(Warp, TranslationsTakeTheSeparablePathOnlyWithoutSsse3AndSse4a) {
  Buffer src = Picture(40, 30);
  CMv2DTransformation t;
  const double m[2] = {0.3, -0.45};
  t.Translate(m);
  const i32 zero[2] = {0, 0};
  Buffer separable = Make(40, 30), general = Make(40, 30);
  TranslateFrameBufferBicubic(t, src.get(), zero, separable.get());
  MvWarpDetail::SampleGeneral(t, src.get(), zero, general.get());
  // The two references have to differ, or the exact comparisons below could not tell which path
  // was taken.
  ASSERT_GT(MaxDifference(*separable, *general), 0.0f);
  for (bool flag : {false, true}) {
    CFlagScope scope(flag);
    ASSERT_EQ(Tinctor::GetCpuState().hasSsse3OrSse4a, flag);
    Buffer dst = Make(40, 30);
    WarpFrameBuffer(t, src.get(), zero, dst.get());
    // The difference must be exactly zero: with the flag set the result is the general one,
    // without it the separable one.
    EXPECT_EQ(MaxDifference(*dst, flag ? *general : *separable), 0.0f) << flag;
  }
  // A rotation never takes it.
  CFlagScope scope(false);
  CMv2DTransformation r = t;
  r.Rotate(0.01);
  Buffer a = Make(40, 30), b = Make(40, 30);
  WarpFrameBuffer(r, src.get(), zero, a.get());
  // The scope replaces detected fields but not the effective kernel sets, so the bound kernel is
  // the one the warp itself uses and the results must be identical.
  MvWarpDetail::GeneralWarp(r, src.get(), zero, b.get(), MvWarpDetail::BoundKernel());
  EXPECT_EQ(MaxDifference(*a, *b), 0.0f);
}

// Axis-aligned transformations are filtered separably with the scalar
// loop's taps and weights; only the order of the sums differs, so the two
// agree to float rounding (the row kernels, with their own table positions,
// differ by up to the table's spacing). Flips, offsets, bottom-up rows, a
// destination written through the row buffer and footprints past the edges.
TEST(Warp, AxisAlignedSamplingAgreesWithTheScalarLoop) {
  struct Case {
    double sx, sy, dx, dy;
    i32 ox, oy;
    u32 wd, hd;
    bool upSource, upDestination, halfFloat;
  } cases[] = {
      {0.5, 0.5, 0, 0, 0, 0, 48, 40, false, false, false},
      {2, 2, 0.25, -0.5, 0, 0, 48, 40, false, false, false},
      {0.75, 1.3, 3, 1, 2, -3, 50, 33, false, false, false},
      {-0.6, 0.9, 0, 0, 0, 0, 48, 40, false, false, false},
      {1.7, -0.35, -9, 4, -5, 6, 64, 20, true, false, false},
      {0.5, 0.5, 30, -20, 0, 0, 48, 40, false, true, false},
      {0.9, 2.5, 0, 0, 1, 1, 17, 9, true, true, true},
      {1, 1, 0.5, 0.5, 0, 0, 48, 40, false, false, false},
  };
  for (const Case& c : cases) {
    // FloatRgba takes a top-to-bottom flag, so the bottom-up field of the case is inverted.
    Buffer src = Picture(67, 45, FloatRgba(!c.upSource));
    CMv2DTransformation t;
    const double s[2] = {c.sx, c.sy}, m[2] = {c.dx, c.dy};
    t.Scale(s);
    t.Translate(m);
    const SFrameBufferFormat f =
        c.halfFloat ? SFrameBufferFormat(kFrameTypeRGBA, kPrecision16Float, kChannelOrderRGB, false,
                                         !c.upDestination)
                    : FloatRgba(!c.upDestination);
    Buffer a = Make(c.wd, c.hd, f), b = Make(c.wd, c.hd, f);
    // Only a is filled, since it is the result under test; a pixel that the separable filter
    // skipped would keep 7.
    Fill(*a, 7.0f);
    const i32 off[2] = {c.ox, c.oy};
    MvWarpDetail::SampleGeneral(t, src.get(), off, a.get());
    MvWarpDetail::GeneralWarp(t, src.get(), off, b.get(), nullptr);
    // Two sums that differ only by float rounding can still land on neighbouring half floats,
    // 2^-11 apart between 0.5 and 1, so that case needs the wider bound.
    EXPECT_LT(MaxDifference(*a, *b), c.halfFloat ? 1e-3f : 2e-6f) << c.sx << "," << c.sy << " " << c.dx << "," << c.dy;
  }
}

// Sources in other layouts are sampled through a float RGBA copy, not read
// as if they were one.
TEST(Warp, OtherSourceFormatsAreSampledThroughAFloatCopy) {
  // Each format differs from top-down float RGBA in at least one way: precision, a missing alpha
  // channel, channel order or row order.
  const SFrameBufferFormat formats[] = {
      SFrameBufferFormat(kFrameTypeRGBA, kPrecision8, kChannelOrderBGR, false, true),
      SFrameBufferFormat(kFrameTypeRGB, kPrecision32Float, kChannelOrderRGB, false, true),
      SFrameBufferFormat(kFrameTypeRGBA, kPrecision32Float, kChannelOrderBGR, false, false),
      SFrameBufferFormat(kFrameTypeRGBA, kPrecision16Float, kChannelOrderRGB, false, true),
  };
  for (const SFrameBufferFormat& f : formats) {
    Buffer src = Picture(33, 21, f);
    Buffer asFloat = Make(33, 21);
    // The expected result starts from an explicit conversion. The exact match below therefore
    // requires the warp to sample the same converted values.
    ASSERT_TRUE(src->ConvertInto(*asFloat));
    CMv2DTransformation t;
    const double s[2] = {0.7, 1.4};
    t.Scale(s);
    t.Rotate(0.4);
    Buffer a = Make(30, 24), b = Make(30, 24);
    const i32 zero[2] = {0, 0};
    WarpFrameBuffer(t, src.get(), zero, a.get());
    WarpFrameBuffer(t, asFloat.get(), zero, b.get());
    EXPECT_EQ(MaxDifference(*a, *b), 0.0f) << f.type << "/" << f.precision << "/" << f.channelOrder;
  }
}

// Zero or non-finite scales give transparent black and end; a reduction
// past the tap cap ends too.
TEST(Warp, DegenerateScalesGiveTransparentBlack) {
  Buffer src = Picture(20, 20);
  // 1e-300 is not zero, but its square underflows to zero and its reciprocal of 1e300 is beyond
  // the range of float, so it must end like the others.
  const double bad[] = {0.0, INFINITY, NAN, 1e-300};
  for (double v : bad) {
    CMv2DTransformation t;
    const double s[2] = {v, v};
    t.Scale(s);
    Buffer dst = Make(20, 20);
    Fill(*dst, 3.0f);
    const i32 zero[2] = {0, 0};
    WarpFrameBuffer(t, src.get(), zero, dst.get());
    EXPECT_EQ(MaxDifference(*dst, *Zeros(20, 20)), 0.0f) << v;
  }
  CMv2DTransformation tiny;
  // The radius would be 2 / 1e-7 = 2e7, or about 4e7 taps for each pixel and direction. The
  // footprint still counts as valid, and TapsFor limits the number to kMaxWarpTaps.
  const double s[2] = {1e-7, 1e-7};
  tiny.Scale(s);
  alignas(32) MvWarpDetail::SFootprint fp;
  ASSERT_TRUE(MvWarpDetail::MeasureFootprint(tiny, fp));
  EXPECT_EQ(MvWarpDetail::TapsFor(0.0f, fp.rx), kMaxWarpTaps);
  // The destination is kept tiny because each of its pixels costs the full capped number of taps.
  // Only finite values are required of the result, not a particular colour.
  Buffer dst = Make(16, 2);
  const i32 zero[2] = {0, 0};
  WarpFrameBuffer(tiny, src.get(), zero, dst.get());
  for (float c : Pixel(*dst, 8, 1)) EXPECT_TRUE(std::isfinite(c));
}

// Odd height differences land on the same rows on the copy and the general
// path: both measure the offset from the first row.
TEST(Warp, OffsetsAreMeasuredFromTheFirstRowOnEveryPath) {
  Buffer src = Picture(20, 15);
  CMv2DTransformation nearly;
  // The angle is above the tolerance of 1e-9, so the step is taken and the copy path is ruled out.
  // Over 20 pixels it shifts a sample by only about 2e-6 pixels.
  nearly.Rotate(1e-7);  // a general sampling that lands on the pixel centres
  // The heights differ by 15 - 8 = 7, so a path that measured from the last row would be 7 - 2 = 5
  // rows off that end and would not match.
  const i32 off[2] = {3, 2};
  Buffer a = Make(12, 8), b = Make(12, 8);
  ASSERT_TRUE(CopyFrameBufferWithOffset(src.get(), off, a.get()));
  WarpFrameBuffer(nearly, src.get(), off, b.get());
  EXPECT_LT(MaxDifference(*a, *b, 2), 5e-3f);
}

TEST(Warp, BottomUpBuffersSampleInTheirRowOrder) {
  Buffer down = Picture(32, 20), up = Picture(32, 20, FloatRgba(false));
  CMv2DTransformation t;
  // Under a vertical flip a rotation of 0.3 turns into one of -0.3, so a row order mixed up on one
  // side can't cancel out and go unnoticed.
  t.Rotate(0.3);
  const double s[2] = {0.8, 0.8};
  t.Scale(s);
  Buffer a = Make(32, 20), b = Make(32, 20, FloatRgba(false));
  const i32 zero[2] = {0, 0};
  WarpFrameBuffer(t, down.get(), zero, a.get());
  WarpFrameBuffer(t, up.get(), zero, b.get());
  EXPECT_EQ(MaxDifference(*a, *b), 0.0f);
}

}  // namespace
