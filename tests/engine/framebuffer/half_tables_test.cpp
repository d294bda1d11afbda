/*
 * Checks the conversions between half floats, floats and integer samples over their whole 16-bit
 * or 8-bit input range, since that is small enough to try every value. Imath gives the expected
 * results, and the processor's F16C instructions give a second opinion where present. The plain
 * conversions must match these bit for bit, while the integer tables must differ in two set ways:
 * they truncate instead of rounding, and they store +0 for subnormal halves.
 */
#include <gtest/gtest.h>

#include <Imath/half.h>

#include <cmath>
#include <cstring>

#include "f16c_reference.h"
#include "tinctor/framebuffer/HalfFloat.h"
#include "tinctor/framebuffer/SampleTables.h"
#include "tinctor/framebuffer/SampleFormat.h"

using namespace fastfb;

namespace {
float ImathValue(u32 h) {
  Imath::half v;
  v.setBits(u16(h));
  return float(v);
}
u16 ImathHalf(float f) { return Imath::half(f).bits(); }
// An all-ones exponent alone is infinity, as in 0x7C00; a mantissa bit as well makes it a NaN, as
// in 0x7E00.
bool IsNan(u32 h) { return (h & 0x7C00) == 0x7C00 && (h & 0x3FF); }
// A NaN fails the first comparison and gives 0.
double Clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }
}  // namespace

TEST(HalfTables, HalfToFloatIsImathExactly) {
  const float* table = HalfToFloatTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(HalfToFloatTable(), table);  // built once
  for (u32 h = 0; h < 65536; ++h) {
    const float expected = ImathValue(h);
    // Bits are compared because == would reject equal NaNs and accept -0 for +0.
    ASSERT_EQ(FloatBits(table[h]), FloatBits(expected)) << std::hex << h;
    ASSERT_EQ(FloatBits(HalfToFloat(u16(h))), FloatBits(expected)) << std::hex << h;
  }
}

TEST(HalfTables, HalfToFloatMatchesTheProcessor) {
  if (!fastfb_test::HasF16c()) GTEST_SKIP() << "no F16C";
  const float* table = HalfToFloatTable();
  for (u32 h = 0; h < 65536; ++h) {
    const float hw = fastfb_test::F16cHalfToFloat(u16(h));
    if (IsNan(h)) {
      ASSERT_TRUE(std::isnan(table[h]));  // the processor quiets signalling NaNs
      continue;
    }
    ASSERT_EQ(FloatBits(table[h]), FloatBits(hw)) << std::hex << h;
  }
}

TEST(HalfTables, FloatToHalfRoundsLikeImathAndTheProcessor) {
  const bool f16c = fastfb_test::HasF16c();
  // Every half, the midpoints between neighbours (ties go to even) and the
  // floats just off them.
  for (u32 h = 0; h < 0x7C00; ++h) {
    // At h = 0x7BFF the next half is infinity, so mid is infinite too and both nextafter calls
    // step back to the largest float, which covers overflow.
    for (int sign = 0; sign < 2; ++sign) {
      const float v = ImathValue(h | (sign << 15));
      const float next = ImathValue((h + 1) | (sign << 15));
      // The midpoint needs just one mantissa bit more than a half, so it is exact as a float.
      // Between 0x3C00 and 0x3C01 it is 1.00048828125, a tie that goes to the even 0x3C00.
      const float mid = float((double(v) + double(next)) / 2);
      for (float f : {v, mid, std::nextafter(mid, 0.0f), std::nextafter(mid, 1e9f * (sign ? -1 : 1))}) {
        const u16 expected = ImathHalf(f);
        ASSERT_EQ(FloatToHalf(f), expected) << f;
        if (f16c) {
          ASSERT_EQ(FloatToHalf(f), fastfb_test::F16cFloatToHalf(f)) << f;
        }
      }
    }
  }
  // 65520 lies midway between 65504, the largest half, and 65536, so the tie already overflows.
  EXPECT_EQ(FloatToHalf(65520.0f), 0x7C00);  // overflow to infinity
  EXPECT_EQ(FloatToHalf(-1e30f), 0xFC00);
  EXPECT_TRUE(IsNan(FloatToHalf(std::nanf(""))));
}

TEST(HalfTables, FlushedConversionDropsSubnormalsOnly) {
  EXPECT_EQ(FloatToHalfFlushed(1e-6f), 0);
  EXPECT_EQ(FloatToHalf(1e-6f), ImathHalf(1e-6f));
  EXPECT_NE(FloatToHalf(1e-6f), 0);
  EXPECT_EQ(FloatToHalfFlushed(-1e-6f), 0);  // to +0, not -0
  // A true negative zero keeps its sign; only nonzero values too small for a normal half become
  // +0.
  EXPECT_EQ(FloatToHalfFlushed(-0.0f), 0x8000);
  EXPECT_EQ(FloatToHalfFlushed(6.103515625e-05f), 0x0400);  // smallest normal stays
  for (u32 h = 0; h < 65536; ++h) {
    const bool subnormal = (h & 0x7C00) == 0 && (h & 0x3FF) != 0;
    ASSERT_EQ(IsHalfSubnormal(u16(h)), subnormal);
    if (!IsNan(h)) {
      ASSERT_EQ(FloatToHalfFlushed(ImathValue(h)), subnormal ? 0 : h) << std::hex << h;
    }
  }
}

TEST(HalfTables, ClampingTablesTruncateAndSendNanToZero) {
  const u8* to8 = HalfTo8Table();
  ASSERT_NE(to8, nullptr);
  EXPECT_EQ(to8[0x3C00], 255);  // 1.0
  EXPECT_EQ(to8[0xBC00], 0);    // -1.0
  EXPECT_EQ(to8[0x3800], 127);  // 0.5: 127.5 truncated
  EXPECT_EQ(to8[0x7C00], 255);  // +infinity clamps to 1
  EXPECT_EQ(to8[0x7E00], 0);    // NaN
  for (u32 depth = 4; depth <= 11; ++depth) {
    const u16* table = HalfToIntTable(depth);
    ASSERT_NE(table, nullptr);
    const u32 max = MaxSampleValue(depth);
    for (u32 h = 0; h < 65536; ++h) {
      const float v = ImathValue(h);
      // Clamp01 returns a double, so an 11-bit mantissa times a 16-bit maximum is exact and floor
      // sees no rounding error.
      const u32 expected = std::isnan(v) ? 0 : u32(std::floor(Clamp01(v) * max));
      ASSERT_EQ(table[h], expected) << depth << " " << std::hex << h;
      if (depth == 4) {
        ASSERT_EQ(to8[h], std::isnan(v) ? 0 : u32(std::floor(Clamp01(v) * 255)));
      }
    }
  }
  // Depths without an integer table give null, which callers must check for.
  EXPECT_EQ(HalfToIntTable(1), nullptr);
  EXPECT_EQ(HalfToIntTable(3), nullptr);
}

TEST(HalfTables, IntToHalfFlushesWhereByte8ToHalfDoesNot) {
  for (u32 depth = 4; depth <= 11; ++depth) {
    const u16* table = IntToHalfTable(depth);
    ASSERT_NE(table, nullptr);
    const u32 max = MaxSampleValue(depth);
    // The expected value is a product with the rounded reciprocal, not i / max, as the two can
    // round differently.
    const float f = float(1.0 / double(max));
    u32 flushed = 0;
    // Runs past max for the smaller depths: the table has 65536 entries, and those above max hold
    // values over 1.0, unclamped.
    for (u32 i = 0; i < 65536; ++i) {
      const u16 exact = ImathHalf(float(i) * f);
      const bool subnormal = (exact & 0x7C00) == 0 && exact != 0;
      flushed += subnormal;
      ASSERT_EQ(table[i], subnormal ? 0 : exact) << depth << " " << i;
    }
    EXPECT_EQ(table[max], 0x3C00);
    // At 16 bits the smallest samples are subnormal halves (1 / 65535 is
    // 0x0100 exactly converted), and the table keeps +0 for them.
    if (depth == 4) {
      EXPECT_GT(flushed, 0u);
      // 1 / 65535 is about 256 steps of 2^-24, the smallest subnormal half, hence 0x0100.
      EXPECT_EQ(ImathHalf(1.0f * f), 0x0100);
      EXPECT_EQ(table[1], 0);
    }
  }
  EXPECT_EQ(IntToHalfTable(2), nullptr);

  const u16* from8 = Byte8ToHalfTable();
  ASSERT_NE(from8, nullptr);
  for (u32 i = 0; i < 256; ++i) ASSERT_EQ(from8[i], ImathHalf(float(i) * 0.003921569f)) << i;
  EXPECT_EQ(from8[255], 0x3C00);
  EXPECT_EQ(from8[0], 0);
}

TEST(HalfTables, TablesDifferFromTheProcessorOnlyByFlushingAndTruncation) {
  if (!fastfb_test::HasF16c()) GTEST_SKIP() << "no F16C";
  // 8-bit to half: the processor's conversion of the same product.
  const u16* from8 = Byte8ToHalfTable();
  for (u32 i = 0; i < 256; ++i) EXPECT_EQ(from8[i], fastfb_test::F16cFloatToHalf(float(i) * 0.003921569f));
  // 16-bit to half: equal except for the subnormal results, which the
  // processor keeps and the table stores as +0.
  const u16* table = IntToHalfTable(4);
  const float f = float(1.0 / 65535.0);
  u32 differ = 0;
  for (u32 i = 0; i < 65536; ++i) {
    const u16 hw = fastfb_test::F16cFloatToHalf(float(i) * f);
    if (table[i] != hw) {
      ++differ;
      // A difference is accepted only where the processor's exponent is zero and the table holds
      // +0.
      ASSERT_TRUE((hw & 0x7C00) == 0 && table[i] == 0) << i;
    }
  }
  EXPECT_GT(differ, 0u);
  // Half to 8-bit: the table truncates where rounding would give 128.
  EXPECT_EQ(HalfTo8Table()[0x3800], 127);
  // 0.5 x 255 = 127.5, and nearbyint resolves the tie to the even 128.
  EXPECT_EQ(std::nearbyint(fastfb_test::F16cHalfToFloat(0x3800) * 255.0f), 128.0f);
}
