// The HLS stages of "MnColor.SecondaryKey", "SecondaryPass2" and the range
// passes against Python's colorsys, run at test time. Each of hue,
// lightness and saturation is isolated: key curves flat at 1 but the one
// under test, whose lookup returns its coordinate; range tolerances that
// leave only the hue (or lightness, saturation) factor, linear in the
// distance. Within 2e-5 (5e-3 after the key's gamma encoding, whose power
// errs by 7e-4 relative) apart from the passes' own guards, which the
// comparison allows for: saturation above lightness 0.5 divides by
// 2.000001 - M - m instead of 2 - M - m; no greys (colorsys gives them hue
// 0, the passes 1/3).
#include <cstdio>
#include <fstream>
#include <sstream>

#include "pass_reference_panel.h"

namespace pass_test {
namespace {

struct TempDir {
  std::string path;
  TempDir() {
    char templ[] = "/tmp/shaderops_panel_hls_XXXXXX";
    const char* p = mkdtemp(templ);
    path = p ? p : "";
  }
  ~TempDir() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
  }
};

struct Hls3 {
  double h, l, s;
};

// colorsys's (h, l, s) of every pixel's r, g, b, raised to `power` first.
std::vector<Hls3> Colorsys(const TempDir& dir, Image& src, double power) {
  {
    std::ofstream in(dir.path + "/in.txt");
    in.precision(9);
    for (std::uint32_t y = 0; y < src.height; ++y)
      for (std::uint32_t x = 0; x < src.width; ++x) in << src.At(x, y)[0] << " " << src.At(x, y)[1] << " " << src.At(x, y)[2] << "\n";
  }
  std::ostringstream script;
  script.precision(17);
  script << "import colorsys\n"
         << "out = open('" << dir.path << "/out.txt', 'w')\n"
         << "for line in open('" << dir.path << "/in.txt'):\n"
         << "    r, g, b = [float(v) ** " << power << " for v in line.split()]\n"
         << "    out.write('%.17g %.17g %.17g\\n' % colorsys.rgb_to_hls(r, g, b))\n";
  std::ofstream(dir.path + "/hls.py") << script.str();
  std::vector<Hls3> out;
  if (std::system(("python3 '" + dir.path + "/hls.py'").c_str()) != 0) return out;
  std::ifstream res(dir.path + "/out.txt");
  Hls3 t;
  while (res >> t.h >> t.l >> t.s) out.push_back(t);
  return out;
}

// S / (2.000001 - M - m) against S / (2 - M - m), M and m from l, s.
double Guard(const Hls3& t) {
  if (t.l <= 0.5) return 0;
  const double d = t.s * (2 - 2 * t.l);  // M - m
  return d / (2 - 2 * t.l) - d / (2.000001 - 2 * t.l);
}

Image Colours(std::uint32_t seed) {
  std::mt19937 g(seed);
  Image im(24, 10, 96, true);
  std::uniform_real_distribution<float> u(0.02f, 0.98f);
  for (std::uint32_t y = 0; y < 10; ++y)
    for (std::uint32_t x = 0; x < 24; ++x) {
      float* p = im.At(x, y);
      do {
        for (int c = 0; c < 4; ++c) p[c] = u(g);
      } while (std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) < 0.05f);
    }
  return im;
}

void RunPass(CMvCPUShaderExecutor& ex, const char* name, Image& src, Image& dst, Variables& v,
         std::vector<std::uint8_t> flags) {
  flags.resize(16);
  CMvString n(name);
  ASSERT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, flags.data(), 0));
}

TEST(PanelHlsAgainstColorsys, KeyStages) {
  if (std::system("python3 -c 'import colorsys' > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  Image src = Colours(21);
  const auto plain = Colorsys(dir, src, 1.0), encoded = Colorsys(dir, src, 0.454545454545);
  ASSERT_EQ(plain.size(), 240u);
  ASSERT_EQ(encoded.size(), 240u);
  // Unit 1 of the second pass: the source itself, at strength 0.
  Texture unit1{1, 24, 10, 1, kShaderTextureRectangle, std::vector<float>(240 * 4)};
  for (std::uint32_t y = 0; y < 10; ++y)
    for (std::uint32_t x = 0; x < 24; ++x)
      for (int c = 0; c < 4; ++c) unit1.texels[(y * 24 + x) * 4 + c] = src.At(x, y)[c];
  Variables v;
  Set(v, "invert", {0, 0, 0, 0}), Set(v, "strength", {0, 0, 0, 0});
  for (int axis = 0; axis < 3; ++axis) {
    const Texture curves =
        CurveTexture(2, [&](int, int c, double t) { return c == axis ? (t * 1023 + 0.5) / 1024 : 1.0; });
    for (const InjectedSet& set : InjectedSets()) {
      CMvCPUShaderExecutor ex;
      if (!Inject(ex, set)) continue;
      SCOPED_TRACE(testing::Message() << set.name << " axis " << axis);
      ASSERT_TRUE(ex.BindTexture(2, 1024, 16, 1, kShaderTexture2D, 4, curves.texels.data(), false));
      ASSERT_TRUE(ex.BindTexture(1, 24, 10, 1, kShaderTextureRectangle, 4, unit1.texels.data(), false));
      Image key(24, 10, 96, true), second(24, 10, 96, true);
      RunPass(ex, "MnColor.SecondaryKey", src, key, v, {});
      RunPass(ex, "SecondaryPass2", src, second, v, {});
      for (std::uint32_t i = 0; i < 240; ++i) {
        const std::uint32_t x = i % 24, y = i / 24;
        const auto value = [&](float k) { return (k - 0.00048828125) / 0.999755859375; };
        const auto want = [&](const Hls3& t) { return axis == 0 ? t.h : axis == 1 ? t.l : t.s; };
        // The gamma encoding's power adds its 7e-4 relative error to each
        // channel, which the hue divides by 6 (M - m) >= 0.15.
        ASSERT_NEAR(value(key.At(x, y)[0]), want(encoded[i]), 2e-5 + 5e-3 + Guard(encoded[i]))
            << x << "," << y;
        ASSERT_NEAR(value(second.At(x, y)[3]), want(plain[i]), 2e-5 + Guard(plain[i])) << x << "," << y;
      }
    }
  }
}

// Offset(Range) and SaturationGain(Range) with one axis's factor linear in
// the distance to the middle and the other two 1: out - c is that factor.
TEST(PanelHlsAgainstColorsys, RangeStages) {
  if (std::system("python3 -c 'import colorsys' > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  Image src = Colours(22);
  const auto hls = Colorsys(dir, src, 1.0);
  ASSERT_EQ(hls.size(), 240u);
  const Quad mid{0.2, 0.5, 0.5, 0};
  for (int axis = 0; axis < 3; ++axis) {
    Variables v;
    Quad tol{10, 10, 10, 0}, oot{1, 1, 1, 0};
    tol[axis] = 1;
    Set(v, "middleHLS", mid), Set(v, "toleranceHLS", tol), Set(v, "oneOverToleranceHLS", oot);
    Set(v, "center", {1, 1, 1, 1}), Set(v, "side", {0, 0, 0, 0}), Set(v, "corner", {0, 0, 0, 0});
    Set(v, "invSum", {1, 1, 1, 1}), Set(v, "offset", {1, 1, 1, 1});
    // SaturationGain(Range) with saturation 1 and gain 2: t = 2 c.
    Set(v, "saturation", {1, 1, 1, 1}), Set(v, "gain", {2, 2, 2, 2}), Set(v, "luminance", {0.3, 0.6, 0.1, 0});
    for (const InjectedSet& set : InjectedSets()) {
      CMvCPUShaderExecutor ex;
      if (!Inject(ex, set)) continue;
      SCOPED_TRACE(testing::Message() << set.name << " axis " << axis);
      Image off(24, 10, 96, true), sg(24, 10, 96, true);
      RunPass(ex, "Offset(Range)", src, off, v, {});
      RunPass(ex, "SaturationGain(Range)", src, sg, v, {});
      for (std::uint32_t i = 0; i < 240; ++i) {
        const std::uint32_t x = i % 24, y = i / 24;
        const double t = axis == 0 ? hls[i].h : axis == 1 ? hls[i].l : hls[i].s;
        double d = std::abs(t - mid[axis]);
        if (axis == 0) d = std::min(std::abs(d - 1), d);
        const double want = Sat(1 - d), guard = axis == 2 ? Guard(hls[i]) : 0;
        ASSERT_NEAR(off.At(x, y)[0] - src.At(x, y)[0], want, 2e-5 + guard) << x << "," << y;
        ASSERT_NEAR(sg.At(x, y)[1] / src.At(x, y)[1] - 1, want, 2e-5 + 2 * guard) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace pass_test
