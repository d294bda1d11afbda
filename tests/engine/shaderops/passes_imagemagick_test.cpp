// The convolution passes against ImageMagick's correlation with edge
// virtual pixels on 16-bit images: the same weights, borders included,
// within 2/65535 (the 16-bit quantisation of both outputs).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "run_images.h"
#include "ppm16.h"

namespace run_test {
namespace {

// The test's own folder for the files it hands ImageMagick.
struct TempDir : ppm16::TempDir {
  TempDir() : ppm16::TempDir("shaderops_im") {}
};
using ppm16::Read;
using ppm16::Write;

// Seventeen significant digits let each double survive the trip through decimal text, so
// ImageMagick parses the very weights computed here.
std::string Join(const std::vector<double>& k) {
  std::ostringstream s;
  s.precision(17);
  for (std::size_t i = 0; i < k.size(); ++i) s << (i ? "," : "") << k[i];
  return s.str();
}

TEST(ConvolutionAgainstImageMagick, CorrelateWithEdgePixels) {
  if (std::system("convert -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const int w = 37, h = 23;
  // The fixed seed gives the same noise on each run, so a mismatch can be reproduced.
  std::mt19937 g(4);
  std::uniform_int_distribution<int> u(0, 65535);
  std::vector<std::uint16_t> rgb(std::size_t(w) * h * 3);
  for (auto& v : rgb) v = std::uint16_t(u(g));
  Write(dir.path + "/in.ppm", rgb, w, h);
  // Rounds the row size up to a multiple of 32: 37 * 4 = 148 becomes 160. The output image below
  // uses the same formula.
  Image src(w, h, ((w * 4 + 31) / 32) * 32, true);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The file data is packed RGB without padding, so pixel (2, 1) starts at (1 * 37 + 2) * 3 =
      // 117.
      for (int c = 0; c < 3; ++c) src.At(x, y)[c] = rgb[(y * w + x) * 3 + c] / 65535.0f;
      src.At(x, y)[3] = 1.0f;
    }
  const double wt[4] = {0.8, 0.5, 0.25, 0.1};
  // The centre counts once and each side weight twice: 1 + 2 * 1.65 = 4.3. Dividing by that makes
  // the nine taps sum to 1, which keeps flat areas at their brightness.
  const double s9 = 1 / (1 + 2 * (wt[0] + wt[1] + wt[2] + wt[3]));
  std::vector<double> nine = {wt[3], wt[2], wt[1], wt[0], 1, wt[0], wt[1], wt[2], wt[3]};
  for (double& k : nine) k *= s9;
  // Centre 4, four edges of 2 and four corners of 1 add up to 16.
  const double s3 = 1.0 / 16;
  const std::vector<double> three = {s3, 2 * s3, s3, 2 * s3, 4 * s3, 2 * s3, s3, 2 * s3, s3};
  struct Case {
    const char* pass;
    std::string kernel;
    Variables vars;
  };
  // ImageMagick gets normalised kernels, while the variables are built from the raw weights, so
  // agreement also covers the scaling on the pass side.
  const Case cases[] = {
      {"ConvolveH", "9x1:" + Join(nine), NineTap(wt[0], wt[1], wt[2], wt[3])},
      {"ConvolveV", "1x9:" + Join(nine), NineTap(wt[0], wt[1], wt[2], wt[3])},
      {"Convolve", "3x3:" + Join(three), ThreeByThree(4, 2, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pass);
    const std::string out = dir.path + "/" + c.pass + ".ppm";
    // The virtual-pixel setting must precede the morphology operator, since ImageMagick applies
    // settings to the operators after them.
    const std::string cmd = "convert '" + dir.path + "/in.ppm' -depth 16 -virtual-pixel Edge -morphology Correlate '" +
                            c.kernel + "' -depth 16 '" + out + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<std::uint16_t> im;
    ASSERT_TRUE(Read(out, im, w, h));
    Image dst(w, h, ((w * 4 + 31) / 32) * 32, true);
    CMvCPUShaderExecutor ex;
    CMvString n(c.pass);
    // Run takes a mutable pointer and the cases are const, hence the copy.
    Variables v = c.vars;
    ASSERT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, nullptr, 0));
    // Only the colour channels are compared, as the PPM holds no alpha.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int ch = 0; ch < 3; ++ch)
          ASSERT_NEAR(dst.At(x, y)[ch] * 65535.0, im[(y * w + x) * 3 + ch], 2.0) << x << "," << y;
  }
}

}  // namespace
}  // namespace run_test
