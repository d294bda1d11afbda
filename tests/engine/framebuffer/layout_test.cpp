// Channel order and packed or planar storage.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "fastfb_test_util.h"
#include "tinctor/framebuffer/RecipeBuilders.h"

using Buffer = CMvFastFrameBuffer;
using fastfb_test::Row;

namespace {

// Multiplying by 29 alone would repeat after 256 bytes; the XOR with i >> 5 breaks that. With seed
// 1 in plane 0, byte 0 is 1 and byte 256 is 9.
void Scribble(Buffer& b, u32 seed) {
  for (u32 p = 0; p < b.GetPlaneCount(); ++p)
    for (u64 i = 0; i < b.GetPlaneBytes(); ++i) b.GetPlaneData(p)[i] = u8((i * 29 + p * 71 + seed) ^ (i >> 5));
}

// Sample (lane or plane k) of pixel x of row y as raw bits.
u32 Sample(const Buffer& b, u32 k, u32 x, u32 y) {
  // Packed storage is taken to have four lanes a pixel: with 2-byte samples, lane 1 of pixel 3
  // lies at 3 * 4 * 2 + 2 = 26. Samples narrower than 4 bytes land in the low bytes of the zeroed
  // value, which relies on little-endian order.
  const u32 bytes = b.GetBytesPerSample();
  const u8* at = b.IsPlanar() ? Row(b, k, y) + u64(x) * bytes : Row(b, 0, y) + u64(x) * 4 * bytes + k * bytes;
  u32 v = 0;
  std::memcpy(&v, at, bytes);
  return v;
}

}  // namespace

TEST(ChannelOrder, PackedSwizzlesPlanarRelabels) {
  Buffer b(5, 2, false, 1, 1, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  Scribble(b, 1);
  // Clone(1) gives the reference its own planes, so it keeps the old pixels while b changes.
  std::unique_ptr<Buffer> ref(b.Clone(1));
  ASSERT_TRUE(b.SetChannelOrder(6, false));
  EXPECT_EQ(b.GetChannelOrder(), 6u);
  for (u32 x = 0; x < 5; ++x) {
    EXPECT_EQ(Sample(b, 0, x, 1), Sample(*ref, 2, x, 1));
    EXPECT_EQ(Sample(b, 1, x, 1), Sample(*ref, 1, x, 1));
    EXPECT_EQ(Sample(b, 2, x, 1), Sample(*ref, 0, x, 1));
    EXPECT_EQ(Sample(b, 3, x, 1), Sample(*ref, 3, x, 1));
  }
  // With true as second argument only the label changes: lane 0 still holds what was lane 2 before
  // the first swizzle. Order 25 is refused even as a label, since this buffer has four channels.
  ASSERT_TRUE(b.SetChannelOrder(1, true));
  EXPECT_EQ(Sample(b, 0, 0, 0), Sample(*ref, 2, 0, 0));
  EXPECT_FALSE(b.SetChannelOrder(25, true));

  Buffer planar(5, 2, true, 1, 6, 25, false, false);
  ASSERT_TRUE(planar.Allocate());
  Scribble(planar, 2);
  std::unique_ptr<Buffer> pref(planar.Clone(1));
  // Planar channels are told apart by the order alone, so the new order leaves the plane bytes as
  // they were. A four-channel order on three planes fails.
  ASSERT_TRUE(planar.SetChannelOrder(30, false));
  for (u32 p = 0; p < 3; ++p) EXPECT_EQ(0, std::memcmp(planar.GetPlaneData(p), pref->GetPlaneData(p), planar.GetPlaneBytes()));
  EXPECT_FALSE(planar.SetChannelOrder(6, false));
  Buffer unset;
  EXPECT_FALSE(unset.SetChannelOrder(6, false));
}

TEST(ChannelOrder, EveryFourChannelOrderAtEveryDepthSize) {
  // The depths bring different sample sizes, and 9 pixels leave a remainder after whole 16-byte
  // units: at one byte a sample a row is 36 bytes, two units and 4 bytes.
  for (u32 depth : {1u, 2u, 3u, 4u, 10u}) {
    for (u32 order = 2; order <= 24; ++order) {
      Buffer b(9, 2, false, depth, 1, 1, false, false);
      ASSERT_TRUE(b.Allocate());
      Scribble(b, order);
      std::unique_ptr<Buffer> ref(b.Clone(1));
      ASSERT_TRUE(b.SetChannelOrder(order, false)) << order;
      u32 lanes[4];
      Buffer::GetOrderLanes(order, lanes);
      // The reference is in order 1, where lane c is canonical channel c. lanes[c] says where that
      // channel sits after the swizzle; for order 6 that is 2, 1, 0, 3.
      for (u32 c = 0; c < 4; ++c)
        for (u32 x = 0; x < 9; ++x) ASSERT_EQ(Sample(b, lanes[c], x, 1), Sample(*ref, c, x, 1)) << depth << " " << order;
    }
  }
}

TEST(Planar, RoundTripsOverDepthsOrdersAndWidths) {
  for (u32 depth : {1u, 2u, 3u, 4u, 8u}) {
    for (u32 order : {1u, 6u, 4u, 13u, 24u}) {
      // 17 and 33 go one pixel past a multiple of 16, and 1 stays below a full group, so the
      // handling of row ends is exercised along with whole groups.
      for (u32 width : {1u, 16u, 17u, 33u, 64u}) {
        Buffer b(width, 3, false, depth, 1, order, true, false);
        ASSERT_TRUE(b.Allocate());
        Scribble(b, width + order);
        std::unique_ptr<Buffer> ref(b.Clone(1));
        ASSERT_TRUE(b.SetPlanar(true));
        ASSERT_TRUE(b.IsPlanar());
        EXPECT_EQ(b.GetChannelOrder(), order);
        EXPECT_TRUE(b.IsBottomUp());
        // Plane c holds canonical channel c, from packed lane lanes[c].
        u32 lanes[4];
        Buffer::GetOrderLanes(order, lanes);
        for (u32 c = 0; c < 4; ++c)
          for (u32 y = 0; y < 3; ++y)
            for (u32 x = 0; x < width; ++x)
              ASSERT_EQ(Sample(b, c, x, y), Sample(*ref, lanes[c], x, y)) << depth << " " << order << " " << width;
        // Going back must restore the same lane order, because the order label survived the planar
        // stage. The comparison covers GetRowBytes() of each row.
        ASSERT_TRUE(b.SetPlanar(false));
        EXPECT_EQ(b.GetLayout(), 1u);
        EXPECT_EQ(b.GetChannelOrder(), order);
        for (u32 y = 0; y < 3; ++y) ASSERT_EQ(0, std::memcmp(Row(b, 0, y), Row(*ref, 0, y), b.GetRowBytes()));
      }
    }
  }
}

TEST(Planar, StandInRowsFillMissingLanes) {
  // One row per planar layout: what it starts as, the packed layout it must become, and the origin
  // of each packed lane. For layout 11, {0, 8, 1, 8} puts its two planes in lanes 0 and 2 and
  // fills lanes 1 and 3 with opaque.
  struct {
    u32 layout, order, depth;
    u32 expectLayout;
    // Per lane: 0..3 a plane, 8 opaque, 9 zero.
    u32 lanes[4];
  } cases[] = {
      {6, 30, 1, 1, {2, 1, 0, 8}},  {6, 25, 2, 1, {0, 1, 2, 8}}, {8, 25, 3, 3, {0, 1, 2, 8}},
      {12, 31, 1, 3, {8, 0, 1, 8}}, {11, 31, 4, 2, {0, 8, 1, 8}}, {13, 31, 10, 1, {0, 0, 0, 1}},
      {14, 31, 1, 2, {9, 0, 9, 1}}, {15, 33, 8, 1, {0, 0, 0, 8}}, {16, 33, 2, 2, {9, 0, 9, 8}},
      {17, 33, 3, 1, {9, 9, 9, 0}},
  };
  for (const auto& c : cases) {
    for (u32 width : {3u, 40u}) {
      Buffer b(width, 2, true, c.depth, c.layout, c.order, false, false);
      ASSERT_TRUE(b.Allocate());
      Scribble(b, c.layout);
      std::unique_ptr<Buffer> ref(b.Clone(1));
      ASSERT_TRUE(b.SetPlanar(false)) << c.layout;
      EXPECT_EQ(b.GetLayout(), c.expectLayout);
      // Layouts up to 10 carry an order that can be extended to four lanes; the ones above, with
      // orders 31 and 33, come out in order 1.
      EXPECT_EQ(b.GetChannelOrder(), c.layout <= 10 ? Buffer::ResizeOrder(c.order, 4) : 1u);
      // Opaque is 1.0 in the sample's own encoding: 0x3F800000 as a 32-bit float, 0x3C00 as a
      // half, and the largest code for integer depths.
      const u32 opaque = c.depth == 2 ? 0x3F800000u : c.depth == 3 ? 0x3C00u : Buffer::MaxSampleValue(c.depth);
      for (u32 k = 0; k < 4; ++k)
        for (u32 y = 0; y < 2; ++y)
          for (u32 x = 0; x < width; ++x) {
            // Planes are read from the clone, since b no longer has them after the merge.
            const u32 want = c.lanes[k] == 8 ? opaque : c.lanes[k] == 9 ? 0 : Sample(*ref, c.lanes[k], x, y);
            ASSERT_EQ(Sample(b, k, x, y), want) << c.layout << " lane " << k << " x " << x;
          }
    }
  }
}

namespace {

// i counts samples, not pixels: channel lane c of pixel x is at 4 * x + c.
float GetF(const Buffer& b, u32 i, u32 y) {
  float v;
  std::memcpy(&v, Row(b, 0, y) + 4 * i, 4);
  return v;
}

}  // namespace

TEST(ConvertFormat, RoundTripsOverLayoutsOrdersStorageAndDepths) {
  struct STarget {
    bool planar;
    u32 layout, order;
  };
  // 48 four-channel targets, 6 three-plane orders and 3 further layouts make 57, each tried at
  // four depths.
  std::vector<STarget> targets;
  for (u32 order = 1; order <= 24; ++order) {
    targets.push_back({false, 1, order});
    targets.push_back({true, 1, order});
  }
  for (u32 order = 25; order <= 30; ++order) targets.push_back({true, 6, order});
  targets.push_back({false, 3, 1});
  targets.push_back({true, 3, 6});
  targets.push_back({true, 8, 25});
  for (u32 depth : {1u, 2u, 3u, 4u}) {
    for (const auto& t : targets) {
      Buffer b(9, 2, false, 2, 1, 1, false, false);
      ASSERT_TRUE(b.Allocate());
      for (u32 y = 0; y < 2; ++y)
        for (u32 i = 0; i < 36; ++i) {
          // Multiples of 1/255 survive 8 bits without loss, and 16 bits too, because 65535 is 255
          // * 257. Sample 7 of row 0 is 259 % 256 = 3, so 3/255.
          const float v = float((i * 37 + y * 11) % 256) / 255.0f;
          std::memcpy(Row(b, 0, y) + 4 * i, &v, 4);
        }
      std::unique_ptr<Buffer> ref(b.Clone(1));
      ASSERT_TRUE(b.ConvertFormat(depth, t.layout, t.order, t.planar))
          << depth << " " << t.layout << " " << t.order << " " << t.planar;
      EXPECT_EQ(b.GetDepth(), depth);
      EXPECT_EQ(b.GetLayout(), t.layout);
      EXPECT_EQ(b.GetChannelOrder(), t.order);
      EXPECT_EQ(b.IsPlanar(), t.planar);
      ASSERT_TRUE(b.ConvertFormat(2, 1, 1, false)) << depth << " " << t.layout << " " << t.order;
      // A half near 1 has steps of about 0.0005, so it can't meet the tolerance used for the other
      // depths.
      const float tolerance = depth == 3 ? 1e-3f : 1e-6f;
      // Of the targets, layouts 6 and 8 have no fourth channel. Its values are lost on the way out
      // and return as 1.0; layouts 1 and 3 must bring them back.
      const bool threeChannels = t.layout >= 6;
      for (u32 y = 0; y < 2; ++y)
        for (u32 i = 0; i < 36; ++i) {
          const float want = (threeChannels && i % 4 == 3) ? 1.0f : GetF(*ref, i, y);
          ASSERT_NEAR(GetF(b, i, y), want, tolerance)
              << depth << " layout " << t.layout << " order " << t.order << " planar " << t.planar << " at " << i;
        }
    }
  }
}

TEST(ConvertFormat, PlanarRgbGainsOpaqueAlphaAndFailuresChangeNothing) {
  Buffer b(5, 2, true, 1, 6, 25, false, false);
  ASSERT_TRUE(b.Allocate());
  // The planes hold 40, 80 and 120, so a mix-up of channels shows in the floats: 40/255 in lane 0
  // and 120/255 in lane 2.
  for (u32 p = 0; p < 3; ++p) std::memset(b.GetPlaneData(p), int(40 * (p + 1)), b.GetPlaneBytes());
  ASSERT_TRUE(b.ConvertFormat(2, 1, 1, false));
  for (u32 x = 0; x < 5; ++x) {
    EXPECT_FLOAT_EQ(GetF(b, 4 * x, 1), 40 / 255.0f);
    EXPECT_FLOAT_EQ(GetF(b, 4 * x + 2, 1), 120 / 255.0f);
    EXPECT_EQ(GetF(b, 4 * x + 3, 1), 1.0f);
  }
  // The depth step succeeds, the layout step cannot: nothing changes.
  u8* plane = b.GetPlaneData(0);
  EXPECT_FALSE(b.ConvertFormat(3, 17, 33, false));
  EXPECT_FALSE(b.ConvertFormat(3, 2, 1, false));
  // Depth, layout and even the plane pointer must be the old ones: a failed conversion may not
  // leave the buffer half converted or in new storage.
  EXPECT_EQ(b.GetDepth(), 2u);
  EXPECT_EQ(b.GetPlaneData(0), plane);
  EXPECT_EQ(b.GetLayout(), 1u);

  Buffer four(4, 2, true, 1, 1, 1, false, false);
  ASSERT_TRUE(four.Allocate());
  std::memset(four.GetPlaneData(3), 0x77, four.GetPlaneBytes());
  u8* alpha = four.GetPlaneData(3);
  ASSERT_TRUE(four.ConvertLayout(17, false));
  EXPECT_EQ(four.GetPlaneCount(), 1u);
  // The alpha plane itself is kept as the single remaining plane; equal pointers prove that
  // nothing was copied.
  EXPECT_EQ(four.GetPlaneData(0), alpha);
  EXPECT_EQ(four.GetChannelMask(0), 1024u);
  EXPECT_EQ(four.GetChannelOrder(), 33u);
}

TEST(BayerMosaic, PlanesMergeIntoThePatternsRows) {
  for (bool reuse : {false, true}) {
    Buffer b(3, 3, true, 1, 6, 25, false, false);
    ASSERT_TRUE(b.Allocate());
    // The hundreds digit names the plane, the tens the row and the units the column, with 222 as
    // the largest value, so a byte tells its origin.
    for (u32 p = 0; p < 3; ++p)
      for (u32 y = 0; y < 3; ++y)
        for (u32 x = 0; x < 3; ++x) Row(b, p, y)[x] = u8(100 * p + 10 * y + x);
    u8* green = b.GetPlaneData(1);
    ASSERT_TRUE(b.ToBayerMosaic(3, reuse, false));
    EXPECT_EQ(b.GetLayout(), 15u);
    EXPECT_EQ(b.GetChannelOrder(), 33u);
    EXPECT_EQ(b.GetPlaneCount(), 1u);
    EXPECT_EQ(b.GetBayerPattern(), 3u);
    // With reuse the mosaic is built inside the green plane; otherwise it gets a plane of its own.
    EXPECT_EQ(b.GetPlaneData(0) == green, reuse);
    // R G R / G B G / R G R.
    const u32 planeAt[3][3] = {{0, 1, 0}, {1, 2, 1}, {0, 1, 0}};
    // Pixel (1, 0) comes from green: 100 * 1 + 10 * 0 + 1 = 101.
    for (u32 y = 0; y < 3; ++y)
      for (u32 x = 0; x < 3; ++x) EXPECT_EQ(Row(b, 0, y)[x], u8(100 * planeAt[y][x] + 10 * y + x)) << x << "," << y;
    // On a finished mosaic, asking for the same pattern succeeds and asking for another fails,
    // since the discarded samples are gone.
    EXPECT_TRUE(b.ToBayerMosaic(3, false, false));
    EXPECT_FALSE(b.ToBayerMosaic(2, false, false));
  }
  Buffer up(4, 4, true, 1, 6, 25, true, false);
  ASSERT_TRUE(up.Allocate());
  // Bottom-up rows are refused.
  EXPECT_FALSE(up.ToBayerMosaic(1, false, false));
}

TEST(ExportInto, SameFormatSharesAndTurnsRows) {
  Buffer b(4, 3, false, 1, 1, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  for (u32 y = 0; y < 3; ++y) std::memset(Row(b, 0, y), int(y + 1), b.GetLineStride());
  Buffer same(4, 3, false, 1, 1, 1, false, false);
  ASSERT_TRUE(b.ExportInto(&same, false, false));
  // Equal format and row direction let the target share the plane without a copy.
  EXPECT_EQ(same.GetPlaneData(0), b.GetPlaneData(0));
  Buffer turned(4, 3, false, 1, 1, 1, true, false);
  ASSERT_TRUE(b.ExportInto(&turned, false, false));
  EXPECT_NE(turned.GetPlaneData(0), b.GetPlaneData(0));
  EXPECT_TRUE(turned.IsBottomUp());
  // The turned target has its own plane with the rows reversed: its row 0 holds the 3 from source
  // row 2, while the source keeps its 1.
  EXPECT_EQ(Row(turned, 0, 0)[0], 3);
  EXPECT_EQ(Row(b, 0, 0)[0], 1);
  Buffer flagged(4, 3, false, 1, 1, 1, true, false);
  // With true as last argument the target shares the plane despite the different row direction.
  ASSERT_TRUE(b.ExportInto(&flagged, false, true));
  EXPECT_EQ(flagged.GetPlaneData(0), b.GetPlaneData(0));
  Buffer other(4, 3, false, 2, 1, 1, false, false);
  EXPECT_FALSE(b.ExportInto(&other, false, false));
}

TEST(ConvertFormat, FourTwoTwoToRgbaInterpolatesChromaAndDecodes) {
  const u32 w = 8;
  for (u32 depth : {2u, 4u}) {
    Buffer f(w, 2, false, 2, 4, 1, false, false);
    ASSERT_TRUE(f.Allocate());
    // Y Cb Cr A; odd pixels carry no chroma, as a 4:2:2 import leaves them.
    float px[w][4];
    for (u32 x = 0; x < w; ++x) {
      px[x][0] = 0.3f + 0.05f * x;
      px[x][1] = x % 2 ? 0.0f : 0.4f + 0.03f * x;
      px[x][2] = x % 2 ? 0.0f : 0.6f - 0.04f * x;
      px[x][3] = 1.0f;
    }
    for (u32 y = 0; y < 2; ++y) std::memcpy(Row(f, 0, y), px, sizeof px);
    // Three rows of Y, Cb, Cr and offset. The offsets cancel chroma at its centre of 0.5: 1.5748 /
    // 2 = 0.7874, and (0.1873 + 0.4681) / 2 = 0.3277.
    const double m[12] = {1, 0, 1.5748, -0.7874, 1, -0.1873, -0.4681, 0.32770, 1, 1.8556, 0, -0.9278};
    f.SetMatrix(m, true);
    std::unique_ptr<Buffer> b(f.Clone(1));
    ASSERT_TRUE(b->ConvertDepth(depth));
    ASSERT_TRUE(b->ConvertFormat(2, 1, 6, false)) << depth;
    EXPECT_EQ(b->GetLayout(), 1u);
    EXPECT_EQ(b->GetChannelOrder(), 6u);
    // Stops before the last pixel: 7 is odd and has no right-hand neighbour to average with.
    for (u32 x = 0; x + 1 < w; ++x) {
      // Odd pixels take the mean of the even ones beside them. At x = 1, cb is (0.4 + 0.46) / 2 =
      // 0.43, not the stored 0.
      const double cb = x % 2 ? (px[x - 1][1] + px[x + 1][1]) / 2 : px[x][1];
      const double cr = x % 2 ? (px[x - 1][2] + px[x + 1][2]) / 2 : px[x][2];
      const double y = px[x][0];
      const double rgb[3] = {y + 1.5748 * cr - 0.7874, y - 0.1873 * cb - 0.4681 * cr + 0.3277, y + 1.8556 * cb - 0.9278};
      // Depth 4 rounds the input to 16-bit codes, and the matrix enlarges that error.
      const float tolerance = depth == 4 ? 1e-4f : 1e-5f;
      // BGRA lanes.
      for (u32 c = 0; c < 3; ++c) EXPECT_NEAR(GetF(*b, 4 * x + (2 - c), 1), rgb[c], tolerance) << depth << " " << x << " " << c;
      EXPECT_NEAR(GetF(*b, 4 * x + 3, 1), 1.0f, tolerance);
    }
  }
}

// Swizzle codes are the four-lane orders 2..24: the identity, the shorter
// orders and codes past the table name no permutation of four lanes and get
// no recipe at any depth.
TEST(ChannelOrder, SwizzleCodesOutsideTheFourLanePermutationsAreRefused) {
  for (u32 depth = 1; depth <= 11; ++depth) {
    for (u32 code : {0u, 1u, 25u, 28u, 30u, 31u, 32u, 33u, 34u, 100u, 0xFFFFFFFFu}) {
      std::unique_ptr<Buffer::COpRecipe> r(fastfb::BuildSwizzleRecipe(code, depth));
      EXPECT_EQ(r, nullptr) << "code " << code << " depth " << depth;
    }
    // The counterpart: all 23 permutations must yield a recipe at the same depths, so the refusals
    // above can't come from the depth.
    for (u32 code = 2; code <= 24; ++code) {
      std::unique_ptr<Buffer::COpRecipe> r(fastfb::BuildSwizzleRecipe(code, depth));
      EXPECT_NE(r, nullptr) << "code " << code << " depth " << depth;
    }
  }
}
