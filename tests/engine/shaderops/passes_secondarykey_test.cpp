// The secondary key passes against double-precision references on every
// injected set, with key curves the tests bake. Bounds: 2e-5 absolute for
// the smoothing and HLS stages (hue divisions); where the gamma or PQ
// encoding feeds the curves, the power's error (7e-4 relative on the
// encoded value; through PQ's m2 = 78.84 about 1.4% of it, measured) moves
// the curve coordinates and the hue's channel ratios, so 3e-3 for the gamma
// form and 8e-2 for PQ (the PQ stage alone is held tighter against its
// reference elsewhere); the smoothings' line choices are made on fixtures
// whose ranges are 0 or far from the thresholds.
#include "pass_reference_panel.h"

namespace pass_test {
namespace {

// 5x5 (or 3x3) directional smoothing of im around (x, y), thresholds T.
Quad Smooth(Image& im, int x, int y, const Quad& T, bool big) {
  static const int kBig[4][4][2] = {{{-2, 0}, {-1, 0}, {1, 0}, {2, 0}},
                                    {{2, -2}, {1, -1}, {-1, 1}, {-2, 2}},
                                    {{0, -2}, {0, -1}, {0, 1}, {0, 2}},
                                    {{-2, -2}, {-1, -1}, {1, 1}, {2, 2}}};
  static const int kSmall[4][2][2] = {{{-1, 0}, {1, 0}}, {{-1, 1}, {1, -1}}, {{0, 1}, {0, -1}}, {{1, 1}, {-1, -1}}};
  const int n = big ? 4 : 2;
  const Quad luma = big ? Quad{0.0598, 0.1174, 0.0228, 0} : Quad{0.0996666667, 0.1956666667, 0.038, 0};
  const Quad rw{0.9, 1.0, 0.8, 0};
  const Quad c = Px(im, x, y);
  Quad acc = c;
  int count = 0;
  for (int l = 0; l < 4; ++l) {
    Quad sum{};
    double mx = Dot3(c, rw), mn = mx;
    for (int i = 0; i < n; ++i) {
      const int* o = big ? kBig[l][i] : kSmall[l][i];
      const Quad p = Px(im, x + o[0], y + o[1]);
      for (int k = 0; k < 4; ++k) sum[k] += p[k];
      mx = std::max(mx, Dot3(p, rw)), mn = std::min(mn, Dot3(p, rw));
    }
    const double mean = Sat(Dot3(sum, luma) + Dot3(c, luma));
    const double thr = mean * T[1] + (1 - mean) * T[0];
    if (mx - mn < thr) {
      ++count;
      for (int k = 0; k < 4; ++k) acc[k] += sum[k];
    }
  }
  for (int k = 0; k < 4; ++k) acc[k] /= n * count + 1;
  return acc;
}

Quad Key(const Quad& v, const Texture& curves, const Quad& invert) {
  const Quad hls = Hls(v);
  const double k = L(curves, hls[0], 0.125)[0] * L(curves, hls[1], 0.125)[1] * L(curves, hls[2], 0.125)[2];
  Quad out;
  for (int c = 0; c < 4; ++c) out[c] = invert[c] * (1 - k) + (1 - invert[c]) * k;
  return out;
}

double PqSigned(double v) {
  const double m1 = 0.1593017578125, c2 = 18.8515625, c1 = 0.8359375, c3 = 18.6875, m2 = 78.84375;
  const double a = Pow(std::abs(v), m1);
  return (v < 0 ? -1 : 1) * Pow((c1 + c2 * a) / (1 + c3 * a), m2);
}

Texture KeyCurves() {
  return CurveTexture(2, [](int row, int c, double t) {
    if (row != 2) return 0.5;
    return c == 0 ? Step(t) : c == 1 ? Gamma(t, 0.8) : c == 2 ? Identity(t) * 0.9 + 0.1 : 1.0;
  });
}

// Blocks of equal pixels with a few edges, so each line's range is either
// 0 or far from the thresholds.
void Blocky(Image& im, std::mt19937& g) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<Quad> colours(16);
  for (auto& c : colours) c = {u(g), u(g), u(g), u(g)};
  for (std::uint32_t y = 0; y < im.height; ++y)
    for (std::uint32_t x = 0; x < im.width; ++x) {
      const Quad& c = colours[(x / 5 + 3 * (y / 4)) % 16];
      for (int k = 0; k < 4; ++k) im.At(x, y)[k] = float(c[k]);
    }
}

TEST(SecondaryKeyPasses, SecondaryKeyMatchesItsReference) {
  const Texture curves = KeyCurves();
  const Quad invert{0.25, 0.25, 0.25, 0.25}, maxDiff{0.05, 0.08, 0, 0}, strength{0.7, 0.6, 0.8, 0.5};
  Variables v;
  Set(v, "invert", invert), Set(v, "maxDiff5", maxDiff), Set(v, "strength", strength);
  for (auto [w, h] : {std::pair{16u, 16u}, {24u, 10u}}) {
    std::mt19937 g(w);
    Image src(w, h, ((w * 4 + 31) / 32) * 32, true);
    Blocky(src, g);
    src.At(0, 0)[0] = -0.25f;  // negative: 0 under gamma, signed under PQ
    for (const auto& f : FlagSets(2, {{0, 1}})) {
      SCOPED_TRACE(testing::Message() << "flags " << int(f[0]) << int(f[1]));
      CheckFlagged("MnColor.SecondaryKey", src, v, f, {&curves}, [&](int x, int y) {
        const Quad c = Px(src, x, y);
        Quad s = c;
        if (f[0]) {
          const Quad m = Smooth(src, x, y, maxDiff, true);
          for (int k = 0; k < 4; ++k) s[k] = strength[k] * m[k] + (1 - strength[k]) * c[k];
        }
        for (int k = 0; k < 3; ++k) s[k] = f[1] ? PqSigned(s[k]) : E(s[k]);
        return Key(s, curves, invert);
      }, f[1] ? 8e-2 : 3e-3);
    }
  }
}

TEST(SecondaryKeyPasses, SplitPassesMatchTheirReferences) {
  const Texture curves = KeyCurves();
  const Quad invert{0.5, 0.5, 0.5, 0.5}, maxDiff3{0.04, 0.07, 0, 0}, maxDiff5{0.05, 0.08, 0, 0};
  const Quad strength{0.7, 0.6, 0.8, 0.5}, weights{0.8, 0.5, 0.25, 0.125};
  const double invSum = 1 / (1 + 2 * (0.8 + 0.5 + 0.25 + 0.125));
  Variables v;
  Set(v, "invert", invert), Set(v, "maxDiff3", maxDiff3), Set(v, "maxDiff5", maxDiff5);
  Set(v, "strength", strength), Set(v, "weights", weights), Set(v, "invSum", {0, 0, 0, invSum});
  for (auto [w, h] : {std::pair{16u, 16u}, {24u, 10u}}) {
    std::mt19937 g(w + 7);
    Image src(w, h, ((w * 4 + 31) / 32) * 32, true);
    Blocky(src, g);
    CheckPass("SecondaryPass1", src, v, [&](int x, int y) { return Smooth(src, x, y, maxDiff3, false); }, 2e-6);
    // Unit 1: another image, whose colour the pass keeps.
    Texture other{1, w, h, 1, kShaderTextureRectangle, std::vector<float>(std::size_t(w) * h * 4)};
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (auto& t : other.texels) t = u(g);
    CheckFlagged("SecondaryPass2", src, v, {}, {&curves, &other}, [&](int x, int y) {
      const Quad m = Smooth(src, x, y, maxDiff5, true);
      const float* o = other.At(x, y);
      const Quad c1{o[0], o[1], o[2], o[3]};
      Quad s;
      for (int k = 0; k < 4; ++k) s[k] = strength[k] * m[k] + (1 - strength[k]) * c1[k];
      return Quad{c1[0], c1[1], c1[2], Key(s, curves, invert)[0]};
    }, 2e-5);
    Fill(src, g, 0, 1);
    CheckPass("SecondaryPass3", src, v, [&](int x, int y) {
      Quad c = Px(src, x, y);
      double a = c[3];
      for (int k = 1; k <= 4; ++k) a += weights[k - 1] * (Px(src, x + k, y)[3] + Px(src, x - k, y)[3]);
      c[3] = a * invSum;
      return c;
    }, 2e-6);
  }
}

TEST(SecondaryKeyPasses, SmoothingEdgeCases) {
  Variables v;
  // Flat: every line selected, the centre comes back (9 c / 9).
  Set(v, "maxDiff3", {0.01, 0.01, 0, 0});
  Image flat(16, 8, 64, true, 0.4f);
  CheckPass("SecondaryPass1", flat, v, [](int, int) { return Quad{0.4, 0.4, 0.4, 0.4}; }, 1e-6);
  // Thresholds 0: nothing selected, the pass returns c.
  Set(v, "maxDiff3", {0, 0, 0, 0});
  std::mt19937 g(2);
  Image src(16, 8, 64, true);
  Fill(src, g, 0, 1);
  CheckPass("SecondaryPass1", src, v, [&](int x, int y) { return Px(src, x, y); }, 0);
  // A line whose range equals its threshold is not selected: rows of
  // (8, 0, 0) between black rows; at a black centre the lines across have
  // range 0.9f x 8 and a mean clamped to 1, so their threshold is exactly
  // maxDiff3.y = that range: no line is selected there.
  Image lines(16, 8, 64, true, 0.0f);
  for (std::uint32_t y = 0; y < 8; ++y)
    for (std::uint32_t x = 0; x < 16; ++x) lines.At(x, y)[0] = y % 2 ? 0.0f : 8.0f, lines.At(x, y)[3] = 1.0f;
  Set(v, "maxDiff3", {0, double(0.9f * 8.0f), 0, 0});
  for (const InjectedSet& set : InjectedSets()) {
    CMvCPUShaderExecutor ex;
    if (!Inject(ex, set)) continue;
    Image dst(16, 8, 64, true);
    CMvString n("SecondaryPass1");
    ASSERT_TRUE(ex.Run(dst.fb.get(), lines.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, nullptr, 0));
    for (std::uint32_t y = 1; y < 7; y += 2)
      for (std::uint32_t x = 0; x < 16; ++x) ASSERT_EQ(dst.At(x, y)[0], 0.0f) << set.name << " " << x << "," << y;
  }
  // With weights 0 and invSum.w 1 the alpha blur is a copy.
  Set(v, "weights", {0, 0, 0, 0}), Set(v, "invSum", {0, 0, 0, 1});
  CheckPass("SecondaryPass3", src, v, [&](int x, int y) { return Px(src, x, y); }, 0);
}

}  // namespace
}  // namespace pass_test
