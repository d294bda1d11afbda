// "AlexaLogC.RGB" and "AlexaLogC.RGBA" against double-precision references
// on every injected set, with LogC3 (EI 800) parameters. Bound: 2e-6 +
// 1.1e-4 x encodingGain: LG2.s's reciprocal estimate (relative 1.5 x 2^-12)
// on z = 2(m - 1) r(m + 1), |z| < 2/3, moves log2 by up to 3.5e-4, times
// log10(2); the shoulder's cubic adds fused-rounding differences only.
// Measured: 1.7e-5 (7e-5 x encodingGain).
#include <cstring>
#include <random>
#include <tuple>

#include "pass_reference.h"

namespace pass_test {
namespace {

// LogC3 at EI 800: t > cut ? c log10(a t + b) + d : e t + f, written in the
// passes' terms (the log argument x = a t + b).
struct LogC {
  double cut = 0.010591, a = 5.555556, b = 0.052272, c = 0.247190, d = 0.385537, e = 5.367655, f = 0.092809;
};

struct Params {
  double m[3][3], cut, black, blackOffset, linSlope, linOffset, gain, offset, grayRcp, maxM08, maxGT1, dSqr, prescale;
};

Params Make(Variables& v, bool shoulder, bool rgb) {
  const LogC l;
  Params p{};
  const double mat[3][3] = {{1.1, -0.05, -0.05}, {-0.02, 1.04, -0.02}, {0.0, -0.1, 1.1}};
  std::memcpy(p.m, mat, sizeof mat);
  // x = ((v' + lift) - black) grayRcp + blackOffset with v' = v / prescale;
  // choose grayRcp = a (times prescale's effect) and blackOffset to give
  // x = a t + b for t = v'.
  p.prescale = rgb ? 0.5 : 1.0;
  p.grayRcp = l.a;
  p.black = 0.0039063096;
  p.blackOffset = l.b;
  p.cut = l.a * l.cut + l.b;
  p.gain = l.c;
  p.offset = l.d;
  p.linSlope = l.e / (l.c * l.a);
  p.linOffset = (l.f - l.d) / l.c - p.linSlope * l.b;
  p.maxM08 = 0.15;
  p.maxGT1 = shoulder ? 1 : 0;
  p.dSqr = 0.4;
  auto s = [&](const char* n, double x) { v.Set4(n, x, x, x, x); };
  for (int k = 0; k < 3; ++k)
    v.Set4(std::string("wgMatrixR") + char('0' + k), p.m[k][0], p.m[k][1], p.m[k][2], 0);
  s("cutPointParam", p.cut), s("blackSignalParam", p.black), s("blackOffset", p.blackOffset);
  s("linSlope", p.linSlope), s("linOffset", p.linOffset), s("encodingGain", p.gain), s("encodingOffset", p.offset);
  s("graySignalRcp", p.grayRcp), s("maxValueM08", p.maxM08), s("negMaxValueM08", -p.maxM08);
  s("maxValueM08Rcp", 1 / p.maxM08), s("maxValueGT1", p.maxGT1), s("dSqr", p.dSqr);
  s("invPrescale", p.prescale);
  return p;
}

double Encode(const Params& p, double x) {
  x = (x - p.black) * p.grayRcp + p.blackOffset;
  double y = p.cut - x < 0 ? std::log10(x) : x * p.linSlope + p.linOffset;
  y = Max(y * p.gain + p.offset, 0.0);
  const double t = (y - 0.8) / p.maxM08;
  const double s = 0.8 * (2 * t + 1) * (1 - t) * (1 - t) + p.maxM08 * t * (1 - t) * (1 - t) + (3 - 2 * t) * t * t -
                   p.maxM08 * t * t * (1 - t) * p.dSqr;
  const double g = (y > 0.8 ? 1.0 : 0.0) * p.maxGT1 - 0.5;
  return g < 0 ? y : s;
}

TEST(CameraLogPasses, MatchTheirReferencesOnEverySet) {
  for (bool rgb : {true, false}) {
    for (bool shoulder : {false, true}) {
      for (auto [w, h] : {std::pair{16u, 16u}, {24u, 10u}}) {
        std::mt19937 g(w + shoulder);
        std::uniform_real_distribution<float> u(-0.02f, 3.0f);
        Image src(w, h, ((w * 4 + 31) / 32) * 32, true);
        for (std::uint32_t y = 0; y < h; ++y)
          for (std::uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) src.At(x, y)[c] = (x + y) % 5 == 0 ? u(g) * 0.01f : u(g);
        Variables v;
        const Params p = Make(v, shoulder, rgb);
        CheckPass(rgb ? "AlexaLogC.RGB" : "AlexaLogC.RGBA", src, v, [&](int x, int y) {
          const float* c = src.At(x, y);
          Quad q;
          if (rgb) {
            for (int k = 0; k < 3; ++k)
              q[k] = Encode(p, (c[0] * p.m[k][0] + c[1] * p.m[k][1] + c[2] * p.m[k][2]) * p.prescale + 0.0039063096);
            q[3] = c[3];
          } else {
            for (int k = 0; k < 4; ++k) q[k] = Encode(p, c[k] + 0.0039063096);
          }
          return q;
        }, 2e-6 + 1.1e-4 * p.gain);
      }
    }
  }
}

// A run over one buffer (which, unblended, writes each block where it read
// it) leaves what a run into a second buffer leaves, bit for bit; so does a
// blended one. Rows of both orders, a ragged last block, padded rows.
TEST(CameraLogPasses, InPlaceRunsEqualRunsIntoAnotherBuffer) {
  std::mt19937 g(3);
  std::uniform_real_distribution<float> u(-0.1f, 40.0f);
  for (bool rgb : {true, false}) {
    Variables v;
    Make(v, true, rgb);
    CMvString n(rgb ? "AlexaLogC.RGB" : "AlexaLogC.RGBA");
    for (auto [w, h, pitch] : {std::tuple{16u, 16u, 64u}, {40u, 24u, 160u}, {53u, 19u, 256u}}) {
      for (bool ttb : {true, false}) {
        for (bool blend : {false, true}) {
          for (const InjectedSet& set : InjectedSets()) {
            SCOPED_TRACE(testing::Message() << n.GetText() << " on " << set.name << ", " << w << "x" << h
                                            << (ttb ? "" : " bottom up") << (blend ? " blended" : ""));
            Image src(w, h, pitch, ttb), dst(w, h, pitch, ttb), same(w, h, pitch, ttb);
            for (std::uint32_t y = 0; y < h; ++y)
              for (std::uint32_t x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c) src.At(x, y)[c] = same.At(x, y)[c] = u(g);
            CMvCPUShaderExecutor a, b;
            if (!Inject(a, set) || !Inject(b, set)) continue;
            ASSERT_TRUE(a.Run(dst.fb.get(), src.fb.get(), &n, 1, &v, !blend, 0.5f, nullptr, 0, 0, nullptr, 0));
            ASSERT_TRUE(b.Run(same.fb.get(), same.fb.get(), &n, 1, &v, !blend, 0.5f, nullptr, 0, 0, nullptr, 0));
            for (std::uint32_t y = 0; y < h; ++y)
              ASSERT_EQ(std::memcmp(same.At(0, y), dst.At(0, y), std::size_t{w} * 16), 0) << "row " << y;
          }
        }
      }
    }
  }
}

// The shoulder starts above 0.8 and reaches 1 at 0.8 + maxValueM08; the
// encoding clamps at 0 first.
TEST(CameraLogPasses, ShoulderEnds) {
  Variables v;
  Params p = Make(v, true, false);
  // Encoded y for inputs chosen through the log segment's inverse.
  auto inputFor = [&](double y) {
    const double x = std::pow(10, (y - p.offset) / p.gain);
    return (x - p.blackOffset) / p.grayRcp + p.black - 0.0039063096;
  };
  Image src(16, 8, 64, true), dst(16, 8, 64, true);
  for (int c = 0; c < 4; ++c) {
    src.At(0, 0)[c] = static_cast<float>(inputFor(0.8));
    src.At(1, 0)[c] = static_cast<float>(inputFor(0.8 + p.maxM08));
    src.At(2, 0)[c] = -5.0f;
  }
  CMvCPUShaderExecutor ex;
  CMvString n("AlexaLogC.RGBA");
  ASSERT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, nullptr, 0));
  EXPECT_NEAR(dst.At(0, 0)[0], 0.8f, 2e-5);
  EXPECT_NEAR(dst.At(1, 0)[0], 1.0f, 2e-5);
  EXPECT_EQ(dst.At(2, 0)[0], 0.0f);
}

}  // namespace
}  // namespace pass_test
