// Two-row blends: the averaging forms, the general forms and the fused
// float form, each against its formula.
#include <gtest/gtest.h>

#include <cmath>

#include "kernel_harness.h"
#include "tinctor/framebuffer/RecipeBuilders.h"

using namespace kernel_test;

namespace {

// Tells from the kernel name's suffix whether the chosen variant uses fused multiply-add, because
// its results can differ in the last bit from separate multiply and add.
bool Fused(const CMvOpRecipe* r) {
  const std::string n = KernelName(r->kernel);
  return n.ends_with("_FMA3") || n.ends_with("_FMA4");
}

// The weight belongs to b, on a scale where 65535 is all b. Weights 32767 and 49151 stand for one
// half and three quarters and take averaging forms whose rounding differs from the general
// formula.
u32 IntBlend(u32 a, u32 b, u32 weight, u32 bits) {
  const u32 one = bits == 8 ? 255 : 65535;
  if (weight == 32767) return (a + b + 1) >> 1;
  if (weight == 49151) {
    // Lowering a by one, but not below zero, offsets the round-up of the two averages. For a = 1,
    // b = 0 the result is 0, where it would otherwise be 1. For a = 255, b = 0 the steps are 254,
    // 127, 64.
    u32 t = a > 0 ? a - 1 : 0;
    t = (t + b + 1) >> 1;
    return (t + b + 1) >> 1;
  }
  // The byte form keeps only the upper eight bits of the weight: 12345 becomes 48, so nearby
  // weights can give the same blend.
  const u64 w = bits == 8 ? weight >> 8 : weight;
  // Adding one (255 or 65535) before the shift makes the end weights exact. At w = 0 and a = 77
  // the sum is 78 * 255 = 19890, and 19890 >> 8 is 77.
  return u32((u64(a) * (one - w) + u64(b) * w + one) >> bits);
}

float FloatBlend(float a, float b, u16 weight, bool fused) {
  // The two special weights are replaced by exact fractions, since 32767 / 65535 is slightly below
  // one half.
  const float w = weight == 32767 ? 0.5f : weight == 49151 ? 0.75f : float(weight) * 1.5259022e-5f;
  // Only (1 - w) * a is rounded before the final sum. This test comes first because fused kernels
  // use this form for the special weights too.
  if (fused) return std::fma(w, b, (1.0f - w) * a);
  if (weight == 32767) return (a + b) * 0.5f;
  if (weight == 49151) return (3.0f * b + a) * 0.25f;
  return b * w + a * (1.0f - w);
}

void FloatBytes(u8* p, size_t n, std::mt19937& rng) {
  std::uniform_real_distribution<float> d(-2.0f, 2.0f);
  for (size_t i = 0; i < n / 4; ++i) Put<float>(p, i, d(rng));
}

std::vector<SCase> BlendCases() {
  std::vector<SCase> out;
  for (u32 depth : {1u, 4u, 10u, 2u})
    for (u32 weight : {0u, 32767u, 49151u, 65535u, 32768u, 12345u, 40000u}) {
      SCase c;
      c.family = "Blend";
      c.name = "depth" + std::to_string(depth) + "_weight" + std::to_string(weight);
      c.build = [depth, weight] { return fastfb::BuildTwoRowBlendRecipe(depth, u16(weight)); };
      c.srcRows = 2;
      // The kernel receives an array of two row pointers as its source, as the rows array in
      // WorkedValues shows.
      c.srcArray = true;
      if (depth == 2) c.generate = FloatBytes;
      c.reference = [depth, weight](const SRows& r) {
        const size_t n = size_t(r.count) * 16;
        if (depth == 2) {
          // Read from the recipe when the reference runs, because the formula has to follow the
          // kernel that was really chosen.
          const bool fused = Fused(r.recipe);
          for (size_t i = 0; i < n / 4; ++i)
            Put<float>(r.dst[0], i, FloatBlend(Get<float>(r.src[0], i), Get<float>(r.src[1], i), u16(weight), fused));
        } else if (depth == 1) {
          for (size_t i = 0; i < n; ++i) r.dst[0][i] = u8(IntBlend(r.src[0][i], r.src[1][i], weight, 8));
        } else {
          // Depth 10 uses the full 16-bit formula too, so its blend is scaled by 65535 and not by
          // 1023.
          for (size_t i = 0; i < n / 2; ++i)
            Put<u16>(r.dst[0], i, u16(IntBlend(Get<u16>(r.src[0], i), Get<u16>(r.src[1], i), weight, 16)));
        }
      };
      out.push_back(std::move(c));
    }
  return out;
}

const CRegister kBlends(BlendCases());

}  // namespace

TEST(TwoRowBlendRecipe, HalfFloatHasNoBlend) { EXPECT_EQ(fastfb::BuildTwoRowBlendRecipe(3, 100), nullptr); }

// Worked values, whatever variant the processor gets.
TEST(TwoRowBlendRecipe, WorkedValues) {
  struct {
    u32 depth;
    u16 weight;
    u32 a, b, out;
  } cases[] = {
      {1, 32767, 0, 1, 1}, {1, 32767, 254, 255, 255}, {1, 49151, 0, 255, 192}, {1, 49151, 255, 0, 64},
      {1, 0, 77, 200, 77}, {1, 65535, 77, 200, 200},  {4, 0, 1234, 60000, 1234}, {4, 65535, 1234, 60000, 60000},
  };
  for (const auto& c : cases) {
    std::unique_ptr<CMvOpRecipe> r(fastfb::BuildTwoRowBlendRecipe(c.depth, c.weight));
    alignas(64) u8 a[64], b[64], d[64];
    const u32 size = c.depth == 1 ? 1 : 2;
    // Every sample of a row gets the same value, so any output sample can stand for the whole row.
    // Copying the low bytes of a u32 relies on little-endian order.
    for (u32 i = 0; i < 64 / size; ++i) {
      std::memcpy(a + i * size, &c.a, size);
      std::memcpy(b + i * size, &c.b, size);
    }
    const void* rows[2] = {a, b};
    r->Apply(d, rows, 4);
    u32 got = 0;
    // Sample 8 is read into a zeroed u32, so a one-byte or two-byte result compares directly with
    // the expected number.
    std::memcpy(&got, d + 8 * size, size);
    EXPECT_EQ(got, c.out) << c.depth << " " << c.weight << " " << c.a << " " << c.b;
  }
  // Checks the reference formula itself: blending a value with itself must return it, including 0,
  // where the decrement is held back.
  for (u32 a = 0; a < 256; ++a) EXPECT_EQ(IntBlend(a, a, 49151, 8), a);
  std::unique_ptr<CMvOpRecipe> f(fastfb::BuildTwoRowBlendRecipe(2, 65535));
  float w;
  // Weight 65535 must be stored as exactly 1.0f. A value just below would let a little of the
  // first row through.
  std::memcpy(&w, f->parameters->slot[0], 4);
  EXPECT_EQ(w, 1.0f);
}
