/*
 * Converts small frame buffers from one sample depth to another and compares the resulting samples
 * with a scalar model built on Imath and plain float arithmetic. The main parameterised test draws
 * samples for a depth, writes them plane by plane and row by row, calls ConvertDepth, then walks
 * the buffer in the same order so that a running index pairs an output with its source sample.
 * Other tests build recipes directly and check one step's values, its size in 16-byte units,
 * per-channel factors, deferred recording and failed allocation. Tests whose expected values
 * depend on the table forms must create the feature guard before they build or convert anything.
 */
#include <gtest/gtest.h>

#include <Imath/half.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fastfb_test_util.h"
#include "tinctor/foundation/MvCPUInfo.h"
#include "tinctor/framebuffer/RecipeBuilders.h"
#include "tinctor/framebuffer/SampleFormat.h"

using Buffer = CMvFastFrameBuffer;
using fastfb_test::Row;

namespace {

float AsFloat(u32 b) {
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}
u32 Bits(float f) {
  u32 b;
  std::memcpy(&b, &f, 4);
  return b;
}
// Holds for depths 4 to 11 only: depth 4 has 16 bits, depth 10 has 10 and depth 11 has 9. Callers
// test Is16 first.
u32 Bits16(u32 d) { return 20 - d; }
bool Is16(u32 d) { return d >= 4 && d <= 11; }

double Clamp01(double v) { return v > 0 ? (v < 1 ? v : 1) : 0; }  // NaN to 0
u32 HalfBits(float f) { return Imath::half(f).bits(); }
float HalfValue(u32 h) {
  Imath::half v;
  v.setBits(u16(h));
  return float(v);
}
// Widens by d bits and repeats the lowest source bit through the new ones. From 8 to 16 bits, 1
// gives 0x0100 | 0xFF = 0x01FF, 254 gives 0xFE00 and 255 reaches the full 0xFFFF.
u32 LowBitsRule(u32 x, u32 d) { return (x << d) | ((x & 1) ? (1u << d) - 1 : 0); }

// The per-sample formulas of the depth conversions (table forms for the
// half pairs), from the samples' meaning; Imath stands in for the half
// arithmetic.
u32 Model(u32 from, u32 to, u32 x) {
  // Reinterprets the bits, so f means something only in the branches where from is 2; integer and
  // half sources use x itself.
  const float f = AsFloat(x);
  if (from == 1 && to == 2) return Bits(float(x) * float(1.0 / 255.0));
  if (Is16(from) && to == 2) return Bits(float(x) * float(1.0 / fastfb::MaxSampleValue(from)));
  if (from == 2 && to == 1) {
    if (std::isnan(f)) return 0;
    // The cap at 1 comes before the scaling, so infinity ends at 255. nearbyint follows the
    // current rounding mode, by default ties to even: 0.5 gives 127.5 and then 128. Negatives are
    // caught before the cast, since converting a negative float below -1 to an unsigned type is
    // undefined.
    const float y = std::nearbyint(std::fmin(f, 1.0f) * 255.0f);
    return y < 0 ? 0 : y > 255 ? 255 : u32(y);
  }
  if (from == 2 && Is16(to)) {
    if (std::isnan(f)) return 0;
    return u32(std::nearbyint(std::fmin(std::fmax(f, 0.0f), 1.0f) * float(fastfb::MaxSampleValue(to))));
  }
  // Clamping first keeps half infinities out of the result: 70000 becomes 65504, which is 0x7BFF.
  // NaN takes the lower limit, 0xFBFF.
  if (from == 2 && to == 3) return HalfBits(std::isnan(f) ? -65504.0f : std::fmin(std::fmax(f, -65504.0f), 65504.0f));
  // Dropping the low bits can still leave more than 8 when a word exceeds its depth's range: a
  // 10-bit 2000 gives 500, which must saturate to 255 and not wrap to 244.
  if (Is16(from) && to == 1) return std::min(x >> (Bits16(from) - 8), 255u);
  if (from == 1 && Is16(to)) return LowBitsRule(x, Bits16(to) - 8);
  if (Is16(from) && Is16(to))
    return to > from ? x >> (Bits16(from) - Bits16(to)) : LowBitsRule(x, Bits16(to) - Bits16(from));
  if (from == 3 && to == 2) return Bits(HalfValue(x));
  // Truncates where the float source rounds: half 0.5 gives 127.5 and so 127, not 128.
  if (from == 3 && to == 1) return u32(Clamp01(HalfValue(x)) * 255);
  if (from == 3 && Is16(to)) return u32(Clamp01(HalfValue(x)) * fastfb::MaxSampleValue(to));
  if (from == 1 && to == 3) return HalfBits(float(x) * 0.003921569f);
  if (Is16(from) && to == 3) {
    const u32 h = HalfBits(float(x) * float(1.0 / fastfb::MaxSampleValue(from)));
    // A zero exponent field covers both zero and the subnormals. From 16 bits, codes 1 to 3 lie
    // below 2^-14 and become 0, while code 4 is the first to survive.
    return (h & 0x7C00) == 0 ? 0 : h;  // subnormals stored as +0
  }
  ADD_FAILURE() << "no model for " << from << " to " << to;
  return 0;
}

// Clears the whole word first, so 1- and 2-byte samples compare directly with the model's u32. The
// low bytes are filled first, which relies on a little-endian machine.
u32 Load(const u8* p, u32 bytes) {
  u32 v = 0;
  std::memcpy(&v, p, bytes);
  return v;
}

// Source samples that reach every edge of a depth.
std::vector<u32> Samples(u32 depth, size_t n) {
  // Seeding with the depth gives the same sequence on each run, so a reported mismatch can be
  // reproduced.
  std::mt19937 rng(depth);
  std::vector<u32> out(n);
  if (depth == 2) {
    const float special[] = {0.0f, -0.0f, 1.0f, 0.5f, 1.5f, -0.5f, 127.5f / 255, 0.5f / 255, 1.5f / 255,
                             std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             70000.0f, 65504.0f, 65519.0f, 65520.0f, -70000.0f, 5.9604645e-8f, 2.9802322e-8f,
                             6.097555e-5f, 6.1035156e-5f, 1e-6f, -1e-6f, 1e-30f, 3.0f / 65535};
    std::uniform_real_distribution<float> wide(-0.25f, 1.25f);
    std::uniform_int_distribution<u32> anyBits;
    for (size_t i = 0; i < n; ++i)
    {
      // The special values fill the first places, so a caller must ask for at least that many
      // samples to cover them all. After them every third index takes arbitrary bits, and the
      // others lie between -0.25 and 1.25.
      u32 b = i < std::size(special) ? Bits(special[i]) : (i % 3 == 0 ? anyBits(rng) : Bits(wide(rng)));
      // Random halves-to-be below 2^-14 lose the bits that would put them
      // within 2^-37 of a rounding tie, where the software conversion may
      // differ from exact rounding.
      const u32 e = (b >> 23) & 0xFF;
      // Exponent field 113 is 2^-14. At 112 the last mantissa bit is worth 2^-38, so one bit is
      // cleared; at 103 it is worth 2^-47, so ten are. The special values are exempt and keep
      // their exact bits.
      if (i >= std::size(special) && e < 113) b &= ~((1u << std::min(113 - e, 23u)) - 1);
      out[i] = b;
    }
    return out;
  }
  // Codes repeat once n passes the range and are cut short below it. The 1027 x 17 shape has 69836
  // samples, enough for all 65536 halves, while 20 x 3 packed reaches only codes 0 to 239.
  const u32 range = depth == 3 ? 65536 : fastfb::MaxSampleValue(depth) + 1;
  for (size_t i = 0; i < n; ++i) out[i] = u32(i % range);  // every code, in order
  std::shuffle(out.begin(), out.end(), rng);
  return out;
}

// Writes the pixel bytes of the rows and leaves the stride padding alone. The order of plane, row,
// sample is a contract with the checking loop, which recovers the source of an output sample by
// counting in the same order.
void Fill(Buffer& b, const std::vector<u32>& samples) {
  size_t k = 0;
  const u32 perRow = b.GetRowBytes() / b.GetBytesPerSample();
  for (u32 p = 0; p < b.GetPlaneCount(); ++p)
    for (u32 y = 0; y < b.GetHeight(); ++y)
      for (u32 i = 0; i < perRow; ++i)
        std::memcpy(Row(b, p, y) + i * b.GetBytesPerSample(), &samples[k++ % samples.size()], b.GetBytesPerSample());
}

// The models here are the half pairs' table forms; the "F16C" forms are
// checked with the other kernel variants. Clears "F16C" from the kernel
// feature set while in scope.
class CTableForms {
 public:
  // Changes a process-wide feature array, so the guard has to exist before a recipe is built and
  // be destroyed before code that expects the real features runs.
  CTableForms() : m_set(CMvCPUInfo::GetInstance().effectiveFeatures[0]), m_saved(m_set[Tinctor::kCpuF16C]) {
    m_set[Tinctor::kCpuF16C] = 0;
  }
  ~CTableForms() { m_set[Tinctor::kCpuF16C] = m_saved; }

 private:
  // Must stay declared ahead of m_saved: members initialise in declaration order, and m_saved is
  // read through this pointer.
  u8* m_set;
  u8 m_saved;
};

struct SShape {
  u32 width, height;
  bool planar;
};

}  // namespace

class ConvertDepthPairs : public ::testing::TestWithParam<SShape> {};

// Runs all 110 ordered pairs of different depths on a fresh buffer each time, because the
// conversion changes the buffer's own depth and strides.
TEST_P(ConvertDepthPairs, EveryPairMatchesTheModel) {
  const CTableForms tables;
  const SShape shape = GetParam();
  for (u32 from = 1; from <= 11; ++from)
    for (u32 to = 1; to <= 11; ++to) {
      if (from == to) continue;
      Buffer b(shape.width, shape.height, shape.planar, from, 1, 6, false, false);
      ASSERT_TRUE(b.Allocate());
      // Taken before the conversion and used again after it: the bytes per sample change, but the
      // number of samples in a row does not.
      const u32 perRow = b.GetRowBytes() / b.GetBytesPerSample();
      const auto samples = Samples(from, size_t(perRow) * shape.height * b.GetPlaneCount());
      Fill(b, samples);
      ASSERT_TRUE(b.ConvertDepth(to)) << from << " to " << to;
      ASSERT_EQ(b.GetDepth(), to);
      ASSERT_EQ(b.GetBytesPerSample(), fastfb::BytesPerSample(to));
      const u32 outBytes = b.GetBytesPerSample();
      size_t k = 0, wrong = 0;
      for (u32 p = 0; p < b.GetPlaneCount(); ++p)
        for (u32 y = 0; y < b.GetHeight(); ++y)
          for (u32 i = 0; i < perRow; ++i, ++k) {
            const u32 x = samples[k % samples.size()];
            const u32 expected = Model(from, to, x);
            const u32 got = Load(Row(b, p, y) + i * outBytes, outBytes);
            // The count rises only on a mismatch, and just the first three are printed, so a
            // broken kernel does not flood the log. The assertion after the loops then ends the
            // test at the first bad pair.
            if (got != expected && ++wrong <= 3)
              ADD_FAILURE() << from << " to " << to << " sample " << std::hex << x << ": " << got << " expected "
                            << expected;
          }
      ASSERT_EQ(wrong, 0u) << from << " to " << to;
    }
}

// Width 20: the 8-bit and float strides (128 and 384) differ in ratio, so
// rows convert one by one; 1027 x 17: every half code in a packed buffer.
INSTANTIATE_TEST_SUITE_P(Shapes, ConvertDepthPairs,
                         ::testing::Values(SShape{20, 3, false}, SShape{20, 2, true}, SShape{1027, 17, false}),
                         [](const ::testing::TestParamInfo<SShape>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
                                  (info.param.planar ? "Planar" : "Packed");
                         });

// Runs one step of each recipe over input that repeats a single sample, so each lane of the kernel
// must produce the same expected value.
TEST(ConvertDepth, KernelEdgeCases) {
  const CTableForms tables;
  const u32 nan = 0x7FC00000u;
  struct {
    u32 from, to, in, out;
    const char* why;
  } cases[] = {
      {1, 4, 255, 65535, "full scale"},
      {1, 4, 254, 0xFE00, "even: low bits zero"},
      {1, 4, 1, 0x01FF, "odd: low bits ones"},
      {10, 1, 1023, 255, "10-bit full scale"},
      {10, 1, 2000, 255, "saturated, not 244"},
      {2, 1, Bits(1.5f), 255, "above 1"},
      {2, 1, Bits(-0.5f), 0, "negative"},
      {2, 1, Bits(0.5f), 128, "127.5 rounds to even"},
      {2, 1, nan, 0, "NaN"},
      {2, 3, Bits(70000.0f), 0x7BFF, "largest finite half"},
      {2, 3, nan, 0xFBFF, "NaN clamps to -65504"},
      {2, 3, Bits(-0.0f), 0x8000, "negative zero"},
      {2, 3, Bits(5.9604645e-8f), 0x0001, "2^-24"},
      {3, 1, 0x3800, 127, "half 0.5 truncates in the table form"},
      {4, 3, 1, 0x0000, "subnormal result flushed in the table form"},
      {2, 4, Bits(0.5f), 32768, "32767.5 rounds to even"},
      {4, 10, 0xFFFF, 1023, "fewer bits"},
      {10, 4, 1, 0x007F, "more bits, odd"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<CMvOpRecipe> r(fastfb::BuildConvertDepthRecipe(c.from, c.to, nullptr));
    ASSERT_TRUE(r) << c.why;
    alignas(64) u8 src[256] = {}, dst[1024];
    const u32 inBytes = fastfb::BytesPerSample(c.from), outBytes = fastfb::BytesPerSample(c.to);
    const u32 count = r->inputUnits;
    for (u32 i = 0; i < count * 16; i += inBytes) std::memcpy(src + i, &c.in, inBytes);
    // The marker byte shows where writing stopped: the byte just past the output units must still
    // be 0xCD.
    std::memset(dst, 0xCD, sizeof dst);
    r->Apply(dst, src, count);
    const u32 outputBytes = r->InputToOutputUnits(count) * 16;
    for (u32 i = 0; i < outputBytes; i += outBytes) ASSERT_EQ(Load(dst + i, outBytes), c.out) << c.why;
    EXPECT_EQ(dst[outputBytes], 0xCD) << c.why << ": one step writes its output units only";
  }
}

// Units are 16 bytes, and each step listed here handles 32 samples: 8-bit to float reads 2 units
// (32 bytes) and writes 8 (128 bytes). The last column says whether the recipe accepts unaligned
// input, which marks the table forms.
TEST(ConvertDepth, RecipeShapes) {
  const CTableForms tables;
  struct {
    u32 from, to, in, out;
    bool table;
  } cases[] = {
      {1, 2, 2, 8, false}, {4, 2, 4, 8, false}, {2, 1, 8, 2, false}, {2, 8, 8, 4, false}, {2, 3, 8, 4, false},
      {3, 2, 4, 8, true},  {3, 1, 4, 2, true},  {3, 10, 4, 4, true}, {1, 3, 2, 4, true},  {9, 3, 4, 4, true},
      {5, 1, 4, 2, false}, {1, 6, 2, 4, false}, {4, 11, 4, 4, false}, {11, 4, 4, 4, false},
  };
  for (const auto& c : cases) {
    std::unique_ptr<CMvOpRecipe> r(fastfb::BuildConvertDepthRecipe(c.from, c.to, nullptr));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->inputUnits, c.in) << c.from << " " << c.to;
    EXPECT_EQ(r->outputUnits, c.out) << c.from << " " << c.to;
    EXPECT_EQ(bool(r->unalignedInput), c.table) << c.from << " " << c.to;
  }
  // Equal depths and depths outside 1 to 11 yield null instead of a recipe.
  EXPECT_EQ(fastfb::BuildConvertDepthRecipe(1, 1, nullptr), nullptr);
  EXPECT_EQ(fastfb::BuildConvertDepthRecipe(0, 1, nullptr), nullptr);
  EXPECT_EQ(fastfb::BuildConvertDepthRecipe(1, 12, nullptr), nullptr);
}

TEST(ConvertDepth, LaneFactorsApplyPerChannel) {
  const float factors[4] = {1, 1, 1, 0};
  for (u32 from : {1u, 4u}) {
    std::unique_ptr<CMvOpRecipe> r(fastfb::BuildConvertDepthRecipe(from, 2, factors));
    alignas(64) u8 src[64];
    alignas(64) float dst[64];
    // Values wrap at 256. Read as 16-bit words, the first two bytes, 1 and 6, make 0x0601.
    for (u32 i = 0; i < 64; ++i) src[i] = u8(i * 5 + 1);
    r->Apply(dst, src, r->inputUnits);
    const u32 n = r->InputToOutputUnits(r->inputUnits) * 4;
    const float f = float(1.0 / fastfb::MaxSampleValue(from));
    for (u32 i = 0; i < n; ++i) {
      const u32 x = from == 1 ? src[i] : Load(src + 2 * i, 2);
      // Exact equality is right here: a factor of 1 leaves the scale unchanged, and a factor of 0
      // gives exactly 0.
      EXPECT_EQ(dst[i], i % 4 == 3 ? 0.0f : float(x) * f) << from << " " << i;
    }
  }
}

TEST(ConvertDepth, SameSampleSizeConvertsInPlace) {
  Buffer b(40, 3, false, 4, 1, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  for (u32 y = 0; y < 3; ++y)
    for (u32 i = 0; i < 160; ++i) {
      // The largest value is 159 * 400 + 2 = 63602, so nothing wraps in 16 bits. Row 2, sample 1
      // holds 402, the one read back below.
      const u16 v = u16(i * 400 + y);
      std::memcpy(Row(b, 0, y) + 2 * i, &v, 2);
    }
  u8* const plane = b.GetPlaneData(0);
  ASSERT_TRUE(b.ConvertDepth(3));
  EXPECT_EQ(b.GetPlaneData(0), plane);
  u16 h;
  std::memcpy(&h, Row(b, 0, 2) + 2, 2);
  // 402 / 65535 is about 0.006, a normal half, so the table and "F16C" forms agree and no feature
  // guard is needed.
  EXPECT_EQ(h, HalfBits(float(402) * float(1.0 / 65535)));
  EXPECT_TRUE(b.ConvertDepth(3));  // the same depth succeeds at once
  EXPECT_FALSE(b.ConvertDepth(0));
  Buffer described(8, 8, false, 1, 1, 1, false, false);
  EXPECT_FALSE(described.ConvertDepth(2));
}

// With deferral on, the description moves to the new depth at once and the conversion joins the
// recipe list. The second call therefore starts from float. The stride is 20 * 16 = 320 bytes
// rounded up to a multiple of 128, hence 384.
TEST(ConvertDepth, DeferredBuffersRecordTheRecipe) {
  Buffer b(20, 2, false, 1, 1, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  b.SetDeferred(true, nullptr);
  ASSERT_TRUE(b.ConvertDepth(2));
  EXPECT_EQ(b.GetDepth(), 2u);
  EXPECT_EQ(b.GetLineStride(), 384u);
  ASSERT_TRUE(b.GetRecipes());
  ASSERT_EQ(b.GetRecipes()->GetCount(), 1u);
  EXPECT_EQ(b.GetRecipes()->GetHead()->outputUnits, 8u);
  ASSERT_TRUE(b.ConvertDepth(3));
  EXPECT_EQ(b.GetRecipes()->GetCount(), 2u);
}

TEST(ConvertDepth, FailedAllocationLeavesTheBuffer) {
  Buffer b(20, 2, false, 1, 1, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  u8* const plane = b.GetPlaneData(0);
  {
    // Floats need four times the room of 8-bit samples, so this conversion cannot reuse the planes
    // and has to allocate. Its failure must leave depth, planes and state as they were.
    fastfb_test::CFailingAllocations failing;
    EXPECT_FALSE(b.ConvertDepth(2));
  }
  EXPECT_EQ(b.GetDepth(), 1u);
  EXPECT_EQ(b.GetPlaneData(0), plane);
  EXPECT_EQ(b.GetState(), 2u);
}

TEST(ConvertDepth, LookupRecipeReadsAnyAlignment) {
  std::vector<u16> table(65536);
  // A descending table makes a wrongly loaded index visible in the result, which an identity table
  // could hide.
  for (u32 i = 0; i < 65536; ++i) table[i] = u16(65535 - i);
  std::unique_ptr<CMvOpRecipe> r(fastfb::BuildLookupRecipe(table.data()));
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->unalignedInput);
  alignas(64) u8 src[80];
  alignas(64) u16 dst[32];
  for (u32 i = 0; i < 80; ++i) src[i] = u8(i);
  // Starts at an odd address. Four units are 64 bytes, so bytes 3 to 66 are read, within the 80
  // available. The first word is 0x0403 = 1027, which maps to 64508.
  r->Apply(dst, src + 3, 4);
  for (u32 i = 0; i < 32; ++i) EXPECT_EQ(dst[i], u16(65535 - Load(src + 3 + 2 * i, 2)));
  EXPECT_EQ(fastfb::BuildLookupRecipe(nullptr), nullptr);
}
