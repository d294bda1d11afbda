// The HLS stages of "HLS", "HLS(Range)", "HLS(LMH)", "Grading" and
// "Grading2" against Python's colorsys (rgb_to_hls, then hls_to_rgb of the
// shifted values), run at test time: within 5e-6 apart
// from the pass's own guards, asserted here: grey gets hue 1/3 (colorsys
// 0), and for lightness above 0.5 the saturation divides by 2.000001 - M - m
// instead of 2 - M - m (off by S x 1e-6 / (2 - M - m)), which the
// comparison allows for.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "pass_reference.h"

namespace pass_test {
namespace {

struct TempDir {
  std::string path;
  TempDir() {
    char templ[] = "/tmp/shaderops_hls_XXXXXX";
    const char* p = mkdtemp(templ);
    path = p ? p : "";
  }
  ~TempDir() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
  }
};

TEST(HlsAgainstColorsys, ShiftedHlsRoundTrips) {
  if (std::system("python3 -c 'import colorsys' > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const double shift[3] = {0.13, 0.05, -0.1};
  Image src(24, 10, 96, true);
  std::mt19937 g(12);
  std::uniform_real_distribution<float> u(0.02f, 0.98f);
  for (std::uint32_t y = 0; y < 10; ++y)
    for (std::uint32_t x = 0; x < 24; ++x)
      for (int c = 0; c < 4; ++c) src.At(x, y)[c] = u(g);
  {
    std::ofstream in(dir.path + "/in.txt");
    in.precision(9);
    for (std::uint32_t y = 0; y < 10; ++y)
      for (std::uint32_t x = 0; x < 24; ++x) in << src.At(x, y)[0] << " " << src.At(x, y)[1] << " " << src.At(x, y)[2] << "\n";
  }
  std::ostringstream script;
  script.precision(17);
  script << "import colorsys\n"
         << "out = open('" << dir.path << "/out.txt', 'w')\n"
         << "for line in open('" << dir.path << "/in.txt'):\n"
         << "    r, g, b = map(float, line.split())\n"
         << "    h, l, s = colorsys.rgb_to_hls(r, g, b)\n"
         << "    lo = max(min(l + " << shift[1] << ", 1.0), 0.0)\n"
         << "    so = max(min(s + " << shift[2] << ", 1.0), 0.0)\n"
         << "    ho = (h + " << shift[0] << ") % 1.0\n"
         << "    rr, gg, bb = colorsys.hls_to_rgb(ho, lo, so)\n"
         << "    out.write('%.17g %.17g %.17g %.17g %.17g\\n' % (rr, gg, bb, l, s))\n";
  {
    std::ofstream py(dir.path + "/hls.py");
    py << script.str();
  }
  ASSERT_EQ(std::system(("python3 '" + dir.path + "/hls.py'").c_str()), 0);
  std::ifstream out(dir.path + "/out.txt");
  Variables v;
  v.Set4("shift", shift[0], shift[1], shift[2], 0);
  for (const InjectedSet& set : InjectedSets()) {
    CMvCPUShaderExecutor ex;
    if (!Inject(ex, set)) continue;
    SCOPED_TRACE(set.name);
    Image dst(24, 10, 96, true);
    CMvString n("HLS");
    ASSERT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, nullptr, 0));
    out.clear();
    out.seekg(0);
    for (std::uint32_t y = 0; y < 10; ++y)
      for (std::uint32_t x = 0; x < 24; ++x) {
        double want[3], l, s;
        out >> want[0] >> want[1] >> want[2] >> l >> s;
        ASSERT_TRUE(bool(out));
        const float* c = src.At(x, y);
        const double M = std::max({c[0], c[1], c[2]}), m = std::min({c[0], c[1], c[2]});
        // The guard moves S by S 1e-6 / (2 - M - m) where L > 0.5; the
        // recomposition passes at most that on.
        const double guard = l > 0.5 ? s * 1e-6 / (2 - M - m) : 0.0;
        for (int k = 0; k < 3; ++k) ASSERT_NEAR(dst.At(x, y)[k], want[k], 5e-6 + guard) << x << "," << y;
      }
  }
  // Grey: colorsys says hue 0, the pass 1/3 (green wins the ties).
  EXPECT_FLOAT_EQ(Hls({0.4, 0.4, 0.4, 1})[0], 1.0 / 3);
}

}  // namespace
}  // namespace pass_test

namespace pass_test {
namespace {

// The HLS stage of every pass that has one, with its other stages made
// neutral: a range that takes every pixel, equal zones whose weights sum to
// 1, unit contrast about the offset 0.5. Grey and black pixels are in the
// image and the saturation shift is positive, so the pass's guards show:
// grey takes hue 1/3 (colorsys 0) and black the saturation +inf (colorsys
// 0), which become saturated colours of that hue; asserted by giving
// colorsys those values.
struct HlsCase {
  const char* pass;
  void (*set)(Variables& v, double h, double l, double s);
};

void Range(Variables& v) {
  Set(v, "middleHLS", {0.5, 0.5, 0.5, 0}), Set(v, "toleranceHLS", {10, 10, 10, 0});
  Set(v, "oneOverToleranceHLS", {1, 1, 1, 0});
  Set(v, "center", {4, 4, 4, 4}), Set(v, "side", {2, 2, 2, 2}), Set(v, "corner", {1, 1, 1, 1});
  Set(v, "invSum", {1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16});
}
void Zones(Variables& v) {
  Set(v, "rcpLowMid", {2, 0, 0, 0}), Set(v, "midHigh", {0.6, 0, 0, 0}), Set(v, "rcpOneMinusMidHigh", {2.5, 0, 0, 0});
}

const HlsCase kHlsCases[] = {
    {"HLS", [](Variables& v, double h, double l, double s) { Set(v, "shift", {h, l, s, 0}); }},
    {"HLS(Range)",
     [](Variables& v, double h, double l, double s) {
       Set(v, "shift", {h, l, s, 0});
       Range(v);
     }},
    {"HLS(LMH)",
     [](Variables& v, double h, double l, double s) {
       Set(v, "shiftLoMidHi_H", {h, h, h, 0}), Set(v, "shiftLoMidHi_L", {l, l, l, 0});
       Set(v, "shiftLoMidHi_S", {s, s, s, 0});
       Zones(v);
     }},
    {"Grading",
     [](Variables& v, double h, double l, double s) {
       for (const char* z : {"Low", "Mid", "High", "Custom"}) {
         Set(v, std::string("contrastGain") + z, {1, 1, 1, 1});
         Set(v, std::string("offsetGain") + z, {0.5, 0.5, 0.5, 0.5});
       }
       Set(v, "shiftLoMidHiCu_H", {h, h, h, h}), Set(v, "shiftLoMidHiCu_L", {l, l, l, l});
       Set(v, "shiftLoMidHiCu_S", {s, s, s, s});
       Range(v), Zones(v);
     }},
};

TEST(HlsAgainstColorsys, TheHlsStageOfEveryPassWithOne) {
  if (std::system("python3 -c 'import colorsys' > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const double shift[3] = {0.21, 0.06, 0.15};
  Image src(24, 10, 96, true);
  std::mt19937 g(31);
  std::uniform_real_distribution<float> u(0.02f, 0.98f);
  for (std::uint32_t y = 0; y < 10; ++y)
    for (std::uint32_t x = 0; x < 24; ++x)
      for (int c = 0; c < 4; ++c) src.At(x, y)[c] = u(g);
  for (std::uint32_t x : {3u, 11u, 20u})
    for (int c = 0; c < 3; ++c) src.At(x, 4)[c] = 0.1f + 0.03f * x;  // grey
  for (int c = 0; c < 3; ++c) src.At(7, 6)[c] = 0.0f;                 // black
  {
    std::ofstream in(dir.path + "/in.txt");
    in.precision(9);
    for (std::uint32_t y = 0; y < 10; ++y)
      for (std::uint32_t x = 0; x < 24; ++x) in << src.At(x, y)[0] << " " << src.At(x, y)[1] << " " << src.At(x, y)[2] << "\n";
  }
  std::ostringstream script;
  script.precision(17);
  script << "import colorsys\n"
         << "out = open('" << dir.path << "/out.txt', 'w')\n"
         << "for line in open('" << dir.path << "/in.txt'):\n"
         << "    r, g, b = map(float, line.split())\n"
         << "    h, l, s = colorsys.rgb_to_hls(r, g, b)\n"
         << "    if r == g == b:\n"
         << "        h = 1.0 / 3\n"
         << "    if r == g == b == 0:\n"
         << "        s = float('inf')\n"
         << "    lo = max(min(l + " << shift[1] << ", 1.0), 0.0)\n"
         << "    so = max(min(s + " << shift[2] << ", 1.0), 0.0)\n"
         << "    ho = (h + " << shift[0] << ") % 1.0\n"
         << "    rr, gg, bb = colorsys.hls_to_rgb(ho, lo, so)\n"
         << "    out.write('%.17g %.17g %.17g %.17g %.17g\\n' % (rr, gg, bb, l, min(s, 1e30)))\n";
  {
    std::ofstream py(dir.path + "/hls.py");
    py << script.str();
  }
  ASSERT_EQ(std::system(("python3 '" + dir.path + "/hls.py'").c_str()), 0);
  std::vector<std::array<double, 5>> want(240);
  {
    std::ifstream out(dir.path + "/out.txt");
    for (auto& w : want) out >> w[0] >> w[1] >> w[2] >> w[3] >> w[4];
    ASSERT_TRUE(bool(out));
  }
  // Black and grey really differ from plain colorsys here: saturated, not grey.
  EXPECT_GT(std::abs(want[6 * 24 + 7][0] - want[6 * 24 + 7][1]), 0.05);
  EXPECT_GT(std::abs(want[4 * 24 + 3][0] - want[4 * 24 + 3][1]), 0.01);
  for (const HlsCase& k : kHlsCases) {
    for (const char* pass : {k.pass, std::strcmp(k.pass, "Grading") ? nullptr : "Grading2"}) {
      if (!pass) continue;
      Variables v;
      k.set(v, shift[0], shift[1], shift[2]);
      for (const InjectedSet& set : InjectedSets()) {
        CMvCPUShaderExecutor ex;
        if (!Inject(ex, set)) continue;
        SCOPED_TRACE(testing::Message() << pass << " on " << set.name);
        Image dst(24, 10, 96, true);
        CMvString n(pass);
        ASSERT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, nullptr, 0));
        for (std::uint32_t y = 0; y < 10; ++y)
          for (std::uint32_t x = 0; x < 24; ++x) {
            const auto& w = want[y * 24 + x];
            const float* c = src.At(x, y);
            const double M = std::max({c[0], c[1], c[2]}), m = std::min({c[0], c[1], c[2]});
            const double guard = w[3] > 0.5 ? w[4] * 1e-6 / (2 - M - m) : 0.0;
            for (int ch = 0; ch < 3; ++ch) ASSERT_NEAR(dst.At(x, y)[ch], w[ch], 5e-6 + guard) << x << "," << y;
          }
      }
    }
  }
}

}  // namespace
}  // namespace pass_test
