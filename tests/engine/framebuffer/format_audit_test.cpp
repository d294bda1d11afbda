// Layout changes by plane count, packed rows split into three planes, luma
// weights, mosaic patterns, and the storage each export kind needs.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "fastfb_test_util.h"

using Buffer = CMvFastFrameBuffer;
using fastfb_test::Row;

namespace {

constexpr u32 k8 = 1, kFloat = 2;

float GetF(const Buffer& b, u32 plane, u32 i, u32 y) {
  float v;
  std::memcpy(&v, Row(b, plane, y) + 4 * u64(i), 4);
  return v;
}

void PutF(Buffer& b, u32 plane, u32 i, u32 y, float v) { std::memcpy(Row(b, plane, y) + 4 * u64(i), &v, 4); }

// Distinct bytes in every plane: plane p, row y, byte x.
void Mark(Buffer& b) {
  for (u32 p = 0; p < b.GetPlaneCount(); ++p)
    for (u32 y = 0; y < b.GetHeight(); ++y)
      for (u32 x = 0; x < b.GetLineStride(); ++x) Row(b, p, y)[x] = u8(50 * p + 7 * y + x + 1);
}

}  // namespace

// A packed buffer split into three planes puts canonical channel c into
// plane c whatever lane its order gives it, as SetPlanar does; packing the
// planes again gives back the pixels. Orders below 7 keep alpha in lane 3.
TEST(LayoutSplit, PlanesHoldCanonicalChannelsForEveryOrder) {
  const u32 w = 21, h = 2;
  for (u32 depth : {k8, kFloat}) {
    for (u32 from : {1u, 3u}) {
      for (u32 order = 1; order <= 6; ++order) {
        Buffer b(w, h, false, depth, from, order, false, false);
        ASSERT_TRUE(b.Allocate());
        Mark(b);
        std::unique_ptr<Buffer> ref(b.Clone(1));
        u32 lanes[4];
        Buffer::GetOrderLanes(order, lanes);
        ASSERT_TRUE(b.ConvertLayout(from + 5, false)) << depth << " " << order;
        ASSERT_TRUE(b.IsPlanar());
        ASSERT_EQ(b.GetPlaneCount(), 3u);
        const u32 bytes = b.GetBytesPerSample();
        for (u32 c = 0; c < 3; ++c)
          for (u32 y = 0; y < h; ++y)
            for (u32 x = 0; x < w; ++x)
              ASSERT_EQ(0, std::memcmp(Row(b, c, y) + x * bytes, Row(*ref, 0, y) + (4 * x + lanes[c]) * bytes, bytes))
                  << "depth " << depth << " order " << order << " plane " << c << " x " << x;
        ASSERT_TRUE(b.SetPlanar(false));
        ASSERT_EQ(b.GetChannelOrder(), order);
        for (u32 y = 0; y < h; ++y)
          for (u32 x = 0; x < w; ++x)
            for (u32 c = 0; c < 3; ++c)
              ASSERT_EQ(0, std::memcmp(Row(b, 0, y) + (4 * x + lanes[c]) * bytes,
                                       Row(*ref, 0, y) + (4 * x + lanes[c]) * bytes, bytes))
                  << "round trip, depth " << depth << " order " << order << " x " << x;
      }
    }
  }
  // The same through ConvertFormat, packed BGRA into planar RGB and back.
  Buffer b(5, 2, false, k8, 1, 6, false, false);
  ASSERT_TRUE(b.Allocate());
  for (u32 x = 0; x < 5; ++x) {
    u8* p = Row(b, 0, 1) + 4 * x;
    p[0] = 10, p[1] = 20, p[2] = 30, p[3] = 255;
  }
  ASSERT_TRUE(b.ConvertFormat(k8, 6, 25, true));
  EXPECT_EQ(Row(b, 0, 1)[4], 30);
  EXPECT_EQ(Row(b, 2, 1)[4], 10);
  ASSERT_TRUE(b.ConvertFormat(k8, 1, 6, false));
  EXPECT_EQ(0, std::memcmp(Row(b, 0, 1) + 8, "\x0a\x14\x1e\xff", 4));
}

// Which planes a layout change keeps, in which places, with which masks.
TEST(LayoutPlanes, EachPlaneCountKeepsThePlanesItNames) {
  constexpr u32 kNew = 9;  // a new opaque plane
  struct {
    u32 layout, order, select, to;
    u32 kept[4];  // old plane index or kNew, in the new plane order
    u32 masks[4];
    u32 order2;
  } cases[] = {
      // Four planes.
      {1, 1, 4, 6, {0, 1, 2}, {1, 2, 4}, 25},
      {1, 1, 4, 13, {2, 3}, {512, 1024}, 31},
      {1, 1, 4, 14, {1, 3}, {16, 1024}, 31},
      {1, 1, 4, 15, {2}, {512}, 33},
      {1, 1, 4, 16, {1}, {16}, 33},
      {3, 1, 256, 16, {0}, {16}, 33},
      {1, 1, 4, 17, {3}, {1024}, 33},
      // Three planes.
      {6, 25, 4, 1, {0, 1, 2, kNew}, {1, 2, 4, 1024}, 1},
      {6, 25, 4, 13, {1, kNew}, {512, 1024}, 31},
      {8, 25, 64, 13, {0, kNew}, {512, 1024}, 31},
      {6, 25, 4, 14, {2, kNew}, {16, 1024}, 31},
      {6, 25, 4, 17, {2}, {4}, 33},
      // Two planes and one: relabelled.
      {13, 31, 512, 14, {0, 1}, {16, 1024}, 31},
      {14, 31, 16, 13, {0, 1}, {512, 1024}, 31},
      {15, 33, 512, 16, {0}, {16}, 33},
      {16, 33, 16, 17, {0}, {1024}, 33},
  };
  for (const auto& c : cases) {
    Buffer b(6, 3, true, k8, c.layout, c.order, false, false);
    ASSERT_TRUE(b.Allocate());
    Mark(b);
    ASSERT_TRUE(b.SelectChannel(c.select));
    u8* old[4] = {b.GetPlaneData(0), b.GetPlaneData(1), b.GetPlaneData(2), b.GetPlaneData(3)};
    ASSERT_TRUE(b.ConvertLayout(c.to, false)) << c.layout << " to " << c.to;
    u32 n = 0;
    while (n < 4 && c.masks[n]) ++n;
    EXPECT_EQ(b.GetLayout(), c.to);
    EXPECT_EQ(b.GetPlaneCount(), n) << c.layout << " to " << c.to;
    EXPECT_EQ(b.GetChannelCount(), n);
    EXPECT_EQ(b.GetChannelOrder(), c.order2) << c.layout << " to " << c.to;
    for (u32 k = 0; k < 4; ++k) {
      EXPECT_EQ(b.GetChannelMask(k), k < n ? c.masks[k] : 0u) << c.layout << " to " << c.to << " plane " << k;
      if (k >= n) {
        EXPECT_EQ(b.GetPlaneData(k), nullptr);
      } else if (c.kept[k] == kNew) {
        ASSERT_NE(b.GetPlaneData(k), nullptr);
        for (u32 y = 0; y < 3; ++y)
          for (u32 x = 0; x < 6; ++x) EXPECT_EQ(Row(b, k, y)[x], 255) << c.layout << " to " << c.to;
      } else {
        EXPECT_EQ(b.GetPlaneData(k), old[c.kept[k]]) << c.layout << " to " << c.to << " plane " << k;
      }
    }
  }
}

// The mosaic of one plane becomes R, G and B alike with an opaque alpha.
TEST(LayoutPlanes, MosaicIntoThreeColourPlanesAlike) {
  for (u32 to : {1u, 3u}) {
    Buffer b(7, 3, true, k8, 15, 33, false, false);
    ASSERT_TRUE(b.Allocate());
    Mark(b);
    std::unique_ptr<Buffer> ref(b.Clone(1));
    ASSERT_TRUE(b.ConvertLayout(to, false));
    ASSERT_EQ(b.GetPlaneCount(), 4u);
    EXPECT_EQ(b.GetChannelOrder(), 1u);
    const u32 masks[2][4] = {{1, 2, 4, 1024}, {64, 128, 256, 1024}};
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(b.GetChannelMask(k), masks[to == 3][k]) << to << " " << k;
    for (u32 k = 0; k < 3; ++k)
      for (u32 y = 0; y < 3; ++y) EXPECT_EQ(0, std::memcmp(Row(b, k, y), Row(*ref, 0, y), 7)) << to << " " << k;
    for (u32 y = 0; y < 3; ++y)
      for (u32 x = 0; x < 7; ++x) EXPECT_EQ(Row(b, 3, y)[x], 255);
  }
}

// Changes that name no plane to keep fail and leave the buffer whole. With
// alpha the selected channel, four planes cannot become mosaic and alpha
// (the alpha plane would be kept twice, once as a null plane).
TEST(LayoutPlanes, RefusedChangesLeaveEveryPlane) {
  struct {
    u32 layout, order, select, to;
  } cases[] = {
      {1, 1, 1024, 13}, {13, 31, 512, 15}, {13, 31, 512, 6}, {16, 33, 16, 1},
      {17, 33, 1024, 3}, {6, 25, 1, 15},   {6, 25, 1, 11},   {1, 1, 1, 11},
  };
  for (const auto& c : cases) {
    Buffer b(6, 3, true, k8, c.layout, c.order, false, false);
    ASSERT_TRUE(b.Allocate());
    Mark(b);
    ASSERT_TRUE(b.SelectChannel(c.select));
    std::unique_ptr<Buffer> ref(b.Clone(2));
    EXPECT_FALSE(b.ConvertLayout(c.to, false)) << c.layout << " to " << c.to;
    EXPECT_EQ(b.GetLayout(), c.layout);
    EXPECT_EQ(b.GetPlaneCount(), ref->GetPlaneCount());
    EXPECT_EQ(b.GetChannelOrder(), c.order);
    for (u32 k = 0; k < 4; ++k) {
      EXPECT_EQ(b.GetPlaneData(k), ref->GetPlaneData(k)) << c.layout << " to " << c.to;
      EXPECT_EQ(b.GetChannelMask(k), ref->GetChannelMask(k));
    }
  }
}

// R, G and B to hue, lightness and saturation: at 8 bits through float,
// kept in float, the same samples as the float buffer's in-place change.
TEST(LayoutPlanes, HueModelThroughFloatMatchesInPlace) {
  Buffer eight(9, 2, true, k8, 6, 25, false, false);
  ASSERT_TRUE(eight.Allocate());
  Mark(eight);
  std::unique_ptr<Buffer> asFloat(eight.Clone(1));
  ASSERT_TRUE(asFloat->ConvertDepth(kFloat));
  ASSERT_TRUE(eight.ConvertLayout(7, true));
  ASSERT_TRUE(asFloat->ConvertLayout(7, false));
  for (const Buffer* b : {&eight, asFloat.get()}) {
    EXPECT_EQ(b->GetDepth(), kFloat);
    EXPECT_EQ(b->GetLayout(), 7u);
    for (u32 k = 0; k < 3; ++k) EXPECT_EQ(b->GetChannelMask(k), 8u << k);
  }
  for (u32 k = 0; k < 3; ++k)
    for (u32 y = 0; y < 2; ++y)
      for (u32 x = 0; x < 9; ++x) EXPECT_EQ(GetF(eight, k, x, y), GetF(*asFloat, k, x, y)) << k << " " << x;
  // Pure red: hue 0, lightness 0.5, saturation 1.
  Buffer red(2, 1, true, kFloat, 6, 25, false, false);
  ASSERT_TRUE(red.Allocate());
  for (u32 x = 0; x < 2; ++x) PutF(red, 0, x, 0, 1.0f), PutF(red, 1, x, 0, 0.0f), PutF(red, 2, x, 0, 0.0f);
  ASSERT_TRUE(red.ConvertLayout(7, false));
  EXPECT_NEAR(GetF(red, 0, 1, 0), 0.0f, 1e-6f);
  EXPECT_NEAR(GetF(red, 1, 1, 0), 0.5f, 1e-6f);
  EXPECT_NEAR(GetF(red, 2, 1, 0), 1.0f, 1e-5f);
}

// Luma weights put r R + g G + b B into all three colour channels and keep
// alpha, packed in any order and planar; fewer than three channels fail.
TEST(LumaWeights, EveryColourChannelTakesTheWeightedSum) {
  const double r = 0.25, g = 0.5, bw = 0.125;
  Buffer packed(5, 2, false, kFloat, 1, 6, false, false);
  ASSERT_TRUE(packed.Allocate());
  for (u32 x = 0; x < 5; ++x) {
    // B G R A
    PutF(packed, 0, 4 * x + 0, 1, 0.8f), PutF(packed, 0, 4 * x + 1, 1, 0.4f);
    PutF(packed, 0, 4 * x + 2, 1, 0.2f), PutF(packed, 0, 4 * x + 3, 1, 0.3f);
  }
  ASSERT_TRUE(packed.ApplyLumaWeights(r, g, bw, false));
  const float want = float(r * 0.2 + g * 0.4 + bw * 0.8);
  for (u32 x = 0; x < 5; ++x) {
    for (u32 k = 0; k < 3; ++k) EXPECT_NEAR(GetF(packed, 0, 4 * x + k, 1), want, 1e-6f) << x << " " << k;
    EXPECT_EQ(GetF(packed, 0, 4 * x + 3, 1), 0.3f);
  }
  // 8-bit planar, through float and back.
  Buffer planar(5, 2, true, k8, 6, 30, false, false);
  ASSERT_TRUE(planar.Allocate());
  for (u32 k = 0; k < 3; ++k) std::memset(planar.GetPlaneData(k), int(40 * (k + 1)), planar.GetPlaneBytes());
  ASSERT_TRUE(planar.ApplyLumaWeights(r, g, bw, false));
  EXPECT_EQ(planar.GetDepth(), k8);
  const double sum = r * 40 + g * 80 + bw * 120;
  for (u32 k = 0; k < 3; ++k) EXPECT_NEAR(Row(planar, k, 1)[4], sum, 1.0) << k;
  Buffer two(5, 2, true, k8, 13, 31, false, false);
  ASSERT_TRUE(two.Allocate());
  EXPECT_FALSE(two.ApplyLumaWeights(r, g, bw, false));
  Buffer described(5, 2, false, kFloat, 1, 1, false, false);
  EXPECT_FALSE(described.ApplyLumaWeights(r, g, bw, false));
}

// A pattern names one of the four 2 x 2 arrangements; on a mosaic that has
// only its pattern set, others are refused as they are for planes.
TEST(BayerPattern, OnlyTheFourArrangementsAreSet) {
  for (u32 layout : {15u, 13u}) {
    Buffer b(4, 2, true, k8, layout, layout == 15 ? 33 : 31, false, false);
    ASSERT_TRUE(b.Allocate());
    for (u32 bad : {0u, 5u, 7u}) EXPECT_FALSE(b.ToBayerMosaic(bad, false, false)) << layout << " " << bad;
    EXPECT_EQ(b.GetBayerPattern(), 0u);
    EXPECT_TRUE(b.ToBayerMosaic(4, false, false));
    EXPECT_EQ(b.GetBayerPattern(), 4u);
  }
}

// A sharing export with makeUnique ends on planes of its own with the same
// bytes.
TEST(ExportIntoSameFormat, MakeUniqueCopiesThePlanes) {
  Buffer b(6, 3, true, k8, 6, 25, false, false);
  ASSERT_TRUE(b.Allocate());
  Mark(b);
  Buffer d(6, 3, true, k8, 6, 25, false, false);
  ASSERT_TRUE(b.ExportInto(&d, true, false));
  for (u32 k = 0; k < 3; ++k) {
    EXPECT_NE(d.GetPlaneData(k), b.GetPlaneData(k));
    EXPECT_EQ(0, std::memcmp(d.GetPlaneData(k), b.GetPlaneData(k), b.GetPlaneBytes()));
  }
  // Allocated destinations and other sizes are refused.
  EXPECT_FALSE(b.ExportInto(&d, false, false));
  Buffer small(5, 3, true, k8, 6, 25, false, false);
  EXPECT_FALSE(b.ExportInto(&small, false, false));
}

// A one-plane buffer exports its samples as they are (kind 0) or at another
// depth (kind 2); the kinds that drop or pack a fourth sample of four-sample
// pixels are refused there, and the memory stays as it was.
TEST(ExportStorage, OnePlaneTakesOnlyTheUnpackedKinds) {
  const u32 w = 8, h = 2;
  Buffer b(w, h, true, k8, 15, 33, false, false);
  ASSERT_TRUE(b.Allocate());
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x) Row(b, 0, y)[x] = u8(17 * x + y + 1);
  for (i32 kind : {1, 3, 4}) {
    std::vector<u8> mem(64 * h, 0xAB);
    Buffer::SForeignExport e;
    e.kind = kind;
    e.rows = mem.data();
    e.stride = 64;
    EXPECT_FALSE(b.ExportToMemory(e)) << kind;
    for (u8 v : mem) ASSERT_EQ(v, 0xAB) << kind;
  }
  std::vector<u8> mem(64 * h);
  Buffer::SForeignExport e;
  e.rows = mem.data();
  e.stride = 64;
  ASSERT_TRUE(b.ExportToMemory(e));
  for (u32 y = 0; y < h; ++y) EXPECT_EQ(0, std::memcmp(mem.data() + 64 * y, Row(b, 0, y), w));
  e.kind = 2;
  e.depth = 4;  // 16-bit
  ASSERT_TRUE(b.ExportToMemory(e));
  for (u32 x = 0; x < w; ++x) {
    u16 v;
    std::memcpy(&v, mem.data() + 64 + 2 * x, 2);
    // The new low bits copy the lowest old one.
    const u32 s8 = Row(b, 0, 1)[x];
    EXPECT_EQ(v, (s8 << 8) | (s8 & 1 ? 0xFF : 0)) << x;
  }
}

// Strides shorter than a 16-byte unit past the pixels, or not a multiple of
// one: every row's pixels land at its stride, and nothing is written past
// the last row's stride.
TEST(ExportStorage, ShortAndOddStridesKeepToTheirRows) {
  const u32 w = 5, h = 3;
  Buffer b(w, h, false, k8, 1, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  for (u32 y = 0; y < h; ++y)
    for (u32 i = 0; i < 4 * w; ++i) Row(b, 0, y)[i] = u8(i + 1 + 20 * y);
  for (u32 stride : {15u, 16u, 17u, 31u, 47u, 100u}) {
    for (bool bottomUp : {false, true}) {
      std::vector<u8> mem(stride * h + 64, 0xAB);
      Buffer::SForeignExport e;
      e.kind = 1;
      e.rows = mem.data();
      e.stride = i32(stride);
      e.bottomUp = bottomUp;
      ASSERT_TRUE(b.ExportToMemory(e)) << stride;
      for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x)
          for (u32 c = 0; c < 3; ++c)
            ASSERT_EQ(mem[(bottomUp ? h - 1 - y : y) * stride + 3 * x + c], Row(b, 0, y)[4 * x + c])
                << stride << " " << bottomUp << " " << x << "," << y;
      for (u64 i = u64(stride) * h; i < mem.size(); ++i) ASSERT_EQ(mem[i], 0xAB) << stride;
    }
  }
}

// The buffer's own memory in its own form is taken as it is: no scratch row
// is needed, so it succeeds even when no memory can be had.
TEST(ImportShortcut, OwnMemoryNeedsNoCopy) {
  Buffer b(16, 2, false, k8, 1, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  Mark(b);
  std::unique_ptr<Buffer> ref(b.Clone(1));
  Buffer::SForeignImage f;
  f.kind = 3;
  f.rows = b.GetPlaneData(0);
  f.stride = b.GetLineStride();
  {
    fastfb_test::CFailingAllocations noMemory;
    EXPECT_TRUE(b.ImportFromMemory(f));
    f.kind = 0;
    EXPECT_TRUE(b.ImportFromMemory(f));
    // Another order must move samples, which needs scratch rows.
    f.kind = 3;
    f.channelOrder = 6;
    EXPECT_FALSE(b.ImportFromMemory(f));
  }
  EXPECT_EQ(0, std::memcmp(b.GetPlaneData(0), ref->GetPlaneData(0), b.GetPlaneBytes()));
}

// Pairs that are not a layout's order fail before anything changes.
TEST(ConvertFormatPairs, InvalidLayoutOrderPairsFail) {
  Buffer b(4, 2, false, k8, 1, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  u8* plane = b.GetPlaneData(0);
  EXPECT_FALSE(b.ConvertFormat(k8, 6, 1, true));
  EXPECT_FALSE(b.ConvertFormat(k8, 1, 25, false));
  EXPECT_FALSE(b.ConvertFormat(k8, 13, 33, true));
  EXPECT_FALSE(b.ConvertFormat(0, 1, 6, false));
  EXPECT_EQ(b.GetPlaneData(0), plane);
  EXPECT_EQ(b.GetChannelOrder(), 1u);
}

// 10-bit samples that stand in 16-bit words of their own swap the bytes of
// each word (the 10-bit fields packed into 32-bit words swap four bytes).
TEST(ImportSwap, TenBitWordsSwapTwoBytes) {
  const u32 w = 6, h = 2;
  std::vector<u8> be(2 * 4 * w * h);
  auto value = [](u32 i) { return u16((i * 131 + 7) & 1023); };
  for (u32 i = 0; i < 4 * w * h; ++i) be[2 * i] = u8(value(i) >> 8), be[2 * i + 1] = u8(value(i));
  struct {
    i32 kind;
    bool planar;
    u32 layout, order, samples;
  } cases[] = {{1, true, 15, 33, 1}, {8, true, 15, 33, 1}, {3, false, 1, 1, 4}};
  for (const auto& c : cases) {
    Buffer b(w, h, c.planar, 10, c.layout, c.order, false, false);
    ASSERT_TRUE(b.Allocate());
    Buffer::SForeignImage f;
    f.kind = c.kind;
    f.depth = 10;
    f.swapBytes = 1;
    f.rows = be.data();
    f.stride = 2 * c.samples * w;
    ASSERT_TRUE(b.ImportFromMemory(f)) << c.kind;
    for (u32 y = 0; y < h; ++y)
      for (u32 i = 0; i < c.samples * w; ++i) {
        u16 v;
        std::memcpy(&v, Row(b, 0, y) + 2 * i, 2);
        // Kind 8 takes one off every sample above 0.
        const u16 want = value(y * c.samples * w + i);
        ASSERT_EQ(v, c.kind == 8 && want ? want - 1 : want) << "kind " << c.kind << " sample " << i << " row " << y;
      }
  }
}

// Tables take 16-bit samples and give values of their own depth, which
// then convert to the buffer's; levels need integer samples read by
// stride. Refusals leave the buffer as it was.
TEST(ImportTablesAndLevels, DepthsAndRefusals) {
  const u32 w = 8, h = 2;
  std::vector<u16> words(w * h);
  for (u32 i = 0; i < w * h; ++i) words[i] = u16(i * 2113);
  std::vector<u16> lut(65536);
  for (u32 i = 0; i < 65536; ++i) lut[i] = u16((i >> 4) ^ 0x0A5);  // 12-bit values
  auto image = [&]() {
    Buffer::SForeignImage f;
    f.kind = 1;
    f.depth = 4;
    f.rows = reinterpret_cast<const u8*>(words.data());
    f.stride = 2 * w;
    f.lookupTable = reinterpret_cast<u64>(lut.data());
    f.tableDepth = 8;  // 12 bits
    return f;
  };
  // Into a 12-bit plane the table's values stand as they are; into 16 bits
  // they widen as the 12-bit plane's ConvertDepth does.
  Buffer twelve(w, h, true, 8, 15, 33, false, false), sixteen(w, h, true, 4, 15, 33, false, false);
  ASSERT_TRUE(twelve.Allocate() && sixteen.Allocate());
  ASSERT_TRUE(twelve.ImportFromMemory(image()));
  ASSERT_TRUE(sixteen.ImportFromMemory(image()));
  for (u32 i = 0; i < w * h; ++i) {
    u16 v;
    std::memcpy(&v, Row(twelve, 0, i / w) + 2 * (i % w), 2);
    ASSERT_EQ(v, lut[words[i]]) << i;
  }
  ASSERT_TRUE(twelve.ConvertDepth(4));
  EXPECT_EQ(0, std::memcmp(twelve.GetPlaneData(0), sixteen.GetPlaneData(0), 2 * w));
  EXPECT_EQ(0, std::memcmp(Row(twelve, 0, 1), Row(sixteen, 0, 1), 2 * w));

  Buffer b(w, h, true, 2, 15, 33, false, false);
  ASSERT_TRUE(b.Allocate());
  std::memset(b.GetPlaneData(0), 0x5A, b.GetPlaneBytes());
  std::unique_ptr<Buffer> ref(b.Clone(1));
  const u8* rowTable[h] = {reinterpret_cast<const u8*>(words.data()), reinterpret_cast<const u8*>(words.data() + w)};
  std::vector<std::pair<const char*, Buffer::SForeignImage>> refused;
  auto add = [&](const char* what, auto change) {
    Buffer::SForeignImage f = image();
    change(f);
    refused.push_back({what, f});
  };
  add("table on 8-bit samples", [](auto& f) { f.depth = 1; });
  add("table values of 8 bits", [](auto& f) { f.tableDepth = 1; });
  add("table values of no depth", [](auto& f) { f.tableDepth = 0; });
  add("levels on float samples", [](auto& f) { f.lookupTable = 0, f.depth = 2, f.levelMode = 1; });
  add("levels with a row table", [&](auto& f) { f.lookupTable = 0, f.rowTable = rowTable, f.levelMode = 1; });
  add("level mode 3", [](auto& f) { f.lookupTable = 0, f.levelMode = 3; });
  for (const auto& [what, f] : refused) {
    EXPECT_FALSE(b.ImportFromMemory(f)) << what;
    EXPECT_EQ(0, std::memcmp(b.GetPlaneData(0), ref->GetPlaneData(0), b.GetPlaneBytes())) << what;
  }
}

// Level mode 1 multiplies lane k of each float pixel by levels[k] (the
// pixel's channels in the buffer's order).
TEST(ImportTablesAndLevels, LaneFactorsOfFourSamplePixels) {
  const u32 w = 5, h = 2;
  std::vector<u8> rgba(4 * w * h);
  for (u32 i = 0; i < rgba.size(); ++i) rgba[i] = u8(i * 11 + 3);
  Buffer b(w, h, false, kFloat, 1, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  Buffer::SForeignImage f;
  f.kind = 3;
  f.depth = 1;
  f.rows = rgba.data();
  f.stride = 4 * w;
  f.levelMode = 1;
  const float levels[4] = {2.0f, 0.5f, 1.0f, 0.25f};
  std::memcpy(f.levels, levels, sizeof levels);
  ASSERT_TRUE(b.ImportFromMemory(f));
  for (u32 y = 0; y < h; ++y)
    for (u32 i = 0; i < 4 * w; ++i)
      EXPECT_NEAR(GetF(b, 0, i, y), rgba[y * 4 * w + i] / 255.0f * levels[i % 4], 1e-6f) << i << "," << y;
}

// The 10-bit export kinds are the inverses of the import kinds that read
// them: one pixel a word (3 into 31, alpha dropped and read back opaque)
// and three samples a word (4 into 32). An 8-bit buffer in another order
// exports its pixels converted to 10 bits in order 1; swapped bytes reverse
// each word.
TEST(ExportTenBit, KindsThreeAndFourReadBackByTheirImportKinds) {
  const u32 w = 7, h = 3;
  for (u32 depth : {10u, k8}) {
    for (u32 order : {1u, 6u}) {
      Buffer b(w, h, false, depth, 1, order, false, false);
      ASSERT_TRUE(b.Allocate());
      for (u32 y = 0; y < h; ++y)
        for (u32 i = 0; i < 4 * w; ++i) {
          const u32 v = (i * 389 + y * 97 + 5) % (depth == k8 ? 256 : 1024);
          if (depth == k8)
            Row(b, 0, y)[i] = u8(v);
          else
            std::memcpy(Row(b, 0, y) + 2 * i, &v, 2);
        }
      // What the export should give: 10 bits, order 1.
      std::unique_ptr<Buffer> want(b.Clone(1));
      ASSERT_TRUE(want->ConvertDepth(10));
      ASSERT_TRUE(want->SetChannelOrder(1, false));
      auto sample = [&](const Buffer& x, u32 i, u32 y) {
        u16 v;
        std::memcpy(&v, Row(x, 0, y) + 2 * i, 2);
        return v;
      };
      for (i32 kind : {3, 4}) {
        for (u8 swap : {u8(0), u8(1)}) {
          const u32 stride = kind == 3 ? 4 * w : (4 * w + 2) / 3 * 4;
          std::vector<u8> mem(stride * h + 32, 0xCD);
          Buffer::SForeignExport e;
          e.kind = kind;
          e.rows = mem.data();
          e.stride = i32(stride);
          e.swapBytes = swap;
          ASSERT_TRUE(b.ExportToMemory(e)) << kind;
          for (u64 i = u64(stride) * h; i < mem.size(); ++i)
            ASSERT_EQ(mem[i], 0xCD) << "past the rows: depth " << depth << " order " << order << " kind " << kind << " at " << i - u64(stride) * h;
          if (swap)
            for (u32 i = 0; i + 4 <= stride * h; i += 4) std::swap(mem[i], mem[i + 3]), std::swap(mem[i + 1], mem[i + 2]);
          Buffer back(w, h, false, 10, 1, 1, false, false);
          ASSERT_TRUE(back.Allocate());
          Buffer::SForeignImage f;
          f.kind = kind == 3 ? 31 : 32;
          f.rows = mem.data();
          f.stride = stride;
          ASSERT_TRUE(back.ImportFromMemory(f)) << kind;
          for (u32 y = 0; y < h; ++y)
            for (u32 i = 0; i < 4 * w; ++i) {
              const u16 expect = kind == 3 && i % 4 == 3 ? 1023 : sample(*want, i, y);
              ASSERT_EQ(sample(back, i, y), expect)
                  << "depth " << depth << " order " << order << " kind " << kind << " swap " << int(swap) << " at " << i
                  << "," << y;
            }
        }
      }
    }
  }
}

// Exports at the buffer's own depth reorder its pixels into order 1 too:
// with no depth step before it, the reorder writes the scratch row that the
// packing (or the final copy) then reads.
TEST(ExportOrder, OwnDepthPixelsLeaveInOrderOne) {
  const u32 w = 6, h = 2;
  for (u32 depth : {k8, kFloat, 3u, 4u, 10u}) {
    Buffer b(w, h, false, depth, 1, 6, false, false);
    ASSERT_TRUE(b.Allocate());
    const u32 bps = b.GetBytesPerSample();
    for (u32 y = 0; y < h; ++y)
      for (u32 i = 0; i < 4 * w * bps; ++i) Row(b, 0, y)[i] = u8(i + 3 * y + 1);
    for (i32 kind : {0, 1, 2}) {
      const u32 kept = kind == 1 ? 3 : 4;
      const u32 stride = kept * w * bps;
      std::vector<u8> mem(stride * h + 64, 0xCD);
      Buffer::SForeignExport e;
      e.kind = kind;
      e.rows = mem.data();
      e.stride = i32(stride);
      ASSERT_TRUE(b.ExportToMemory(e)) << depth << " " << kind;
      for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x)
          for (u32 c = 0; c < kept; ++c) {
            // Order 6 keeps R in lane 2 and B in lane 0.
            const u32 lane = c == 3 ? 3 : 2 - c;
            ASSERT_EQ(0, std::memcmp(mem.data() + y * stride + (kept * x + c) * bps, Row(b, 0, y) + (4 * x + lane) * bps, bps))
                << "depth " << depth << " kind " << kind << " pixel " << x << " channel " << c;
          }
      for (u64 i = u64(stride) * h; i < mem.size(); ++i) ASSERT_EQ(mem[i], 0xCD) << depth << " " << kind;
    }
  }
}

// Kind 4 at the buffer's own 10 bits packs whole passes of six units: the
// rows end at their stride, the last one too, whatever the stride.
TEST(ExportTenBit, ThreeSamplesAWordStopAtTheLastRowsStride) {
  for (u32 w : {1u, 5u, 7u, 13u}) {
    for (u32 stride : {20u, 40u, 44u, 48u, 100u}) {
      for (u32 h : {1u, 2u, 3u}) {
        Buffer b(w, h, false, 10, 1, 1, false, false);
        ASSERT_TRUE(b.Allocate());
        std::memset(b.GetPlaneData(0), 0x01, b.GetPlaneBytes());
        std::vector<u8> mem(u64(stride) * h + 128, 0xCD);
        Buffer::SForeignExport e;
        e.kind = 4;
        e.rows = mem.data();
        e.stride = i32(stride);
        ASSERT_TRUE(b.ExportToMemory(e));
        for (u64 i = u64(stride) * h; i < mem.size(); ++i)
          ASSERT_EQ(mem[i], 0xCD) << "width " << w << " stride " << stride << " height " << h << " at " << i;
      }
    }
  }
}

namespace {

// Value 0..1 of sample i of row y of a plane at any depth the tests use.
float Unit(const Buffer& b, u32 plane, u64 i, u32 y) {
  const u8* at = Row(b, plane, y);
  switch (b.GetDepth()) {
    case k8:
      return at[i] / 255.0f;
    case kFloat:
      return GetF(b, plane, u32(i), y);
    default: {
      u16 v;
      std::memcpy(&v, at + 2 * i, 2);
      return float(v) / float(Buffer::MaxSampleValue(b.GetDepth()));
    }
  }
}

}  // namespace

// Planar layouts of every plane count packed into the four-channel layout
// of their family, in orders that move only colour lanes and orders that
// move alpha, narrower and wider: each pixel's R, G, B and A are the planes
// (or the opaque and zero stand-ins) that the layout names, in the target
// order.
TEST(ConvertFormatPack, EveryPlanarLayoutIntoItsFamilysPackedPixels) {
  enum : u32 { kOne = 8, kZero = 9 };
  struct {
    u32 layout, order;
    u32 from[4];  // canonical R, G, B, A: a plane index or a stand-in
  } sources[] = {
      {1, 1, {0, 1, 2, 3}},        {6, 25, {0, 1, 2, kOne}},         {8, 28, {0, 1, 2, kOne}},
      {11, 31, {0, kOne, 1, kOne}}, {12, 31, {kOne, 0, 1, kOne}},     {13, 31, {0, 0, 0, 1}},
      {14, 31, {kZero, 0, kZero, 1}}, {15, 33, {0, 0, 0, kOne}},     {16, 33, {kZero, 0, kZero, kOne}},
      {17, 33, {kZero, kZero, kZero, 0}},
  };
  const u32 w = 7, h = 3;
  for (const auto& s : sources) {
    for (u32 depth : {k8, 4u, kFloat}) {
      for (u32 order : {1u, 6u, 2u, 13u, 24u}) {
        Buffer b(w, h, true, k8, s.layout, s.order, false, false);
        ASSERT_TRUE(b.Allocate());
        Mark(b);
        std::unique_ptr<Buffer> ref(b.Clone(1));
        const u32 family = s.layout <= 5 ? s.layout : s.layout <= 10 ? s.layout - 5 : s.layout == 11 || s.layout == 14 || s.layout == 16 ? 2 : s.layout == 12 ? 3 : 1;
        ASSERT_TRUE(b.ConvertFormat(depth, family, order, false)) << s.layout << " " << depth << " " << order;
        ASSERT_EQ(b.GetLayout(), family);
        ASSERT_EQ(b.GetChannelOrder(), order);
        ASSERT_EQ(b.GetDepth(), depth);
        ASSERT_FALSE(b.IsPlanar());
        u32 lanes[4];
        Buffer::GetOrderLanes(order, lanes);
        for (u32 y = 0; y < h; ++y)
          for (u32 x = 0; x < w; ++x)
            for (u32 c = 0; c < 4; ++c) {
              const u32 f = s.from[c];
              const float want = f == kOne ? 1.0f : f == kZero ? 0.0f : Unit(*ref, f, x, y);
              // 8 bits widen to 16 by copying their lowest bit into the new ones.
              ASSERT_NEAR(Unit(b, 0, 4 * x + lanes[c], y), want, depth == 4 ? 0.004f : 1e-6f)
                  << "layout " << s.layout << " depth " << depth << " order " << order << " pixel " << x << "," << y
                  << " channel " << c;
            }
      }
    }
  }
}

// Packed BGRA into planar layouts of fewer channels: each plane holds the
// canonical channel the layout keeps (the selected channel for the mosaic,
// G for lightness, alpha for the alpha layout).
TEST(ConvertFormatSplit, PackedPixelsIntoThePlanesEachLayoutKeeps) {
  struct {
    u32 layout, order;
    u32 channels[4];
    u32 n;
  } targets[] = {
      {1, 1, {0, 1, 2, 3}, 4}, {1, 6, {0, 1, 2, 3}, 4}, {6, 25, {0, 1, 2}, 3}, {6, 30, {0, 1, 2}, 3},
      {13, 31, {0, 3}, 2},     {14, 31, {1, 3}, 2},     {15, 33, {0}, 1},      {16, 33, {1}, 1},
      {17, 33, {3}, 1},
  };
  const u32 w = 9, h = 2;
  for (const auto& t : targets) {
    for (u32 depth : {k8, kFloat}) {
      Buffer b(w, h, false, k8, 1, 6, false, false);
      ASSERT_TRUE(b.Allocate());
      Mark(b);
      std::unique_ptr<Buffer> ref(b.Clone(1));
      ASSERT_TRUE(b.ConvertFormat(depth, t.layout, t.order, true)) << t.layout << " " << depth;
      ASSERT_EQ(b.GetPlaneCount(), t.n);
      ASSERT_EQ(b.GetChannelOrder(), t.order);
      for (u32 k = 0; k < t.n; ++k)
        for (u32 y = 0; y < h; ++y)
          for (u32 x = 0; x < w; ++x) {
            // Order 6: R in lane 2, G in 1, B in 0, A in 3.
            const u32 c = t.channels[k], lane = c == 3 ? 3 : 2 - c;
            ASSERT_NEAR(Unit(b, k, x, y), Unit(*ref, 0, 4 * x + lane, y), 1e-6f)
                << "layout " << t.layout << " order " << t.order << " depth " << depth << " plane " << k << " x " << x;
          }
    }
  }
}

// Each pattern's 2 x 2 cell from the R, G and B planes, at an odd width and
// height (the last row is an even row), from three planes or, when asked,
// four; a pattern outside 1-4 or a four-plane buffer not asked for fails.
TEST(BayerPattern, EveryPatternsCellFromItsPlanes) {
  // Plane of (even row, even x), (even row, odd x), (odd row, even x), (odd row, odd x).
  const u32 cell[5][4] = {{}, {1, 2, 0, 1}, {2, 1, 1, 0}, {0, 1, 1, 2}, {1, 0, 2, 1}};
  for (u32 layout : {6u, 1u}) {
    for (u32 pattern = 1; pattern <= 4; ++pattern) {
      Buffer b(5, 3, true, 4, layout, layout == 6 ? 25 : 1, false, false);
      ASSERT_TRUE(b.Allocate());
      for (u32 p = 0; p < b.GetPlaneCount(); ++p)
        for (u32 y = 0; y < 3; ++y)
          for (u32 x = 0; x < 5; ++x) {
            const u16 v = u16(1000 * p + 10 * y + x);
            std::memcpy(Row(b, p, y) + 2 * x, &v, 2);
          }
      if (layout == 1) {
        EXPECT_FALSE(b.ToBayerMosaic(pattern, false, false));
        EXPECT_EQ(b.GetPlaneCount(), 4u);
      }
      ASSERT_TRUE(b.ToBayerMosaic(pattern, false, layout == 1)) << layout << " " << pattern;
      ASSERT_EQ(b.GetPlaneCount(), 1u);
      EXPECT_EQ(b.GetChannelMask(0), 512u);
      for (u32 y = 0; y < 3; ++y)
        for (u32 x = 0; x < 5; ++x) {
          u16 v;
          std::memcpy(&v, Row(b, 0, y) + 2 * x, 2);
          EXPECT_EQ(v, 1000 * cell[pattern][(y & 1) * 2 + (x & 1)] + 10 * y + x) << pattern << " at " << x << "," << y;
        }
    }
  }
  Buffer b(4, 2, true, k8, 6, 25, false, false);
  ASSERT_TRUE(b.Allocate());
  EXPECT_FALSE(b.ToBayerMosaic(5, false, false));
  EXPECT_EQ(b.GetLayout(), 6u);
}

// Three- and four-sample pixels of every foreign sample size, in another
// order, into buffers of every sample size: the samples land in the
// buffer's order as the buffer's own conversion would put them, and a
// missing fourth sample is opaque.
TEST(ImportSamples, ThreeAndFourSamplePixelsOfEverySampleSize) {
  const u32 w = 7, h = 2;
  for (u32 foreign : {k8, kFloat, 3u, 4u}) {
    for (i32 kind : {2, 3}) {
      // The foreign pixels as a buffer of that depth (order 6), then taken
      // apart into tight rows of kind's samples.
      Buffer src(w, h, false, foreign, 1, 6, false, false);
      ASSERT_TRUE(src.Allocate());
      const u32 bps = src.GetBytesPerSample();
      for (u32 y = 0; y < h; ++y)
        for (u32 i = 0; i < 4 * w; ++i) {
          const float v = float((i * 53 + y * 31) % 256) / 255.0f;
          if (foreign == k8) Row(src, 0, y)[i] = u8((i * 53 + y * 31) % 256);
          else if (foreign == kFloat) PutF(src, 0, i, y, v);
          else if (foreign == 4) { const u16 s = u16((i * 53 + y * 31) % 256 * 257); std::memcpy(Row(src, 0, y) + 2 * i, &s, 2); }
        }
      if (foreign == 3) {
        // Half samples from float ones.
        Buffer f(w, h, false, kFloat, 1, 6, false, false);
        ASSERT_TRUE(f.Allocate());
        for (u32 y = 0; y < h; ++y)
          for (u32 i = 0; i < 4 * w; ++i) PutF(f, 0, i, y, float((i * 53 + y * 31) % 256) / 256.0f);
        ASSERT_TRUE(f.ConvertDepth(3));
        for (u32 y = 0; y < h; ++y) std::memcpy(Row(src, 0, y), Row(f, 0, y), 8 * w);
      }
      const u32 per = kind == 2 ? 3 : 4;
      std::vector<u8> mem(per * bps * w * h);
      for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x)
          std::memcpy(mem.data() + (y * w + x) * per * bps, Row(src, 0, y) + 4 * x * bps, per * bps);
      for (u32 depth : {k8, kFloat, 3u, 4u}) {
        Buffer b(w, h, false, depth, 1, 1, false, false);
        ASSERT_TRUE(b.Allocate());
        Buffer::SForeignImage f;
        f.kind = kind;
        f.depth = foreign;
        f.channelOrder = 6;
        f.rows = mem.data();
        f.stride = per * bps * w;
        ASSERT_TRUE(b.ImportFromMemory(f)) << foreign << " " << kind << " " << depth;
        std::unique_ptr<Buffer> want(src.Clone(1));
        if (kind == 2)
          for (u32 y = 0; y < h; ++y)
            for (u32 x = 0; x < w; ++x) {
              u8* a = Row(*want, 0, y) + (4 * x + 3) * bps;
              if (foreign == k8) *a = 255;
              else if (foreign == kFloat) PutF(*want, 0, 4 * x + 3, y, 1.0f);
              else { const u16 one = foreign == 3 ? 0x3C00 : 0xFFFF; std::memcpy(a, &one, 2); }
            }
        ASSERT_TRUE(want->ConvertFormat(depth, 1, 1, false));
        for (u32 y = 0; y < h; ++y)
          ASSERT_EQ(0, std::memcmp(Row(b, 0, y), Row(*want, 0, y), b.GetRowBytes()))
              << "foreign " << foreign << " kind " << kind << " buffer " << depth << " row " << y;
      }
    }
  }
}

// Kinds 1 and 2 at every target depth from buffers of every depth in
// another order: the buffer's pixels as its own conversion to that depth
// and order 1 gives them, with or without the fourth sample.
TEST(ExportSamples, ThreeAndFourSamplesAtEveryDepth) {
  const u32 w = 7, h = 2;
  for (u32 from : {k8, kFloat, 3u, 4u}) {
    Buffer b(w, h, false, kFloat, 1, 6, false, false);
    ASSERT_TRUE(b.Allocate());
    for (u32 y = 0; y < h; ++y)
      for (u32 i = 0; i < 4 * w; ++i) PutF(b, 0, i, y, float((i * 53 + y * 31) % 256) / 255.0f);
    ASSERT_TRUE(b.ConvertDepth(from));
    for (u32 to : {k8, kFloat, 3u, 4u}) {
      std::unique_ptr<Buffer> want(b.Clone(1));
      ASSERT_TRUE(want->ConvertFormat(to, 1, 1, false));
      const u32 bps = want->GetBytesPerSample();
      for (i32 kind : {1, 2}) {
        const u32 per = kind == 1 ? 3 : 4, stride = per * bps * w;
        std::vector<u8> mem(stride * h + 64, 0xCD);
        Buffer::SForeignExport e;
        e.kind = kind;
        e.depth = to;
        e.rows = mem.data();
        e.stride = i32(stride);
        ASSERT_TRUE(b.ExportToMemory(e));
        for (u32 y = 0; y < h; ++y)
          for (u32 x = 0; x < w; ++x)
            ASSERT_EQ(0, std::memcmp(mem.data() + y * stride + x * per * bps, Row(*want, 0, y) + 4 * x * bps, per * bps))
                << "from " << from << " to " << to << " kind " << kind << " pixel " << x << "," << y;
        for (u64 i = u64(stride) * h; i < mem.size(); ++i) ASSERT_EQ(mem[i], 0xCD);
      }
    }
  }
}

// The encoding matrix works on canonical channels: packed pixels in
// another order, or planes, give the same Y Cb Cr as order 1 packed.
TEST(LayoutMatrix, EncodingIsTheSameInEveryOrderAndStorage) {
  const double encode[12] = {0.299, 0.587, 0.114, 0, -0.168736, -0.331264, 0.5, 0.5, 0.5, -0.418688, -0.081312, 0.5};
  const u32 w = 6, h = 2;
  auto make = [&](bool planar, u32 order) {
    auto b = std::make_unique<Buffer>(w, h, false, k8, 1, 1, false, false);
    EXPECT_TRUE(b->Allocate());
    for (u32 y = 0; y < h; ++y)
      for (u32 i = 0; i < 4 * w; ++i) Row(*b, 0, y)[i] = u8((i * 53 + y * 31) % 256);
    EXPECT_TRUE(b->SetMatrix(encode, false));
    EXPECT_TRUE(b->ConvertFormat(k8, 1, order, planar));
    return b;
  };
  std::unique_ptr<Buffer> ref = make(false, 1);
  ASSERT_TRUE(ref->ConvertLayout(3, false));
  for (bool planar : {false, true})
    for (u32 order : {6u, 13u, 24u}) {
      std::unique_ptr<Buffer> b = make(planar, order);
      ASSERT_TRUE(b->ConvertLayout(3, false)) << planar << " " << order;
      ASSERT_TRUE(b->ConvertFormat(k8, 3, 1, false));
      for (u32 y = 0; y < h; ++y)
        EXPECT_EQ(0, std::memcmp(Row(*b, 0, y), Row(*ref, 0, y), 4 * w)) << planar << " " << order;
    }
}
