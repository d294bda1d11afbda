// The portable row kernels against references of their own rules: random
// rows through each kernel and its reference, and the hand-worked values
// where the rules round or saturate. A table of cases; each names the
// kernel it checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tinctor/framebuffer/PortableRowKernels.h"

using namespace fastfb;

namespace {

struct SParams {
  // Slots that a test does not set read as zero, and several tests rely on that, such as the alpha
  // advance of 0.
  SParams() { std::memset(&block, 0, sizeof(block)); }
  template <class T>
  void Set(u32 slot, u32 lane, T v) {
    // Lanes count in units of T: a u16 in lane 1 occupies bytes 2 and 3 of the slot. Nothing
    // checks the range, so slot and lane must lie within the block.
    std::memcpy(block.slot[slot] + lane * sizeof(T), &v, sizeof(T));
  }
  SOpParameterBlock block;
};

// The same seed gives the same row. Floats run from -0.5 to 1.5 to pass both ends of the unit
// range; the mask applies to integers only.
template <class T>
std::vector<T> Random(size_t n, unsigned seed, u32 mask = ~0u) {
  std::mt19937 rng(seed);
  std::vector<T> v(n);
  for (auto& x : v) {
    if constexpr (std::is_same_v<T, float>)
      x = std::uniform_real_distribution<float>(-0.5f, 1.5f)(rng);
    else
      x = T(rng() & mask);
  }
  return v;
}

// Unary element-wise kernels: count units of In in, a kernel of its own
// rule per element.
template <class In, class Out>
void Elementwise(OpKernel k, u32 count, size_t perUnit, const SParams& p, std::function<Out(In, size_t)> ref, u32 mask = ~0u) {
  const size_t n = perUnit * count;
  // The input has exactly n elements, while output and expectation carry eight more of the same
  // filler. Comparing the full length therefore also catches a write past the row.
  auto in = Random<In>(n, 5, mask);
  std::vector<Out> out(n + 8, Out(0x5A)), want(n + 8, Out(0x5A));
  for (size_t i = 0; i < n; ++i) want[i] = ref(in[i], i);
  k(out.data(), in.data(), count, &p.block);
  for (size_t i = 0; i < want.size(); ++i) {
    // Floats are compared by their bits: -0 differs from 0, and a NaN matches only the identical
    // NaN.
    if constexpr (std::is_same_v<Out, float>)
      ASSERT_EQ(std::memcmp(&out[i], &want[i], 4), 0) << "element " << i << ": " << out[i] << " vs " << want[i];
    else
      ASSERT_EQ(out[i], want[i]) << "element " << i;
  }
}

TEST(PortableRows, TwoRowBlends) {
  for (u32 count : {0u, 1u, 3u}) {
    auto a = Random<u16>(8 * count + 8, 1), b = Random<u16>(8 * count + 8, 2);
    const void* pair[2] = {a.data(), b.data()};
    std::vector<u16> out(8 * count + 8, 7);
    PortableBlendRows13_U16(out.data(), pair, count, nullptr);
    // The largest sum, 4 x 65535 + 2, shifts down to 65535, so full scale survives.
    for (size_t i = 0; i < 8 * count; ++i) ASSERT_EQ(out[i], u16((a[i] + 3u * b[i] + 2) >> 2));
    EXPECT_EQ(out[8 * count], 7);
    SParams p;
    p.Set<u32>(0, 0, 1000);
    PortableWeightRows_U16(out.data(), pair, count, &p.block);
    // The weights 64535 and 1000 add up to 65535. With both inputs at 65535 the sum is 65535 x
    // 65536, which still fits 32 bits and gives 65535 back.
    for (size_t i = 0; i < 8 * count; ++i) ASSERT_EQ(out[i], u16((a[i] * 64535u + 65535u + b[i] * 1000u) >> 16));
  }
  // The 8-bit blend rounds as (A + 3B + 2) >> 2 in 32 bits: 1 and 2 give 2.
  u8 a8[16] = {1, 255, 0}, b8[16] = {2, 255, 1}, o8[16];
  const void* pair8[2] = {a8, b8};
  PortableBlendRows13_U8(o8, pair8, 1, nullptr);
  EXPECT_EQ(o8[0], 2);
  EXPECT_EQ(o8[1], 255);
  EXPECT_EQ(o8[2], 1);
  PortableAverageRows_U8(o8, pair8, 1, nullptr);
  // The plain average rounds up: (1 + 2 + 1) >> 1 = 2.
  EXPECT_EQ(o8[0], 2);
  SParams w;
  w.Set<u16>(0, 0, 255);
  PortableWeightRows_U8(o8, pair8, 1, &w.block);
  EXPECT_EQ(o8[0], 2);  // (1 x 0 + 255 + 2 x 255) >> 8
}

TEST(PortableRows, WideSamplePacking) {
  u16 px[8] = {1023, 0, 512, 7, 1, 2, 3, 4};
  u32 w[4] = {};
  PortablePack10_Rgba16(w, px, 1, nullptr);
  // The first sample lands at bit 22, the second at 12 and the third at 2. The fourth, 7, is
  // absent from the expected word, and unpacking gives 1023 in its place.
  EXPECT_EQ(w[0], 1023u << 22 | 512u << 2);
  u16 back[16];
  PortableUnpack10Word_Rgba16(back, w, 1, nullptr);
  EXPECT_EQ(back[0], 1023);
  EXPECT_EQ(back[2], 512);
  EXPECT_EQ(back[3], 1023);
  // Three 10-bit fields above two unused low bits. One kernel lists them from the low end up, the
  // other from the high end down.
  const u32 trip[4] = {1u << 2 | 2u << 12 | 3u << 22, 0, 0, 0};
  u16 t[12];
  PortableUnpack10Triplets_Low(t, trip, 1, nullptr);
  EXPECT_EQ(t[0], 1);
  EXPECT_EQ(t[1], 2);
  EXPECT_EQ(t[2], 3);
  PortableUnpack10Triplets_High(t, trip, 1, nullptr);
  EXPECT_EQ(t[0], 3);
  EXPECT_EQ(t[2], 1);
  // 5-byte groups: 0xFFC00 0.. big-endian, values 1023, 0, 0, (3 << 8) | byte 4.
  std::vector<u8> five(80, 0);
  five[0] = 0xFF;
  five[1] = 0xC0;
  five[3] = 0x03;
  five[4] = 0x21;
  std::vector<u16> v(64);
  PortableUnpack10Bit5BytesBE(v.data(), five.data(), 5, nullptr);
  // The bytes FF C0 00 03 21 are read as one bit string: the first ten bits are all ones, and the
  // last ten are the low two bits of 03 followed by 21, hence 0x321.
  EXPECT_EQ(v[0], 1023);
  EXPECT_EQ(v[1], 0);
  EXPECT_EQ(v[3], 0x321);
  PortableUnpack10Bit5BytesLE(v.data(), five.data(), 5, nullptr);
  // The first four bytes as a little-endian word, 0x0300C0FF. Its low ten bits give 255; the
  // fourth value joins its top two bits, here 0, to 0x21 << 2 = 132.
  const u32 x = 0x03u << 24 | 0xC0u << 8 | 0xFF;
  EXPECT_EQ(v[0], x & 1023);
  EXPECT_EQ(v[3], (x >> 30) | 0x21u << 2);
  const u8 b12[48] = {0xAB, 0xCD, 0xEF};
  std::vector<u16> u(40);
  PortableUnpack12BitBE(u.data(), b12, 1, nullptr);
  EXPECT_EQ(u[0], 0xABC);
  EXPECT_EQ(u[1], 0xDEF);
  PortableUnpack12BitLE(u.data(), b12, 1, nullptr);
  // Little-endian order takes the low nibble of CD as the top of the first value, and its high
  // nibble as the bottom of the second.
  EXPECT_EQ(u[0], 0xDAB);
  EXPECT_EQ(u[1], 0xEFC);
}

TEST(PortableRows, CompandedDecoding) {
  SParams p;
  Elementwise<u16, u16>(PortableDecodeCompanded16, 4, 8, p, [](u16 x, size_t) {
    // Up to 511 the code is linear; above, bits 9 and up are an exponent. For 1536, e = 2 and m =
    // 0, so v = (512 << 2) + 1 = 2049 and the result is 1793. The mask 0x1FFF keeps e at 14 or
    // less, so the shifts stay within 32 bits.
    const u32 m = x & 0x1FF;
    u32 v = m;
    if (x > 511) {
      const u32 e = (x >> 9) - 1;
      v = ((512 + m) << e) + (((1u << e) - 1) >> 1);
    }
    const u16 s = u16(v);
    return u16(s < 256 ? 0 : s - 256);
  }, 0x1FFF);
}

// Every 16-bit input, including those whose exponent passes the width of
// the arithmetic: the value is the formula's, kept to its low 16 bits.
TEST(PortableRows, CompandedDecodingOfEveryInput) {
  std::vector<u16> in(65536), out(65536);
  for (u32 x = 0; x < 65536; ++x) in[x] = u16(x);
  PortableDecodeCompanded16(out.data(), in.data(), 65536 / 8, nullptr);
  for (u32 x = 0; x < 65536; ++x) {
    u32 v = x & 0x1FF;
    if (x > 511) {
      const u32 e = (x >> 9) - 1;
      // Here e reaches 126, and a single shift by that much is undefined in C++, so both terms
      // grow bit by bit within 16 bits. From input 9216 on, e is at least 17: head is 0, half is
      // 0xFFFF and the result is 65279.
      u32 head = 512 + (x & 0x1FF), half = 0;  // (2^e - 1) >> 1 = 2^(e-1) - 1
      for (u32 i = 0; i < e; ++i) head = (head << 1) & 0xFFFF;
      for (u32 i = 1; i < e; ++i) half = ((half << 1) | 1) & 0xFFFF;
      v = (head + half) & 0xFFFF;
    }
    ASSERT_EQ(out[x], v < 256 ? 0 : v - 256) << "input " << x;
  }
}

TEST(PortableRows, ChannelMoves) {
  std::vector<u8> in = Random<u8>(64, 3), out(80, 0);
  PortableDropFourth_U8(out.data(), in.data(), 4, nullptr);
  for (size_t i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) ASSERT_EQ(out[3 * i + k], in[4 * i + k]);
  SParams a;
  // The alpha sits in byte 3 of the slot, its place within a pixel.
  a.Set<u8>(0, 3, 200);
  std::vector<u8> rgb = Random<u8>(48, 4), rgba(80, 0);
  PortableAddAlpha_U8(rgba.data(), rgb.data(), 1, &a.block);
  for (size_t i = 0; i < 6; ++i) {
    for (int k = 0; k < 3; ++k) ASSERT_EQ(rgba[4 * i + k], rgb[3 * i + k]);
    ASSERT_EQ(rgba[4 * i + 3], 200);
  }
  const u8 pairs[16] = {1, 2, 3, 4};
  u8 ex[128] = {};
  PortableExpandPairs_U8(ex, pairs, 1, nullptr);
  // Four bytes become two pixels with 255 as their fourth byte; the 4 goes to the first pixel and
  // the 3 opens the second.
  const u8 want[8] = {1, 2, 4, 255, 3, 0, 0, 255};
  EXPECT_EQ(std::memcmp(ex, want, 8), 0);
  const u16 s8[8] = {10, 11, 12, 13, 14, 15, 16, 17};
  u16 sh[8];
  PortableShuffle8x16(sh, s8, 1, nullptr);
  // Outputs take elements 1, 0, 4, 2, 5, two zeros and 6; elements 3 and 7 are dropped.
  const u16 wsh[8] = {11, 10, 14, 12, 15, 0, 0, 16};
  EXPECT_EQ(std::memcmp(sh, wsh, 16), 0);
  SParams r;
  // The slots hold 12, 8, 4 and 0, byte offsets of u32 channels, which reverses the pixel.
  for (u32 k = 0; k < 4; ++k) r.Set<u32>(k, 0, (3 - k) * 4);
  const u32 px[4] = {1, 2, 3, 4};
  u32 ro[4];
  PortableReorderChannels_U32(ro, px, 1, &r.block);
  EXPECT_EQ(ro[0], 4u);
  EXPECT_EQ(ro[3], 1u);
  SParams m;
  m.Set<u32>(0, 0, 0xFF00u);
  m.Set<u32>(4, 0, 8);
  m.Set<u32>(8, 0, 0);
  const u32 words[4] = {0x1234};
  u32 rm[4];
  PortableRemapBitFields_U32(rm, words, 1, &m.block);
  // 0x1234 & 0xFF00 = 0x1200, moved left by 8. The fields left at zero add nothing.
  EXPECT_EQ(rm[0], 0x120000u);
}

TEST(PortableRows, PlanesSplitAndMerge) {
  const u32 px[16] = {0x04030201, 0x08070605};
  u8 p0[16], p1[16], p2[16], p3[16];
  void* planes[4] = {p0, p1, p2, p3};
  PortableSplitBytes4(planes, px, 1, nullptr);
  EXPECT_EQ(p0[1], 5);
  EXPECT_EQ(p3[0], 4);
  SParams adv;
  adv.Set<u32>(0, 0, 16);
  std::vector<u8> q0(16, 1), q1(16, 2), q2(16, 3), q3(16, 4);
  // Unlike its neighbours, so that the second pixel shows whether the alpha advances (9) or the
  // first alpha repeats (4).
  q3[1] = 9;
  const void* srcs[4] = {q0.data(), q1.data(), q2.data(), q3.data()};
  std::vector<u32> merged(16);
  PortableMergePlanes4_U8(merged.data(), srcs, 1, &adv.block);
  EXPECT_EQ(merged[0], 0x04030201u);
  EXPECT_EQ(merged[1], 0x09030201u);
  SParams still;  // an advance of 0: one alpha for the row
  PortableMergePlanes4_U8(merged.data(), srcs, 1, &still.block);
  EXPECT_EQ(merged[1], 0x04030201u);
  const u8 a[16] = {10, 20}, b[16] = {31, 40};
  u8 s0[8], s1[8], s2[8];
  void* split[3] = {s0, s1, s2};
  const void* rows[2] = {a, b};
  PortableSplitPairs_U8(split, rows, 1, nullptr);
  EXPECT_EQ(s0[0], 10);
  // The middle plane averages across the two rows, rounding up: (20 + 31 + 1) >> 1 = 26. The outer
  // values 10 and 40 pass through unchanged.
  EXPECT_EQ(s1[0], 26);
  EXPECT_EQ(s2[0], 40);
  u16 ia[8] = {1, 2}, ib[8] = {3, 4}, il[16];
  const void* irows[2] = {ia, ib};
  PortableInterleave2_U16(il, irows, 2, nullptr);
  EXPECT_EQ(il[0], 1);
  EXPECT_EQ(il[1], 3);
  EXPECT_EQ(il[2], 2);
}

TEST(PortableRows, ChromaAndTwoToOne) {
  // Four pixels of four samples, with chroma given at pixels 0 and 2 and filled into the odd ones
  // in place: (100 + 103 + 1) >> 1 = 102.
  u16 row[16] = {0, 100, 200, 0, 0, 0, 0, 0, 0, 103, 201, 0, 0, 0, 0, 0};
  PortableInterpolateOddChroma_U16(row, nullptr, 2, nullptr);
  EXPECT_EQ(row[5], 102);
  EXPECT_EQ(row[6], 201);
  EXPECT_EQ(row[13], 103);  // the last odd pixel copies its left neighbour
  SParams k;
  // Marks element 1 as the last. Blending it with the 0 that follows would give 3 at output 3
  // instead of 4.
  k.Set<u32>(0, 0, 1);
  std::vector<u8> e = {0, 4};
  e.resize(16);
  std::vector<u8> up(32);
  PortableUpsample2x_U8(up.data(), e.data(), 1, &k.block);
  EXPECT_EQ(up[0], 0);
  EXPECT_EQ(up[1], 1);  // (0 + 4 + 2) >> 2
  EXPECT_EQ(up[2], 3);  // (12 + 0 + 2) >> 2
  EXPECT_EQ(up[3], 4);  // the slot's element k = 1 fills output 2k + 1
  const u8 d[16] = {1, 2, 3, 5};
  u8 half[8];
  PortableDownsample2x_U8(half, d, 1, nullptr);
  EXPECT_EQ(half[0], 2);
  // Pairs average with rounding up: (3 + 5 + 1) >> 1 = 4.
  EXPECT_EQ(half[1], 4);
}

TEST(PortableRows, PositionResampling) {
  // Nearest: positions 768 + 1536 k over three samples, 3 to 8.
  SParams p;
  // Positions count 4096 to a sample: step, limit and start. Output 3 is at 768 + 3 x 1536 = 5376,
  // in sample 1; output 7 would be at 11520 and is held at 10239, in sample 2.
  p.Set<u32>(0, 0, 1536);
  p.Set<u32>(1, 0, 10239);
  p.Set<u32>(2, 0, 768);
  const u8 src[3] = {10, 20, 30};
  u8 out[16];
  PortableResampleNearest_U8(out, src, 1, &p.block);
  const u8 want[8] = {10, 10, 10, 20, 20, 30, 30, 30};
  EXPECT_EQ(std::memcmp(out, want, 8), 0);
  // Linear at the limit repeats the last element and a one-element row
  // reads nothing past itself.
  SParams q;
  q.Set<u32>(0, 0, 4096);
  // The limit is 2047, just below the start of 2048, so even the first output is at the limit.
  q.Set<u32>(1, 0, 4096 - 2049);
  q.Set<u32>(2, 0, 2048);
  const u8 one[1] = {77};
  PortableResampleLinear_U8(out, one, 1, &q.block);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], 77);
  SParams f;
  f.Set<float>(0, 0, 1.0f);
  f.Set<float>(1, 0, 1.4997f);
  f.Set<float>(2, 0, 0.75f);
  const float fp[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  float fo[4];
  PortableResampleLinear_Rgba_F32(fo, fp, 1, &f.block);
  // Sample centres lie at halves, so position 0.75 is a quarter of the way from pixel 0 to pixel
  // 1.
  EXPECT_FLOAT_EQ(fo[0], 0.25f);
}

TEST(PortableRows, DepthConversions) {
  SParams none;
  const float vals[8] = {65504.0f, 70000.0f, -1e9f, std::nanf(""), 1.0f, 5.9604645e-08f, 1.0009766f, 0.0f};
  u16 h[8];
  PortableFloatToHalf(h, vals, 2, &none.block);
  // 0x7BFF is 65504, the largest finite half. Larger values saturate to it rather than become
  // infinity, and NaN ends at the negative limit. 5.96e-08 is 2^-24, the smallest subnormal, hence
  // 0x0001.
  EXPECT_EQ(h[0], 0x7BFF);
  EXPECT_EQ(h[1], 0x7BFF);
  EXPECT_EQ(h[2], 0xFBFF);
  EXPECT_EQ(h[3], 0xFBFF);
  EXPECT_EQ(h[4], 0x3C00);
  EXPECT_EQ(h[5], 0x0001);
  EXPECT_EQ(h[6], 0x3C01);
  SParams s;
  s.Set<float>(0, 0, 255.0f);
  // floor(x x 255 + 0.5): 0.5 x 255 = 127.5 rounds up to 128.
  const float f8[4] = {0.5f, -1.0f, 2.0f, std::nanf("")};
  u8 b[4];
  PortableFloatToU8(b, f8, 1, &s.block);
  EXPECT_EQ(b[0], 128);
  // Out-of-range values clamp to 0 and 255, and NaN becomes 0.
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[2], 255);
  EXPECT_EQ(b[3], 0);
  SParams e;
  e.Set<u32>(1, 0, 2);
  e.Set<u16>(3, 0, 0);
  e.Set<u16>(3, 1, 3);
  // Slot 1 is the shift, and the two lanes of slot 3 are the fill for a clear and a set low bit: 5
  // gives 20 | 3 = 23, 4 gives 16.
  Elementwise<u8, u16>(PortableExpandBits_U8ToU16, 2, 16, e, [](u8 x, size_t) { return u16((u32(x) << 2) | (x & 1 ? 3 : 0)); });
  std::vector<u16> table(256);
  for (u32 i = 0; i < 256; ++i) table[i] = u16(i * 7);
  SParams t;
  // The slot carries the table's address, so the table must outlive the call; 256 entries cover
  // any input byte.
  t.Set<u64>(0, 0, reinterpret_cast<u64>(table.data()));
  Elementwise<u8, u16>(PortableLookup_U8ToU16, 2, 16, t, [&](u8 x, size_t) { return table[x]; });
}

TEST(PortableRows, PerChannelOperations) {
  SParams c;
  for (u32 k = 0; k < 4; ++k) {
    // Each channel has its own bounds, so a mixed-up lane shows. The reference repeats the same
    // float expressions because the comparison is bit for bit.
    c.Set<float>(0, k, 0.1f * float(k));
    c.Set<float>(1, k, 0.5f + 0.1f * float(k));
  }
  Elementwise<float, float>(PortableClamp_F32, 3, 4, c, [](float x, size_t i) {
    const float lo = 0.1f * float(i & 3), hi = 0.5f + 0.1f * float(i & 3);
    return std::min(std::max(x, lo), hi);
  });
  SParams g;
  for (u32 k = 0; k < 4; ++k) g.Set<float>(0, k, 2.0f);
  // The sign is kept: -0.5 squared gives -0.25.
  Elementwise<float, float>(PortableSignedPower_F32, 2, 4, g, [](float x, size_t) { return x < 0 ? -std::pow(-x, 2.0f) : std::pow(x, 2.0f); });
  SParams inv;
  // Slot 0 selects the channel that becomes 1 - x, slot 1 the channels that pass unchanged.
  inv.Set<u32>(0, 0, ~0u);
  for (u32 k = 1; k < 4; ++k) inv.Set<u32>(1, k, ~0u);
  Elementwise<float, float>(PortableInvertSelected_F32, 2, 4, inv, [](float x, size_t i) { return (i & 3) == 0 ? 1 - x : x; });
  SParams o;
  o.Set<u16>(0, 1, 100);
  // Lanes repeat every four elements, so element 5 also uses lane 1: 60 gives 0 and 130 gives 30.
  // A floor of 0 leaves the other channels as they are.
  Elementwise<u16, u16>(PortableSubtractFloor_U16, 2, 8, o, [](u16 x, size_t i) { return (i & 3) == 1 ? u16(std::max<u16>(x, 100) - 100) : x; });
}

TEST(PortableRows, ColourConversions) {
  // Read by column: red, a light red, grey and magenta. Grey must give a saturation of exactly 0,
  // and magenta's hue is 5/6 of a turn.
  const float R[4] = {1, 1, 0.5f, 1}, G[4] = {0, 0.5f, 0.5f, 0}, B[4] = {0, 0.5f, 0.5f, 1};
  float H[4], L[4], S[4];
  const void* in[3] = {R, G, B};
  void* out[3] = {H, L, S};
  PortableRgbToHsl_F32(out, in, 1, nullptr);
  EXPECT_FLOAT_EQ(L[0], 0.5f);
  EXPECT_FLOAT_EQ(S[0], 1.0f);
  EXPECT_NEAR(S[1], 0.5 / 0.500001, 1e-6);
  EXPECT_EQ(S[2], 0.0f);
  EXPECT_NEAR(H[3], 5.0 / 6, 1e-6);
  SParams m;
  // An identity matrix with 0.5 added to each output. Only lane 0 of a slot is set, yet pixels 1
  // and 3 are checked too, so one lane must serve all pixels.
  for (u32 r = 0; r < 3; ++r)
    for (u32 k = 0; k < 4; ++k) m.Set<float>(4 * r + k, 0, r == k ? 1.0f : k == 3 ? 0.5f : 0.0f);
  float o0[4], o1[4], o2[4];
  void* mo[3] = {o0, o1, o2};
  PortableColorMatrix3To3_F32(mo, in, 1, &m.block);
  EXPECT_EQ(o0[0], 1.5f);
  EXPECT_EQ(o1[1], 1.0f);
  EXPECT_EQ(o2[3], 1.5f);
  // With both chroma bytes at the neutral 128, the first byte alone decides: 255 gives 0 and 0
  // gives about 1.
  const u8 ycck[64] = {255, 128, 128, 255, 0, 128, 128, 255};
  std::vector<float> rgba(64);
  PortableInvertedYcckToRgba_F32(rgba.data(), ycck, 1, nullptr);
  EXPECT_EQ(rgba[0], 0.0f);
  EXPECT_EQ(rgba[3], 1.0f);
  EXPECT_NEAR(rgba[4], 1.0f, 1e-4);
}

TEST(PortableRows, ByteMoves) {
  std::vector<u8> row(64);
  for (u32 i = 0; i < 64; ++i) row[i] = u8(i);
  PortableMirror_U8(row.data(), nullptr, 4, nullptr);
  for (u32 i = 0; i < 64; ++i) ASSERT_EQ(row[i], 63 - i);
  PortableMirror_U64(row.data(), nullptr, 4, nullptr);
  // The row now runs from 63 down to 0. Reversing its 8-byte words but not the bytes inside them
  // brings 7, 6, ... 0 to the front.
  EXPECT_EQ(row[0], 7);
  std::vector<u32> w = {0x01020304, 0x05060708, 0, 0};
  PortableSwapBytes32(w.data(), w.data(), 1, nullptr);
  EXPECT_EQ(w[0], 0x04030201u);
  SParams f;
  for (u32 i = 0; i < 16; ++i) f.Set<u8>(0, i, u8(i + 1));
  std::vector<u8> filled(48);
  PortableFill16(filled.data(), nullptr, 3, &f.block);
  EXPECT_EQ(filled[47], 16);
  SParams tail;
  tail.Set<u32>(0, 0, 3);
  // One block of 16 plus the tail of 3 fills both vectors exactly, so index 18 is the last byte of
  // the tail.
  std::vector<u8> from(19, 9), to(19, 0);
  PortableCopyWithTail(to.data(), from.data(), 1, &tail.block);
  EXPECT_EQ(to[18], 9);
}

TEST(PortableRows, EveryKernelHandlesNothingAtCountZero) {
  // Rows of guard bytes everywhere a kernel could look, slots that ask for
  // a tail and a last output; count 0 writes none of them, source rows
  // included.
  std::vector<u8> guard(256, 0xA5);
  void* rows[4] = {guard.data(), guard.data() + 64, guard.data() + 128, guard.data() + 192};
  std::vector<u8> dst(256, 0x5A);
  void* dsts[4] = {dst.data(), dst.data() + 64, dst.data() + 128, dst.data() + 192};
  SParams plain, lookup;
  plain.Set<u32>(0, 0, 3);
  // Large enough for a 16-bit index as well as an 8-bit one.
  std::vector<u16> table(65536);
  lookup.Set<u64>(0, 0, reinterpret_cast<u64>(table.data()));
  for (const auto& k : PortableRowKernelList()) {
    const std::string n = k.name;
    // The name decides the calling form: these kernels take arrays of row pointers, the others
    // plain rows. A new kernel whose name misleads here needs its own exception, as
    // PortableSwapRows has.
    const bool arrays = n.find("Rows") != std::string::npos || n.find("Split") != std::string::npos ||
                        n.find("Merge") != std::string::npos || n.find("Interleave") != std::string::npos ||
                        n.find("Matrix3") != std::string::npos || n.find("Hs") != std::string::npos ||
                        n.find("Twice") != std::string::npos || n.find("AverageChroma") != std::string::npos;
    const bool pair = arrays && n != "PortableSwapRows";
    std::fill(dst.begin(), dst.end(), 0x5A);
    // Lookup kernels read slot 0 as a table address, so they must not be given the block that
    // holds 3 there.
    k.kernel(pair ? static_cast<void*>(dsts) : dst.data(), pair ? static_cast<const void*>(rows) : guard.data(), 0,
             n.find("Lookup") != std::string::npos ? &lookup.block : &plain.block);
    for (u8 b : dst) ASSERT_EQ(b, 0x5A) << n;
    for (u8 b : guard) ASSERT_EQ(b, 0xA5) << n;
  }
}

}  // namespace
