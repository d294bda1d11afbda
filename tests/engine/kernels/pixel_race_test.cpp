// Eight threads racing the first call of fresh lazy pointers: every thread
// gets the chosen variant's result and the pointer ends at one variant.
#include <gtest/gtest.h>

#include <barrier>
#include <cstring>
#include <thread>
#include <vector>

#include "tinctor/kernels/blend_bgra8.h"
#include "tinctor/kernels/convert.h"
#include "tinctor/kernels/masked_blend.h"
#include "tinctor/kernels/resample.h"

using namespace Tinctor;

namespace {

constexpr int kThreads = 8;

// Starts the threads together and returns after all have finished. The lambdas hold body and the
// barrier by reference, so the joins must come before this frame ends; t is copied because the
// loop goes on changing it.
template <class Body>
void Race(Body body) {
  // The count must equal the number of threads, or arrive_and_wait would block for good.
  std::barrier start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      body(t);
    });
  for (auto& th : threads) th.join();
}

// Separate tags give this test its own pointers, still unbound.
struct RaceBlend {};
struct RaceRows {};
struct RaceConvert {};

TEST(LazyPointerRace, EightFirstCallsEndWithOneVariant) {
  using Blend = ResolveBlendBgra8<RaceBlend>;
  using Rows = ResolveMaskedBlendRow<RaceRows>;
  using Conv = ResolveFrameBufferConversion<RaceConvert>;
  // A pointer that had already left its stub would have no first call to race.
  ASSERT_EQ(Blend::OverConstantColor::Get(), Blend::OverConstantColor::kStub);
  ASSERT_EQ(Rows::AlphaMask::Get(), Rows::AlphaMask::kStub);

  std::uint8_t expected[32];
  std::memset(expected, 200, sizeof expected);
  OverConstantColor_Reference(expected, 0x80402010u, 8);
  std::vector<std::vector<std::uint8_t>> pixels(kThreads, std::vector<std::uint8_t>(32, 200));
  // Each thread writes only its own row; other and mask are filled before the threads start and
  // then only read.
  alignas(16) static float dst[kThreads][16], other[16], mask[4];
  alignas(16) static float src[kThreads][16];
  alignas(16) static std::uint8_t out[kThreads][16];
  for (int i = 0; i < 16; ++i) other[i] = 0.25f * (i % 4);
  for (float& m : mask) m = 0.5f;
  Race([&](int t) {
    Blend::OverConstantColor::Call(pixels[t].data(), 0x80402010u, 8u);
    for (int i = 0; i < 16; ++i) dst[t][i] = 1.0f, src[t][i] = 0.5f;
    const float op = 1.0f;
    Rows::AlphaMask::Call(dst[t], other, mask, 4u, static_cast<const void*>(&op));
    Conv::FloatToRgba8::Call(out[t], static_cast<const float*>(src[t]), 4u);
  });
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(std::memcmp(pixels[t].data(), expected, 32), 0) << "thread " << t;
    // Compared with thread 0 bit for bit, so the result need not match a reference that rounds
    // differently from a fused form.
    EXPECT_EQ(std::memcmp(dst[t], dst[0], sizeof dst[0]), 0) << "thread " << t;
    EXPECT_EQ(out[t][0], 128) << "thread " << t;
  }
  const std::uint8_t* f = GetCpuState().effectiveFeatures[0];
  EXPECT_EQ(Blend::OverConstantColor::Get(), SelectOverConstantColor(f));
  EXPECT_EQ(Rows::AlphaMask::Get(), SelectMaskedBlendRow_AlphaMask(f));
  EXPECT_EQ(Conv::FloatToRgba8::Get(), SelectConvertFloatToRgba8(f));
}

}  // namespace
