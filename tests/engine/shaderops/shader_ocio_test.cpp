// The 3-D trilinear sample of a 17^3 cube against OpenColorIO's
// Lut3DTransform with linear interpolation. OpenColorIO puts lattice point i
// at i / 16; the sampler puts texel i's centre at (i + 0.5) / 17, so inputs
// are mapped to (v * 16 + 0.5) / 17. They agree within float tolerance,
// except beyond (17 - 1.01) / 16 on an axis, where the sampler stops at
// 15.99 texels and equals OpenColorIO at that limit instead.
#include <gtest/gtest.h>

#include <OpenColorIO/OpenColorIO.h>

#include <memory>
#include <new>
#include <random>
#include <vector>

#include "shader_test_util.h"
#include "tinctor/shaderops/shader_executor.h"

namespace OCIO = OCIO_NAMESPACE;
using namespace shader_test;

namespace {

class ShaderOcio : public MemberPass {};

constexpr int N = 17;
constexpr float kLimit = (N - 1.01f) / (N - 1);

TEST_P(ShaderOcio, TrilinearSampleAgreesWithLut3DTransform) {
  std::mt19937 g(17);
  std::uniform_real_distribution<float> value(-0.2f, 1.3f);
  auto lut = OCIO::Lut3DTransform::Create(N);
  lut->setInterpolation(OCIO::INTERP_LINEAR);
  struct Free {
    void operator()(float* p) const { ::operator delete[](p, std::align_val_t(64)); }
  };
  std::unique_ptr<float[], Free> cube(static_cast<float*>(::operator new[](N * N * N * 16, std::align_val_t(64))));
  for (int b = 0; b < N; ++b)
    for (int gi = 0; gi < N; ++gi)
      for (int r = 0; r < N; ++r) {
        float* t = &cube[4 * ((b * N + gi) * N + r)];
        t[0] = value(g), t[1] = value(g), t[2] = value(g), t[3] = 1.0f;
        lut->setValue(r, gi, b, t[0], t[1], t[2]);
      }
  auto processor = OCIO::Config::CreateRaw()->getProcessor(lut);
  auto cpu = processor->getOptimizedCPUProcessor(OCIO::OPTIMIZATION_NONE);

  // Lattice points, random points, and points on and near the far faces.
  std::vector<float> in;
  for (int i = 0; i < 4096; ++i) {
    for (int c = 0; c < 3; ++c) {
      const int k = std::uniform_int_distribution<int>(0, 9)(g);
      float v = std::uniform_real_distribution<float>(0.0f, 1.0f)(g);
      if (k == 0) v = std::uniform_int_distribution<int>(0, N - 1)(g) / 16.0f;
      if (k == 1) v = 1.0f;
      if (k == 2) v = std::uniform_real_distribution<float>(0.999f, 1.0f)(g);
      in.push_back(v);
    }
    in.push_back(1.0f);
  }
  const std::size_t pixels = in.size() / 4;
  auto ocio = [&](std::vector<float> px) {
    OCIO::PackedImageDesc desc(px.data(), long(px.size() / 4), 1, 4);
    cpu->apply(desc);
    return px;
  };
  const std::vector<float> want = ocio(in);
  std::vector<float> limited = in;
  for (std::size_t i = 0; i < limited.size(); ++i)
    if (i % 4 != 3) limited[i] = std::min(limited[i], kLimit);
  const std::vector<float> wantLimited = ocio(limited);

  int runs = 0;
  for (const SShaderOpMember& m : ShaderOpMembers()) {
    if (m.entry != kShaderOpSampleTrilinear3D || !InPass(m)) continue;
    SCOPED_TRACE(m.name);
    RoundingScope mode(ShaderSetTraits(m.set).floorByConversion);
    CMvCPUShaderExecutor ex;
    ASSERT_TRUE(ex.BindTexture(1, N, N, N, kShaderTexture3D, 4, cube.get(), false));
    int edge = 0, inner = 0;
    double worst = 0;
    for (std::size_t p0 = 0; p0 < pixels; p0 += 8) {
      alignas(64) float coords[32], out[32];
      for (int k = 0; k < 32; ++k) coords[k] = (in[4 * p0 + k] * (N - 1) + 0.5f) / N;
      reinterpret_cast<ShaderTexOpFn>(m.fn)(out, coords, &ex.textureUnits[1]);
      for (int k = 0; k < 8; ++k) {
        const std::size_t p = p0 + k;
        const bool far = in[4 * p] > kLimit || in[4 * p + 1] > kLimit || in[4 * p + 2] > kLimit;
        for (int c = 0; c < 3; ++c) {
          const float got = out[4 * k + c];
          if (far) {
            // The documented difference: the sampler equals OpenColorIO at
            // the limit, not at the input.
            ASSERT_NEAR(got, wantLimited[4 * p + c], 2e-5) << "pixel " << p;
            ASSERT_NEAR(got - want[4 * p + c], wantLimited[4 * p + c] - want[4 * p + c], 2e-5) << "pixel " << p;
          } else {
            ASSERT_NEAR(got, want[4 * p + c], 2e-5) << "pixel " << p << " (" << in[4 * p] << ", " << in[4 * p + 1]
                                                   << ", " << in[4 * p + 2] << ")";
            worst = std::max(worst, double(std::abs(got - want[4 * p + c])));
          }
        }
        (far ? edge : inner)++;
      }
    }
    EXPECT_GT(edge, 100);
    EXPECT_GT(inner, 1000);
    // The far faces really differ: OpenColorIO reaches the last lattice point.
    double spread = 0;
    for (std::size_t i = 0; i < want.size(); ++i)
      if (i % 4 != 3) spread = std::max(spread, double(std::abs(want[i] - wantLimited[i])));
    EXPECT_GT(spread, 1e-3);
    RecordProperty("worst", std::to_string(worst));
    ++runs;
  }
  EXPECT_GT(runs, 0);
}

INSTANTIATE_TEST_SUITE_P(Members, ShaderOcio, ::testing::Bool(), PassName);

}  // namespace
