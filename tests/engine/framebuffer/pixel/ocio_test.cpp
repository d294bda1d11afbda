// The colour matrix against OpenColorIO's MatrixTransform and the signed
// power against its ExponentTransform with the negative-mirror style, run
// at test time. The power is approximate; the bound asserted is a relative
// error of 1e-3 x max(1, |p|), away from x = 0, p = 0 and the saturation at
// 2^+-127.5 that the kernels define apart.
#include <OpenColorIO/OpenColorIO.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "tinctor/framebuffer/PixelRecipeBuilders.h"

namespace OCIO = OCIO_NAMESPACE;

namespace {

std::vector<float> Pixels(size_t n, float lo, float hi, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(lo, hi);
  std::vector<float> v(n * 4);
  for (float& x : v) x = d(rng);
  return v;
}

void RunOcio(const OCIO::ConstTransformRcPtr& t, std::vector<float>& px) {
  auto cpu = OCIO::Config::CreateRaw()->getProcessor(t)->getOptimizedCPUProcessor(OCIO::OPTIMIZATION_NONE);
  OCIO::PackedImageDesc desc(px.data(), long(px.size() / 4), 1, 4);
  cpu->apply(desc);
}

TEST(OpenColorIO, ColorMatrixMatchesMatrixTransform) {
  const double m[3][4] = {{0.2126, 0.7152, 0.0722, 0.01}, {-0.1146, -0.3854, 0.5, 0.5}, {0.5, -0.4542, -0.0458, 0.5}};
  double m44[16] = {}, offset[4] = {};
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k) m44[4 * i + k] = m[i][k];
    offset[i] = m[i][3];
  }
  m44[15] = 1;
  auto t = OCIO::MatrixTransform::Create();
  t->setMatrix(m44);
  t->setOffset(offset);
  const size_t n = 4096;
  std::vector<float> ours = Pixels(n, -0.5f, 1.5f, 1), theirs = ours;
  RunOcio(t, theirs);
  std::unique_ptr<CMvOpRecipe> packed(fastfb::BuildColorMatrixRecipe(m, 1, 1, false, false));
  packed->Apply(ours.data(), ours.data(), u32(n));
  for (size_t i = 0; i < ours.size(); ++i) ASSERT_NEAR(ours[i], theirs[i], 2e-6) << "sample " << i;
  // The planar form on the same pixels split into planes.
  std::vector<float> src = Pixels(n, -0.5f, 1.5f, 1), planes(3 * n), out(3 * n);
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) planes[c * n + i] = src[4 * i + c];
  const float* in[3] = {&planes[0], &planes[n], &planes[2 * n]};
  float* o[3] = {&out[0], &out[n], &out[2 * n]};
  std::unique_ptr<CMvOpRecipe> planar(fastfb::BuildColorMatrixRecipe(m, 1, 1, true, false));
  planar->Apply(o, in, u32(n / 4));
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) ASSERT_NEAR(out[c * n + i], theirs[4 * i + c], 2e-6) << "pixel " << i;
}

TEST(OpenColorIO, PowerMatchesMirroredExponentTransform) {
  for (double p : {0.45, 1.0, 1.8, 2.2, 2.6}) {
    auto t = OCIO::ExponentTransform::Create();
    const double v[4] = {p, p, p, 1.0};
    t->setValue(v);
    t->setNegativeStyle(OCIO::NEGATIVE_MIRROR);
    const size_t n = 4096;
    std::vector<float> ours = Pixels(n, -4.0f, 4.0f, 2), theirs = ours;
    for (float& x : ours)
      if (std::fabs(x) < 1e-3f) x = 1e-3f;
    theirs = ours;
    RunOcio(t, theirs);
    const float f = float(p);
    std::unique_ptr<CMvOpRecipe> r(fastfb::BuildPowerRecipe(1, f, f, f, 0x3F800000u));
    r->Apply(ours.data(), ours.data(), u32(n));
    for (size_t i = 0; i < ours.size(); ++i) {
      if (i % 4 == 3) continue;  // alpha: OpenColorIO leaves it, the kernel raises it to 1
      const double rel = std::fabs(double(ours[i]) / double(theirs[i]) - 1.0);
      ASSERT_LT(rel, 1e-3 * std::max(1.0, p)) << "p " << p << " sample " << i << ": " << ours[i] << " against " << theirs[i];
    }
  }
}

}  // namespace
