// A run whose memory runs out fails with its destination untouched: the
// link seam (__wrap_) refuses the nth block a run asks for.
#include <gtest/gtest.h>

#include <cstddef>

#include "run_images.h"

namespace {
int gCalls = 0;
int gFailAt = 0;  // 0: never
}  // namespace

extern "C" void* __real__ZN7Tinctor17ShaderRunAllocateEm(std::size_t bytes);
extern "C" void* __wrap__ZN7Tinctor17ShaderRunAllocateEm(std::size_t bytes) {
  ++gCalls;
  if (gFailAt && gCalls == gFailAt) return nullptr;
  return __real__ZN7Tinctor17ShaderRunAllocateEm(bytes);
}

namespace run_test {
namespace {

TEST(ShaderRunMemory, AFailedAllocationFailsTheRunAndLeavesTheDestination) {
  Variables v = NineTap(0.5, 0.25, 0, 0);
  // A source of unaligned pitch needs a private copy, three passes two pass
  // buffers, a destination of unaligned pitch a row buffer.
  for (bool inPlaceDestination : {false, true}) {
    Image wide(20, 12, 80, true);
    for (std::uint32_t y = 0; y < 12; ++y)
      for (std::uint32_t x = 0; x < 20; ++x)
        for (int c = 0; c < 4; ++c) wide.At(x, y)[c] = 0.1f * x + 0.01f * y;
    Image dst(20, 12, inPlaceDestination ? 128 : 80, false, 2.0f);
    CMvCPUShaderExecutor ex;
    CMvString names[3] = {"ConvolveH", "ConvolveV", "TestShader"};
    gFailAt = 0;
    gCalls = 0;
    ASSERT_TRUE(ex.Run(dst.fb.get(), wide.fb.get(), names, 3, &v, true, 1, nullptr, 0, 0, nullptr, 0));
    const int needed = gCalls;
    ASSERT_EQ(needed, inPlaceDestination ? 3 : 4);
    for (int n = 1; n <= needed; ++n) {
      SCOPED_TRACE(testing::Message() << "allocation " << n << " of " << needed);
      Image target(20, 12, inPlaceDestination ? 128 : 80, false, 2.0f);
      const auto bytes = target.Bytes();
      gCalls = 0;
      gFailAt = n;
      EXPECT_FALSE(ex.Run(target.fb.get(), wide.fb.get(), names, 3, &v, true, 1, nullptr, 0, 0, nullptr, 0));
      EXPECT_TRUE(SameBits(bytes, target.Bytes()));
      EXPECT_FALSE(target.fb->IsTopToBottom());
    }
    gFailAt = 0;
  }
}

}  // namespace
}  // namespace run_test

#include "tinctor/shaderops/gaussian_blur.h"

namespace {

TEST(GaussianBlurMemory, AFailedScratchAllocationLeavesTheDestination) {
  std::vector<float> src(32 * 20, 1.0f), dst(32 * 20, 4.0f);
  gCalls = 0;
  gFailAt = 1;
  EXPECT_FALSE(Tinctor::GaussianBlur(src.data(), 128, dst.data(), 128, 32, 20, 2.0, 3));
  gFailAt = 0;
  for (float f : dst) ASSERT_EQ(f, 4.0f);
}

}  // namespace
