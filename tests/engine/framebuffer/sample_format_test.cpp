/*
 * Checks the arithmetic and lookups behind depth, channel-order and layout codes against fixed
 * values and against each other. GetOrderLanes turns an order into lanes and OrderFromLanes turns
 * lanes back into an order, so the two are tested as inverses, and RelativeOrder is judged by the
 * lanes its result decodes to. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "tinctor/framebuffer/SampleFormat.h"

using namespace fastfb;

TEST(SampleFormat, DepthHelpers) {
  struct {
    u32 depth, bytes, max, alignment;
  } cases[] = {
      {1, 1, 255, 64},  {2, 4, 0, 128},  {3, 2, 0, 64},    {4, 2, 65535, 64},
      {5, 2, 32767, 64}, {8, 2, 4095, 64}, {10, 2, 1023, 64}, {11, 2, 511, 64},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BytesPerSample(c.depth), c.bytes) << c.depth;
    // The float depths 2 and 3 have no integer maximum and report 0.
    EXPECT_EQ(MaxSampleValue(c.depth), c.max) << c.depth;
    EXPECT_EQ(AlignmentFor(c.depth), c.alignment) << c.depth;
  }
}

TEST(SampleFormat, EveryOrderRoundTripsThroughItsLanes) {
  for (u32 order = 1; order <= kOrderCount; ++order) {
    u32 lanes[4];
    const u32 n = GetOrderLanes(order, lanes);
    // 4! = 24 orders use four lanes and 3! = 6 use three; then come two with two lanes and one
    // with a single lane.
    EXPECT_EQ(n, order <= 24 ? 4u : order <= 30 ? 3u : order <= 32 ? 2u : 1u) << order;
    for (u32 i = n; i < 4; ++i) EXPECT_EQ(lanes[i], kUnusedLane);
    EXPECT_EQ(OrderFromLanes(lanes, n), order);
  }
  u32 lanes[4];
  EXPECT_EQ(GetOrderLanes(0, lanes), 0u);
  EXPECT_EQ(GetOrderLanes(34, lanes), 0u);
  const u32 repeated[4] = {0, 0, 1, 2};
  EXPECT_EQ(OrderFromLanes(repeated, 4), 0u);
  const u32 bgra[4] = {2, 1, 0, 3};
  EXPECT_EQ(OrderFromLanes(bgra, 4), 6u);
  EXPECT_EQ(OrderFromLanes(bgra, 3), 30u);  // lanes past n count as unused
}

TEST(SampleFormat, ResizeOrder) {
  struct {
    u32 order, n, expected;
  } cases[] = {
      {30, 4, 6},   // BGR gains alpha at the next lane
      {6, 3, 30},   // BGRA loses alpha (lane 3)
      {10, 3, 25},  // lanes 3 0 1 2: the channel at lane 3 goes, the others move up
      {25, 1, 33},  {33, 4, 1}, {32, 3, 26}, {6, 4, 6}, {0, 3, 0}, {1, 0, 0}, {1, 5, 0},
  };
  // Order 0, or a count of 0 or 5, gives 0, and an unchanged count gives the same order back.
  for (const auto& c : cases) EXPECT_EQ(ResizeOrder(c.order, c.n), c.expected) << c.order << " to " << c.n;
}

TEST(SampleFormat, RelativeOrderMapsLanes) {
  // Against the identity each order gives its own lanes.
  for (u32 order = 1; order <= 24; ++order) EXPECT_EQ(RelativeOrder(order, 1), order);
  // Entry j of RelativeOrder(a, b) names the lane of a holding b's lane j.
  for (u32 a = 1; a <= 24; ++a)
    for (u32 b = 1; b <= 24; ++b) {
      u32 la[4], lb[4], r[4];
      GetOrderLanes(a, la);
      GetOrderLanes(b, lb);
      ASSERT_EQ(GetOrderLanes(RelativeOrder(a, b), r), 4u);
      // With a = 6 (lanes 2 1 0 3) and b = 10 (lanes 3 0 1 2), r becomes 1 0 3 2, which is order
      // 8.
      for (u32 c = 0; c < 4; ++c) EXPECT_EQ(r[lb[c]], la[c]) << a << " " << b;
    }
  EXPECT_EQ(RelativeOrder(6, 30), 0u);  // channel counts differ
  EXPECT_EQ(RelativeOrder(30, 25), 30u);
}

TEST(SampleFormat, LayoutPairsAndFamilies) {
  EXPECT_TRUE(IsValidLayoutOrder(1, 24));
  EXPECT_FALSE(IsValidLayoutOrder(1, 25));
  EXPECT_TRUE(IsValidLayoutOrder(10, 30));
  EXPECT_FALSE(IsValidLayoutOrder(11, 30));
  EXPECT_TRUE(IsValidLayoutOrder(14, 32));
  EXPECT_TRUE(IsValidLayoutOrder(17, 33));
  EXPECT_FALSE(IsValidLayoutOrder(18, 33));
  EXPECT_EQ(LayoutChannelCount(12), 2u);
  EXPECT_EQ(LayoutChannelBit(13, 0), u32(kChannelMosaic));
  EXPECT_EQ(LayoutChannelBit(13, 1), u32(kChannelAlpha));
  EXPECT_EQ(LayoutFamily(9), 4u);
  EXPECT_EQ(LumaPlaneIndex(7), 1u);
  EXPECT_EQ(LumaPlaneIndex(8), 0u);
}
