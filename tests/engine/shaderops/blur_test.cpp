// The recursive Gaussian against the sampled Gaussian, its copies and its
// directions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "tinctor/shaderops/gaussian_blur.h"

namespace {

using namespace Tinctor;

// An impulse in the middle of a long zero line sums to 1 within the
// single-precision coefficients and stays within 3 % of the peak of the
// sampled Gaussian, along rows and along columns.
TEST(GaussianBlur, ImpulseFollowsTheSampledGaussian) {
  for (double sigma : {1.0, 1.5, 2.0, 3.0, 5.0, 8.0, 10.0, 15.0, 20.0, 30.0}) {
    SCOPED_TRACE(testing::Message() << "sigma " << sigma);
    // The line grows with sigma so that the ends lie at least 10 sigma from the impulse and cut
    // off nothing that counts: sigma 1 gives 61 samples with the middle at 30, sigma 30 gives 641
    // and 320.
    const int n = static_cast<int>(20 * sigma) + 41, mid = n / 2;
    for (int directions : {kBlurRows, kBlurColumns}) {
      const bool rows = directions == kBlurRows;
      // The output starts at -1, so a sample left unwritten would spoil the sum.
      std::vector<float> line(n, 0.0f), out(n, -1.0f);
      line[mid] = 1.0f;
      // The same samples serve as one row or as one column. Strides are in bytes, so the column
      // image has a stride of 4.
      const int w = rows ? n : 1, h = rows ? 1 : n;
      ASSERT_TRUE(GaussianBlur(line.data(), w * 4, out.data(), w * 4, w, h, sigma, directions));
      double sum = 0, worst = 0;
      // The height of the Gaussian at its centre, about 0.1995 for sigma 2; the allowed error is
      // then about 0.006.
      const double peak = 1 / (std::sqrt(2 * std::numbers::pi) * sigma);
      for (int i = 0; i < n; ++i) {
        sum += out[i];
        const double d = i - mid;
        worst = std::max(worst, std::abs(out[i] - peak * std::exp(-d * d / (2 * sigma * sigma))));
      }
      EXPECT_NEAR(sum, 1.0, 3e-5);
      EXPECT_LE(worst, 0.03 * peak);
    }
  }
}

TEST(GaussianBlur, SigmasThatAreNotPositiveAndFiniteCopy) {
  // Each row has room for 16 floats but only 13 belong to the image. The last three must keep
  // their -9.
  const int w = 13, h = 7, stride = 16 * 4;
  std::vector<float> src(16 * h), dst(16 * h, -9.0f);
  // The pattern repeats after 17 values and a row has 16, so neighbouring rows differ and a row
  // copied to the wrong place is noticed.
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = float(i % 17) * 0.25f;
  for (double sigma : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
    // Filled again for each sigma; otherwise the copy from the round before would hide a call that
    // wrote nothing.
    std::fill(dst.begin(), dst.end(), -9.0f);
    ASSERT_TRUE(GaussianBlur(src.data(), stride, dst.data(), stride, w, h, sigma, 3));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < 16; ++x) EXPECT_EQ(dst[y * 16 + x], x < w ? src[y * 16 + x] : -9.0f) << sigma;
  }
}

TEST(GaussianBlur, ConstantImageFallsTowardsTheZeroBorder) {
  const int w = 64, h = 48;
  std::vector<float> img(w * h, 1.0f), out(w * h);
  ASSERT_TRUE(GaussianBlur(img.data(), w * 4, out.data(), w * 4, w, h, 2.0, 3));
  // The centre is 24 pixels, or 12 sigma, from the nearest border and doesn't feel it.
  EXPECT_NEAR(out[(h / 2) * w + w / 2], 1.0f, 1e-4);
  // Outside the image counts as zero. A border pixel keeps its own weight and one side, about 0.5
  // + 0.1 = 0.6, and the corner loses in both directions, about 0.6 * 0.6 = 0.36.
  EXPECT_LT(out[0], 0.4f);
  EXPECT_LT(out[(h / 2) * w], 0.7f);
  EXPECT_GT(out[(h / 2) * w], 0.3f);
}

TEST(GaussianBlur, DirectionsAndInPlace) {
  const int w = 40, h = 30;
  std::vector<float> img(w * h, 0.0f);
  img[15 * w + 20] = 1.0f;
  std::vector<float> rowsOnly(w * h);
  ASSERT_TRUE(GaussianBlur(img.data(), w * 4, rowsOnly.data(), w * 4, w, h, 3.0, kBlurRows));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (y != 15) {
        ASSERT_EQ(rowsOnly[y * w + x], 0.0f);
      }
  EXPECT_GT(rowsOnly[15 * w + 23], 0.0f);
  std::vector<float> separate(w * h);
  ASSERT_TRUE(GaussianBlur(img.data(), w * 4, separate.data(), w * 4, w, h, 3.0, 3));
  std::vector<float> inPlace = img;
  ASSERT_TRUE(GaussianBlur(inPlace.data(), w * 4, inPlace.data(), w * 4, w, h, 3.0, 3));
  // Source and destination may be the same buffer, and the result must then be equal to the last
  // bit.
  EXPECT_EQ(inPlace, separate);
  // Different strides on either side.
  std::vector<float> padded(64 * h, 5.0f);
  // Here the destination rows are 64 floats apart and the source rows 40. The 24 floats after each
  // row must stay 5.
  ASSERT_TRUE(GaussianBlur(img.data(), w * 4, padded.data(), 64 * 4, w, h, 3.0, 3));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(padded[y * 64 + x], x < w ? separate[y * w + x] : 5.0f);
}

}  // namespace
