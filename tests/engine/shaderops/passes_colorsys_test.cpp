// The HLS stages of "HLS" against Python's colorsys (rgb_to_hls, then
// hls_to_rgb of the shifted values), run at test time: within 5e-6 apart
// from the pass's own guards, asserted here: grey gets hue 1/3 (colorsys
// 0), and for lightness above 0.5 the saturation divides by 2.000001 - M - m
// instead of 2 - M - m (off by S x 1e-6 / (2 - M - m)), which the
// comparison allows for.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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
