// The effect passes against outside judges, run at test time, on 16-bit
// images with edge virtual pixels (borders included): the medians against
// ImageMagick's -statistic Median and Python's statistics.median exactly;
// the Sobel gradients against ImageMagick's correlation (scaled by 1/8
// around 0.5, so one 16-bit step is 8/65535 of gradient) and the passes
// built on them; the bloom blurs against ImageMagick's max and 15-tap
// correlations; the HLS stage of "SimpleGrading" against Python's colorsys.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "effect_reference.h"
#include "ppm16.h"

namespace effect_test {
namespace {

// The test's own folder for the files it hands ImageMagick.
struct TempDir : ppm16::TempDir {
  TempDir() : ppm16::TempDir("shaderops_fx") {}
};
using ppm16::Read;
using ppm16::Write;

// A random 16-bit image, as samples and as a float image (alpha 1).
struct Fixture {
  int w, h;
  std::vector<std::uint16_t> rgb;
  Image src;
  // Samples are drawn as integers and the float image is derived from them, so judge and pass
  // start from the same values. The pitch rounds four values per pixel up to a multiple of 32:
  // width 37 needs 148 and gets 160.
  Fixture(int width, int height, std::uint32_t seed, int lo = 0, int hi = 65535)
      : w(width),
        h(height),
        rgb(std::size_t(width) * height * 3),
        src(width, height, ((width * 4 + 31) / 32) * 32, true) {
    std::mt19937 g(seed);
    std::uniform_int_distribution<int> u(lo, hi);
    for (auto& v : rgb) v = std::uint16_t(u(g));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        for (int c = 0; c < 3; ++c) src.At(x, y)[c] = rgb[(y * w + x) * 3 + c] / 65535.0f;
        src.At(x, y)[3] = 1.0f;
      }
  }
  // Does no clamping; callers that reach over the edge have to clamp the coordinates first.
  std::uint16_t S(int x, int y, int c) const { return rgb[(y * w + x) * 3 + c]; }
};

// The edge setting stands before ops because it has to be in force when the operators run. ops
// goes to the shell unquoted, so callers put their own quotes around kernels. Output is discarded,
// and a failure shows only in the return value.
bool Convert(const std::string& in, const std::string& ops, const std::string& out) {
  const std::string cmd =
      "convert '" + in + "' -depth 16 -virtual-pixel Edge " + ops + " -depth 16 '" + out + "' > /dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Runs the passes over src on this processor's op table.
Image RunPasses(Image& src, const std::vector<std::string>& names, Variables& v) {
  Image dst(src.width, src.height, src.pitch, true);
  std::vector<CMvString> n;
  for (const std::string& s : names) n.push_back(PassName(s));
  CMvCPUShaderExecutor ex;
  // EXPECT rather than ASSERT, since the function returns an Image; after a failed run the caller
  // still gets dst and goes on to compare it.
  EXPECT_TRUE(
      ex.Run(dst.fb.get(), src.fb.get(), n.data(), std::uint32_t(n.size()), &v, true, 1, nullptr, 0, 0, nullptr, 0));
  return dst;
}

Quad Q(double v) { return {v, v, v, v}; }

// The status of the pipeline is grep's, so a missing convert command gives false just as another
// major version does.
bool HaveImageMagick() { return std::system("convert -version 2>/dev/null | grep -q 'ImageMagick 6'") == 0; }

TEST(EffectJudges, MediansAgainstImageMagickAndPython) {
  if (!HaveImageMagick()) GTEST_SKIP() << "no ImageMagick 6";
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  Fixture f(37, 23, 5);
  Write(dir.path + "/in.ppm", f.rgb, f.w, f.h);
  struct M {
    // key names the pass and geometry is the same window in ImageMagick's width x height form.
    // radius counts the taps on each side, so 5x1 goes with radius 2.
    const char* key;
    const char* geometry;
    int radius;
    bool vertical;
  };
  // Each window has 2 * radius + 1 taps, an odd count, so the median is one of the samples and can
  // be compared exactly.
  const M medians[] = {{"#3E3061EF", "3x1", 1, false}, {"#C43F5C8C", "1x3", 1, true},  {"#B5FDE8FD", "5x1", 2, false},
                       {"#4FF2D59E", "1x5", 2, true},  {"#CCB96FF3", "7x1", 3, false}, {"#36B65290", "1x7", 3, true}};
  // Without Python the comparison with ImageMagick still runs; only the second judge is left out.
  const bool python = std::system("python3 -c 'import statistics' > /dev/null 2>&1") == 0;
  Variables v;
  for (const M& m : medians) {
    SCOPED_TRACE(m.geometry);
    const std::string out = dir.path + "/median.ppm";
    ASSERT_TRUE(Convert(dir.path + "/in.ppm", std::string("-statistic Median ") + m.geometry, out));
    std::vector<std::uint16_t> im;
    ASSERT_TRUE(Read(out, im, f.w, f.h));
    Image dst = RunPasses(f.src, {m.key}, v);
    std::vector<std::uint16_t> ours(im.size());
    for (int y = 0; y < f.h; ++y)
      for (int x = 0; x < f.w; ++x)
        for (int c = 0; c < 3; ++c) {
          // Rounding gets the integer back: a sample divided by 65535 and held in float is off by
          // far less than half a step.
          ours[(y * f.w + x) * 3 + c] = std::uint16_t(std::lround(dst.At(x, y)[c] * 65535.0));
          ASSERT_EQ(ours[(y * f.w + x) * 3 + c], im[(y * f.w + x) * 3 + c]) << x << "," << y << " " << c;
        }
    if (!python) continue;
    std::ostringstream py;
    // The script clamps the tap position along the chosen axis. For radius 2 at x = 0 the
    // horizontal window reads columns 0, 0, 0, 1 and 2. Results are written by row, column and
    // channel, the order of ours.
    py << "import statistics\nw, h, r, vert = " << f.w << ", " << f.h << ", " << m.radius << ", "
       << (m.vertical ? "True" : "False") << "\n"
       << "px = list(map(int, open('" << dir.path << "/in.txt').read().split()))\n"
       << "out = []\n"
       << "for y in range(h):\n"
       << "  for x in range(w):\n"
       << "    for c in range(3):\n"
       << "      t = [px[((min(max(y + d, 0), h - 1) if vert else y) * w + (x if vert else min(max(x + d, 0), w - 1))) "
          "* 3 + c]"
          " for d in range(-r, r + 1)]\n"
       << "      out.append(str(statistics.median(t)))\n"
       << "open('" << dir.path << "/py.txt', 'w').write(' '.join(out))\n";
    {
      // The inner block closes both files, which flushes them before Python opens them.
      std::ofstream txt(dir.path + "/in.txt");
      for (std::uint16_t s : f.rgb) txt << s << " ";
      std::ofstream script(dir.path + "/median.py");
      script << py.str();
    }
    ASSERT_EQ(std::system(("python3 '" + dir.path + "/median.py'").c_str()), 0);
    std::ifstream res(dir.path + "/py.txt");
    for (std::uint16_t o : ours) {
      // If the script's output ends early, want stays at -1, which no 16-bit sample equals, so the
      // test fails instead of passing on missing data.
      int want = -1;
      res >> want;
      ASSERT_EQ(o, want);
    }
  }
}

TEST(EffectJudges, SobelGradientsAgainstImageMagick) {
  if (!HaveImageMagick()) GTEST_SKIP() << "no ImageMagick 6";
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  Fixture f(37, 23, 9);
  Write(dir.path + "/in.ppm", f.rgb, f.w, f.h);
  // A Sobel gradient of samples in 0 to 1 lies between -4 and 4. An eighth of it plus one half
  // fits 0 to 1, so negative gradients survive being stored in a 16-bit image.
  const std::string scale = "-bias 50% -define convolve:scale=0.125 ";
  // Correlate applies the kernel as written. Convolution would turn it round and flip the sign of
  // both gradients against ourX and ourY.
  ASSERT_TRUE(
      Convert(dir.path + "/in.ppm", scale + "-morphology Correlate '3x3: -1,0,1 -2,0,2 -1,0,1'", dir.path + "/gx.ppm"));
  ASSERT_TRUE(
      Convert(dir.path + "/in.ppm", scale + "-morphology Correlate '3x3: -1,-2,-1 0,0,0 1,2,1'", dir.path + "/gy.ppm"));
  std::vector<std::uint16_t> gx, gy;
  ASSERT_TRUE(Read(dir.path + "/gx.ppm", gx, f.w, f.h));
  ASSERT_TRUE(Read(dir.path + "/gy.ppm", gy, f.w, f.h));
  // The gradients themselves, from the clamped taps of the samples,
  // against the scaled judges within 2/65535.
  auto S = [&](int x, int y, int c) { return f.S(std::clamp(x, 0, f.w - 1), std::clamp(y, 0, f.h - 1), c) / 65535.0; };
  // Squared gradient length for each channel, taken from ImageMagick's output so that the passes
  // below are judged by it and not by the test's own arithmetic.
  std::vector<double> G2(std::size_t(f.w) * f.h * 3);
  for (int y = 0; y < f.h; ++y)
    for (int x = 0; x < f.w; ++x)
      for (int c = 0; c < 3; ++c) {
        const std::size_t i = (std::size_t(y) * f.w + x) * 3 + c;
        const double ourX = (S(x + 1, y - 1, c) + 2 * S(x + 1, y, c) + S(x + 1, y + 1, c)) -
                            (S(x - 1, y - 1, c) + 2 * S(x - 1, y, c) + S(x - 1, y + 1, c));
        const double ourY = (S(x - 1, y + 1, c) + 2 * S(x, y + 1, c) + S(x + 1, y + 1, c)) -
                            (S(x - 1, y - 1, c) + 2 * S(x, y - 1, c) + S(x + 1, y - 1, c));
        // Applies the judge's scaling to the reference: a gradient of 1 becomes 0.625 * 65535,
        // about 40959.
        ASSERT_NEAR((ourX / 8 + 0.5) * 65535, gx[i], 2.0) << x << "," << y;
        ASSERT_NEAR((ourY / 8 + 0.5) * 65535, gy[i], 2.0) << x << "," << y;
        // Undoes the scaling, so 40959 comes back as about 1. The factor 8 also multiplies the two
        // steps of tolerance, which makes 16 steps per gradient.
        const double jx = (gx[i] / 65535.0 - 0.5) * 8, jy = (gy[i] / 65535.0 - 0.5) * 8;
        G2[i] = jx * jx + jy * jy;
      }
  // The passes from the judged gradients: each gradient within 16/65535.
  const double step = 16 / 65535.0;
  Variables v;
  const Quad desat{0.3, 0.59, 0.11, 0};
  Set(v, "desatCoeffs", desat), Set(v, "lineWidth", {1.5, 0, 0, 0});
  Image mag = RunPasses(f.src, {"#986E8D7F"}, v), sketch = RunPasses(f.src, {"#50C176ED"}, v);
  Image outline = RunPasses(f.src, {"fxOutline"}, v);
  int outlined = 0;
  for (int y = 0; y < f.h; ++y)
    for (int x = 0; x < f.w; ++x) {
      const std::size_t i = (std::size_t(y) * f.w + x) * 3;
      // Errors of one step in each gradient change the length by at most the square root of 2
      // steps, which 2 * step covers.
      for (int c = 0; c < 3; ++c) ASSERT_NEAR(mag.At(x, y)[c], std::sqrt(G2[i + c]), 2 * step) << x << "," << y;
      // The weights apply to the squared lengths of the channels, before the root. The floor of
      // 1e-8 keeps the root at 1e-4 or more, even in a flat area.
      const double g = std::max(desat[0] * G2[i] + desat[1] * G2[i + 1] + desat[2] * G2[i + 2], 1e-8);
      ASSERT_NEAR(sketch.At(x, y)[0], 1 - Sat(std::sqrt(g)), 2 * step) << x << "," << y;
      // The outline uses the plain sum over the channels, without the weights, and clamps it
      // before taking the root.
      const double e = Sat(std::sqrt(Max(Sat(G2[i] + G2[i + 1] + G2[i + 2]), 1e-8)));
      if (std::abs(e * 1.5 - 1) < 1e-2) continue;  // too near the step to judge
      // e is at most 1 and the line width 1.5, so the floor is 0 or 1. e = 0.8 gives 1.2 and
      // factor 0, which blackens the pixel; e = 0.5 gives 0.75 and keeps the source.
      const double fct = 1 - std::floor(e * 1.5);
      outlined += fct == 0;
      for (int c = 0; c < 3; ++c) ASSERT_EQ(outline.At(x, y)[c], float(fct) * f.src.At(x, y)[c]) << x << "," << y;
    }
  // Makes sure some pixel really was outlined; otherwise a pass that just copied its source could
  // succeed.
  EXPECT_GT(outlined, 0);
}

TEST(EffectJudges, BloomBlursAgainstImageMagick) {
  if (!HaveImageMagick()) GTEST_SKIP() << "no ImageMagick 6";
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  Fixture f(41, 29, 13);
  Write(dir.path + "/in.ppm", f.rgb, f.w, f.h);
  // w[0] is the centre and the others are used on both sides, so total is 1 + 2 * 3.3 = 7.6.
  double w[8] = {1, 0.9, 0.75, 0.6, 0.45, 0.3, 0.2, 0.1}, total = 1;
  for (int i = 1; i <= 7; ++i) total += 2 * w[i];
  std::ostringstream row;
  row.precision(17);
  // Writes the 15 kernel entries from -7 to 7, mirrored about the centre and divided by total.
  // Their sum is 1, so the blur keeps the brightness of a flat image. The centre entry is 1 / 7.6,
  // about 0.132.
  for (int i = -7; i <= 7; ++i) row << (i > -7 ? "," : "") << w[std::abs(i)] / total;
  // 40% of the quantum: 26214, the threshold the pass gets.
  const double thr = 26214 / 65535.0;
  // The order follows the passes: samples below the threshold are raised to it first, then come
  // the horizontal and the vertical blur. Raising after the blur would give another picture.
  ASSERT_TRUE(Convert(
      dir.path + "/in.ppm",
      "-evaluate Max 40% -morphology Correlate '15x1:" + row.str() + "' -morphology Correlate '1x15:" + row.str() + "'",
      dir.path + "/bloom.ppm"));
  std::vector<std::uint16_t> im;
  ASSERT_TRUE(Read(dir.path + "/bloom.ppm", im, f.w, f.h));
  // intensity 1, blend 1 and no negated threshold: the output is the blur
  // plus the source.
  Variables v;
  // Only the side weights are set. The centre weight has no variable here, and the judge's kernel
  // takes it as 1, so the two agree only while w[0] is 1.
  for (int i = 1; i <= 7; ++i) Set(v, "w" + std::to_string(i), Q(w[i]));
  Set(v, "invSum", Q(1 / total)), Set(v, "threshold", Q(thr)), Set(v, "negThreshold", Q(0));
  Set(v, "intensity", Q(1)), Set(v, "blend", Q(1));
  Image dst = RunPasses(f.src, {"fxBloomH", "fxBloomV"}, v);
  // Taking the source away leaves the blur alone. The sum can go above 1, as the blur is at least
  // 0.4 and the source up to 1, so the comparison needs an output that is not clamped.
  for (int y = 0; y < f.h; ++y)
    for (int x = 0; x < f.w; ++x)
      for (int c = 0; c < 3; ++c)
        ASSERT_NEAR((dst.At(x, y)[c] - f.src.At(x, y)[c]) * 65535.0, im[(y * f.w + x) * 3 + c], 2.0) << x << "," << y;
}

TEST(EffectJudges, SimpleGradingHlsStageAgainstColorsys) {
  if (std::system("python3 -c 'import colorsys' > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  // The low zone alone (rcpLowMid 0, midHigh 2): p = (c - 0.5) gain + 0.5,
  // then its HLS shifted by the low components of the zone vectors.
  const double gain[3] = {1.1, 0.9, 1.2}, shift[3] = {0.13, 0.05, -0.1};
  // Samples between 0.1 and 0.9 keep the graded colour inside 0 to 1: the largest gain, 1.2, maps
  // the ends to 0.02 and 0.98. The clamps then do not hide a difference.
  Image src = RandomImage(24, 10, 12, 0.1f, 0.9f);
  {
    std::ofstream in(dir.path + "/in.txt");
    // Nine significant digits are enough to restore a float exactly, so Python starts from the
    // same pixels.
    in.precision(9);
    for (std::uint32_t y = 0; y < 10; ++y)
      for (std::uint32_t x = 0; x < 24; ++x)
        in << src.At(x, y)[0] << " " << src.At(x, y)[1] << " " << src.At(x, y)[2] << "\n";
  }
  std::ostringstream script;
  script.precision(17);
  // Hue wraps round, while lightness and saturation are clamped: a hue of 0.95 shifted by 0.13
  // ends at 0.08. Besides the colour, the script writes l, s and the largest and smallest graded
  // channel, because the tolerance depends on the colour after the gain, which the C++ side does
  // not compute.
  script << "import colorsys\n"
         << "out = open('" << dir.path << "/out.txt', 'w')\n"
         << "for line in open('" << dir.path << "/in.txt'):\n"
         << "    c = list(map(float, line.split()))\n"
         << "    g = [" << gain[0] << ", " << gain[1] << ", " << gain[2] << "]\n"
         << "    r, gg, b = [(c[k] - 0.5) * g[k] + 0.5 for k in range(3)]\n"
         << "    h, l, s = colorsys.rgb_to_hls(r, gg, b)\n"
         << "    lo = max(min(l + " << shift[1] << ", 1.0), 0.0)\n"
         << "    so = max(min(s + " << shift[2] << ", 1.0), 0.0)\n"
         << "    ho = (h + " << shift[0] << ") % 1.0\n"
         << "    rr, g2, bb = colorsys.hls_to_rgb(ho, lo, so)\n"
         << "    out.write('%.17g %.17g %.17g %.17g %.17g %.17g %.17g\\n' % (rr, g2, bb, l, s, max(r, gg, b), min(r, "
            "gg, b)))\n";
  {
    std::ofstream py(dir.path + "/hls.py");
    py << script.str();
  }
  ASSERT_EQ(std::system(("python3 '" + dir.path + "/hls.py'").c_str()), 0);
  Variables v;
  Set(v, "contrastGainLow", {gain[0], gain[1], gain[2], 1}), Set(v, "offsetGainLow", Q(0.5));
  // The second and third components hold shifts that differ from the low one, so a pixel that took
  // part of another zone would miss the expected colour.
  Set(v, "shiftLoMidHi_H", {shift[0], 0.3, 0.3, 0}), Set(v, "shiftLoMidHi_L", {shift[1], 0.2, 0.2, 0});
  Set(v, "shiftLoMidHi_S", {shift[2], 0.1, 0.1, 0});
  Set(v, "rcpLowMid", Q(0)), Set(v, "midHigh", Q(2)), Set(v, "rcpOneMinusMidHigh", Q(1));
  for (const InjectedSet& set : InjectedSets()) {
    CMvCPUShaderExecutor ex;
    if (!Inject(ex, set)) continue;
    SCOPED_TRACE(set.name);
    Image dst(24, 10, 96, true);
    const CMvString n("SimpleGrading");
    ASSERT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, nullptr, 0));
    // Opened anew for each set, so reading starts again at the first pixel.
    std::ifstream out(dir.path + "/out.txt");
    for (std::uint32_t y = 0; y < 10; ++y)
      for (std::uint32_t x = 0; x < 24; ++x) {
        double want[3], l, s, M, m;
        // The order must match the script's write: three colour channels, then l, s, maximum and
        // minimum.
        out >> want[0] >> want[1] >> want[2] >> l >> s >> M >> m;
        ASSERT_TRUE(bool(out));
        // Where L > 0.5 the saturation divides by 2.000001 - M - m.
        const double guard = l > 0.5 ? s * 1e-6 / (2 - M - m) : 0.0;
        for (int k = 0; k < 3; ++k) ASSERT_NEAR(dst.At(x, y)[k], want[k], 5e-6 + guard) << x << "," << y;
        EXPECT_EQ(dst.At(x, y)[3], src.At(x, y)[3]);
      }
  }
  // A grey p: colorsys gives hue 0, the pass 1/3, and the practically zero
  // saturation keeps the hue shift from colouring it.
  Set(v, "contrastGainLow", Q(1.1)), Set(v, "shiftLoMidHi_S", Q(0));
  Image grey(16, 16, 64, true, 0.4f);
  Image dst = RunPasses(grey, {"SimpleGrading"}, v);
  // The variables not set again keep their values, so the lightness shift still applies: (0.4 -
  // 0.5) * 1.1 + 0.5 = 0.39, plus 0.05 gives 0.44. The gain is now the same for the three colours,
  // without which the pixel would not stay grey.
  const double L = (0.4 - 0.5) * 1.1 + 0.5 + shift[1];
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(dst.At(3, 3)[k], L, 1e-5);
}

}  // namespace
}  // namespace effect_test
