// The optimized converter's float rows go through lazy pointers bound to the
// narrowed processor features: with SSE4.1 taken away, its SSE4.1 forms never
// run. This program defines those forms itself (a link seam: the library's
// own file of them is then not linked); each notes that it ran and does the
// SSE2 form's work.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <memory>

#include "tinctor/foundation/MvCPUInfo.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/kernels/convert.h"

namespace {
std::atomic<int> g_sse41Runs{0};
}  // namespace

namespace Tinctor {
void ConvertFloatToRgba8_SSE41(std::uint8_t* dst, const float* src, std::uint32_t count) {
  ++g_sse41Runs;
  ConvertFloatToRgba8_SSE2(dst, src, count);
}
void ConvertFloatToRgb8_SSE41(std::uint8_t* dst, const float* src, std::uint32_t count) {
  ++g_sse41Runs;
  ConvertFloatToRgb8_SSE2(dst, src, count);
}
void ConvertFloatToRgbaStream10_SSE41(std::uint8_t* dst, const float* src, std::uint32_t count) {
  ++g_sse41Runs;
  ConvertFloatToRgbaStream10_SSE2(dst, src, count);
}
void ConvertFloatToRgbaStream10BE_SSE41(std::uint8_t* dst, const float* src, std::uint32_t count) {
  ++g_sse41Runs;
  ConvertFloatToRgbaStream10BE_SSE2(dst, src, count);
}
void ShadeAlphaColumn_SSE41(std::uint32_t* pixels, std::uint32_t colour, std::uint32_t count, std::int32_t stride) {
  ++g_sse41Runs;
  ShadeAlphaColumn_SSE2(pixels, colour, count, stride);
}
}  // namespace Tinctor

namespace {

// Float RGBA into 8-bit RGBA and RGB and the 10-bit stream (the optimized
// rows), under the given features; exits with the number of SSE4.1 runs.
void ConvertUnder(const char* features) {
  if (features) {
    CMvCPUInfo::GetInstance().RestrictFeatures(features);
    CMvCPUInfo::GetInstance().OverrideFeatures(features);
  }
  const SFrameBufferFormat s(kFrameTypeRGBA, kPrecision32Float, kChannelOrderRGB, false, true);
  std::unique_ptr<Tinctor::CMvComplexFrameBuffer> src(Tinctor::CMvComplexFrameBuffer::Create(64, 2, s));
  if (!src) std::exit(100);
  float v[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  for (u32 x = 0; x < 64; ++x) src->SetPixelFloat(x, 1, v);
  for (auto [type, precision] : {std::pair{kFrameTypeRGBA, kPrecision8}, std::pair{kFrameTypeRGB, kPrecision8},
                                 std::pair{kFrameTypeRGBA, kPrecision10}}) {
    std::unique_ptr<Tinctor::CMvComplexFrameBuffer> d(
        src->CopyConverted(SFrameBufferFormat(type, precision, kChannelOrderRGB, false, true)));
    if (!d) std::exit(101);
    float back[4];
    d->GetPixelFloat(7, 1, back);
    if (back[2] < 0.74f || back[2] > 0.76f) std::exit(102);
  }
  std::exit(g_sse41Runs.load() > 99 ? 99 : g_sse41Runs.load());
}

TEST(LazyFloatRows, NoSse41FormRunsWithoutSse41) {
  EXPECT_EXIT(ConvertUnder("SSE2 SSE3 SSSE3"), ::testing::ExitedWithCode(0), "");
}

// The seam is live: with the processor's own features the SSE4.1 forms run
// (where the processor has SSE4.1).
TEST(LazyFloatRows, Sse41FormsRunWhereThereIsSse41) {
  if (!__builtin_cpu_supports("sse4.1")) GTEST_SKIP() << "no SSE4.1 here";
  auto ranSome = [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) > 0 && WEXITSTATUS(status) < 100; };
  EXPECT_EXIT(ConvertUnder(nullptr), ranSome, "");
}

}  // namespace
