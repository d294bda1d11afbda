// "RAWGain" and the LQ and SQ demosaics against double-precision
// references on every injected set: the SQ passes against the published
// 5x5 gradient-corrected kernels (taps in sixteenths, written out here as
// the matrices of the paper rather than from the pass's constants), the LQ
// passes against plain bilinear interpolation. Bound 2e-6 absolute (sums
// of products, no powers).
#include "pass_reference_panel.h"

namespace pass_test {
namespace {

// Kernels of Malvar, He and Cutler (2004) in sixteenths, centre at [2][2].
using Kernel = int[5][5];
constexpr Kernel kGreenAtRB = {{0, 0, -2, 0, 0}, {0, 0, 4, 0, 0}, {-2, 4, 8, 4, -2}, {0, 0, 4, 0, 0}, {0, 0, -2, 0, 0}};
// Red (blue) at a green site in a red (blue) row: the colour of the
// horizontal neighbours.
constexpr Kernel kRowColour = {{0, 0, 1, 0, 0}, {0, -2, 0, -2, 0}, {-2, 8, 10, 8, -2}, {0, -2, 0, -2, 0}, {0, 0, 1, 0, 0}};
constexpr Kernel kColumnColour = {{0, 0, -2, 0, 0}, {0, -2, 8, -2, 0}, {1, 0, 10, 0, 1}, {0, -2, 8, -2, 0}, {0, 0, -2, 0, 0}};
constexpr Kernel kOppositeColour = {{0, 0, -3, 0, 0}, {0, 4, 0, 4, 0}, {-3, 0, 12, 0, -3}, {0, 4, 0, 4, 0}, {0, 0, -3, 0, 0}};

double Apply(const Mosaic& m, int x, int y, const Kernel& k) {
  double s = 0;
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) s += k[j][i] * m.M(x + i - 2, y + j - 2);
  return s / 16;
}

// Site colour codes at (even, even), (odd, even), (even, odd), (odd, odd).
struct PatternCase {
  const char* name;
  char sites[4];
};
constexpr PatternCase kPatterns[] = {
    {"RGGB", {'R', 'G', 'G', 'B'}}, {"BGGR", {'B', 'G', 'G', 'R'}},
    {"GRBG", {'G', 'R', 'B', 'G'}}, {"GBRG", {'G', 'B', 'R', 'G'}}};

char SiteAt(const PatternCase& p, int x, int y) { return p.sites[(x & 1) + 2 * (y & 1)]; }

Quad Demosaic(const Mosaic& m, const PatternCase& p, int x, int y, bool sq) {
  const double P = m.M(x, y);
  const char site = SiteAt(p, x, y);
  Quad out{0, 0, 0, 1};
  if (site == 'G') {
    const double h = sq ? Apply(m, x, y, kRowColour) : (m.M(x - 1, y) + m.M(x + 1, y)) / 2;
    const double v = sq ? Apply(m, x, y, kColumnColour) : (m.M(x, y - 1) + m.M(x, y + 1)) / 2;
    const bool redRow = SiteAt(p, x + 1, y) == 'R';
    out[0] = redRow ? h : v, out[1] = P, out[2] = redRow ? v : h;
  } else {
    const double g = sq ? Apply(m, x, y, kGreenAtRB)
                        : (m.M(x - 1, y) + m.M(x + 1, y) + m.M(x, y - 1) + m.M(x, y + 1)) / 4;
    const double d = sq ? Apply(m, x, y, kOppositeColour)
                        : (m.M(x - 1, y - 1) + m.M(x + 1, y - 1) + m.M(x - 1, y + 1) + m.M(x + 1, y + 1)) / 4;
    out[1] = g;
    out[0] = site == 'R' ? P : d;
    out[2] = site == 'R' ? d : P;
  }
  return out;
}

void CheckMosaic(CMvCPUShaderExecutor& ex, const Mosaic& m, const char* name, Variables* v,
                 const std::function<Quad(int, int)>& reference, Image& dst) {
  CMvString n(name);
  ASSERT_TRUE(ex.Run(dst.fb.get(), m.fb.get(), &n, 1, v, true, 1, nullptr, 0, 0, nullptr, 0));
  for (int y = 0; y < int(m.height); ++y)
    for (int x = 0; x < int(m.width); ++x) {
      const Quad want = reference(x, y);
      for (int c = 0; c < 4; ++c) ASSERT_NEAR(dst.At(x, y)[c], want[c], 2e-6) << name << " " << x << "," << y << " " << c;
    }
}

TEST(BayerRawPasses, DemosaicsMatchTheirReferences) {
  for (auto [w, h] : {std::pair{16u, 16u}, {24u, 10u}}) {
    Mosaic m(w, h);
    std::mt19937 g(w);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (auto& p : m.pixels) p = u(g);
    for (const InjectedSet& set : InjectedSets()) {
      CMvCPUShaderExecutor ex;
      if (!Inject(ex, set)) continue;
      SCOPED_TRACE(testing::Message() << set.name << " " << w << "x" << h);
      for (const PatternCase& p : kPatterns)
        for (bool sq : {false, true}) {
          const std::string name = std::string(sq ? "SQDeBayer" : "LQDeBayer") + p.name;
          Image dst(w, h, ((w * 4 + 31) / 32) * 32, true, 7.0f);
          CheckMosaic(ex, m, name.c_str(), nullptr, [&](int x, int y) { return Demosaic(m, p, x, y, sq); }, dst);
        }
    }
  }
}

TEST(BayerRawPasses, UniformMosaicGivesUniformGreyAndTheCornerCases) {
  Mosaic m(16, 8);
  std::fill(m.pixels.begin(), m.pixels.end(), 0.375f);
  CMvCPUShaderExecutor ex;
  for (const PatternCase& p : kPatterns)
    for (const char* kind : {"SQDeBayer", "LQDeBayer"}) {
      Image dst(16, 8, 64, true);
      CheckMosaic(ex, m, (std::string(kind) + p.name).c_str(), nullptr,
                  [](int, int) { return Quad{0.375, 0.375, 0.375, 1}; }, dst);
    }
  // "LQDeBayerBGGR": (diag, cross, P) at (0, 0), (P, cross, diag) at (1, 1).
  std::mt19937 g(3);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (auto& p : m.pixels) p = u(g);
  Image dst(16, 8, 64, true);
  CMvString n("LQDeBayerBGGR");
  ASSERT_TRUE(ex.Run(dst.fb.get(), m.fb.get(), &n, 1, nullptr, true, 1, nullptr, 0, 0, nullptr, 0));
  const auto cross = [&](int x, int y) {
    return (m.M(x - 1, y) + m.M(x + 1, y)) * 0.25 + (m.M(x, y + 1) + m.M(x, y - 1)) * 0.25;
  };
  const auto diag = [&](int x, int y) {
    return 0.25 * (m.M(x - 1, y + 1) + m.M(x - 1, y - 1) + m.M(x + 1, y - 1) + m.M(x + 1, y + 1));
  };
  EXPECT_NEAR(dst.At(0, 0)[0], diag(0, 0), 1e-6);
  EXPECT_NEAR(dst.At(0, 0)[1], cross(0, 0), 1e-6);
  EXPECT_EQ(dst.At(0, 0)[2], float(m.M(0, 0)));
  EXPECT_EQ(dst.At(1, 1)[0], float(m.M(1, 1)));
  EXPECT_NEAR(dst.At(1, 1)[1], cross(1, 1), 1e-6);
  EXPECT_NEAR(dst.At(1, 1)[2], diag(1, 1), 1e-6);
}

// The gain of each pattern position in the first channel, and (0, 0, 1) in
// the others whatever an earlier run left in the executor.
TEST(BayerRawPasses, RawGainDependsOnTheInputAlone) {
  for (auto [w, h] : {std::pair{16u, 16u}, {24u, 10u}}) {
    Mosaic m(w, h);
    std::mt19937 g(w);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (auto& p : m.pixels) p = u(g);
    const Quad gain{1.5, 0.75, 1.25, 2.5};
    Variables v;
    Set(v, "gain4", gain);
    for (const InjectedSet& set : InjectedSets()) {
      CMvCPUShaderExecutor ex;
      if (!Inject(ex, set)) continue;
      SCOPED_TRACE(set.name);
      // An earlier run leaves its colours in the executor.
      Image first(w, h, ((w * 4 + 31) / 32) * 32, true);
      CheckMosaic(ex, m, "SQDeBayerRGGB", nullptr, [&](int x, int y) { return Demosaic(m, kPatterns[0], x, y, true); },
                  first);
      Image dst(w, h, ((w * 4 + 31) / 32) * 32, true, 0.5f);
      CheckMosaic(ex, m, "RAWGain", &v, [&](int x, int y) {
        return Quad{m.M(x, y) * gain[(x & 1) + 2 * (y & 1)], 0, 0, 1};
      }, dst);
    }
  }
  // Unit gains copy the mosaic.
  Mosaic m(16, 4);
  for (std::size_t i = 0; i < m.pixels.size(); ++i) m.pixels[i] = float(i) / 64;
  Variables v;
  Set(v, "gain4", {1, 1, 1, 1});
  CMvCPUShaderExecutor ex;
  Image dst(16, 4, 64, true);
  CheckMosaic(ex, m, "RAWGain", &v, [&](int x, int y) { return Quad{m.M(x, y), 0, 0, 1}; }, dst);
}

}  // namespace
}  // namespace pass_test
