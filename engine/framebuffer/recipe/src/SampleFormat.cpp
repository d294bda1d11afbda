/*
 * Answers questions about layout and channel-order codes from two constant tables indexed by the
 * code itself. Row 0 of each stands for an invalid code, so bad input ends as a count, bit or
 * order of 0. The order functions turn codes into lanes, work on the lanes and search the table
 * for the matching code.
 */
#include "tinctor/framebuffer/SampleFormat.h"

namespace fastfb {
namespace {

constexpr u32 X = kUnusedLane;
// Entry i of a row is the lane that holds canonical channel i. Codes 1..24 order four channels,
// 25..30 three, 31 and 32 two, and 33 one.
constexpr u32 kOrders[kOrderCount + 1][4] = {
    {X, X, X, X},  // 0: invalid
    {0, 1, 2, 3}, {1, 0, 2, 3}, {0, 2, 1, 3}, {2, 0, 1, 3}, {1, 2, 0, 3}, {2, 1, 0, 3},
    {0, 1, 3, 2}, {1, 0, 3, 2}, {0, 3, 1, 2}, {3, 0, 1, 2}, {1, 3, 0, 2}, {3, 1, 0, 2},
    {0, 2, 3, 1}, {2, 0, 3, 1}, {0, 3, 2, 1}, {3, 0, 2, 1}, {2, 3, 0, 1}, {3, 2, 0, 1},
    {1, 2, 3, 0}, {2, 1, 3, 0}, {1, 3, 2, 0}, {3, 1, 2, 0}, {2, 3, 1, 0}, {3, 2, 1, 0},
    {0, 1, 2, X}, {1, 0, 2, X}, {0, 2, 1, X}, {2, 0, 1, X}, {1, 2, 0, X}, {2, 1, 0, X},
    {0, 1, X, X}, {1, 0, X, X},
    {0, X, X, X},
};

// The bits stand in canonical channel order, padded with 0 past the channel count.
struct SLayout {
  u32 channels;
  u32 bits[4];
  u32 family;
};
constexpr u32 A = kChannelAlpha;
constexpr SLayout kLayouts[kLayoutCount + 1] = {
    {0, {0, 0, 0, 0}, 0},
    {4, {1, 2, 4, A}, 1},          {4, {8, 16, 32, A}, 2},     {4, {64, 128, 256, A}, 3},
    {4, {64, 128, 256, A}, 4},     {4, {64, 128, 256, A}, 5},  {3, {1, 2, 4, 0}, 1},
    {3, {8, 16, 32, 0}, 2},        {3, {64, 128, 256, 0}, 3},  {3, {64, 128, 256, 0}, 4},
    {3, {64, 128, 256, 0}, 5},     {2, {8, 32, 0, 0}, 2},      {2, {128, 256, 0, 0}, 3},
    {2, {512, A, 0, 0}, 1},        {2, {16, A, 0, 0}, 2},      {1, {512, 0, 0, 0}, 1},
    {1, {16, 0, 0, 0}, 2},         {1, {A, 0, 0, 0}, 1},
};

}  // namespace

u32 LayoutChannelCount(u32 layout) { return layout <= kLayoutCount ? kLayouts[layout].channels : 0; }

u32 LayoutChannelBit(u32 layout, u32 k) { return layout <= kLayoutCount && k < 4 ? kLayouts[layout].bits[k] : 0; }

u32 LayoutFamily(u32 layout) { return layout <= kLayoutCount ? kLayouts[layout].family : 0; }

// Channel 1 is green or lightness in these four layouts.
u32 LumaPlaneIndex(u32 layout) { return layout == 1 || layout == 2 || layout == 6 || layout == 7 ? 1 : 0; }

// The order must have as many lanes as the layout has channels.
bool IsValidLayoutOrder(u32 layout, u32 order) {
  if (layout >= 1 && layout <= 5) return order >= 1 && order <= 24;
  if (layout >= 6 && layout <= 10) return order >= 25 && order <= 30;
  if (layout >= 11 && layout <= 14) return order == 31 || order == 32;
  if (layout >= 15 && layout <= 17) return order == 33;
  return false;
}

u32 GetOrderLanes(u32 order, u32 lanes[4]) {
  // An unknown code falls to row 0, giving four unused lanes and a count of 0.
  if (order > kOrderCount) order = 0;
  u32 n = 0;
  for (u32 i = 0; i < 4; ++i) {
    lanes[i] = kOrders[order][i];
    if (lanes[i] != X) ++n;
  }
  return n;
}

u32 OrderFromLanes(const u32 lanes[4], u32 n) {
  for (u32 code = 1; code <= kOrderCount; ++code) {
    bool same = true;
    // Compares all four entries, so a two-lane order cannot match the start of a longer one.
    for (u32 i = 0; i < 4 && same; ++i) same = kOrders[code][i] == (i < n ? lanes[i] : X);
    if (same) return code;
  }
  return 0;
}

u32 ResizeOrder(u32 order, u32 n) {
  u32 lanes[4];
  const u32 m = GetOrderLanes(order, lanes);
  if (m == 0 || n == 0 || n > 4) return 0;
  if (n == m) return order;
  u32 out[4] = {X, X, X, X};
  if (n > m) {
    for (u32 i = 0; i < m; ++i) out[i] = lanes[i];
    // Added channels take the lanes of their own index: code 32, lanes {1, 0}, grown to four
    // becomes {1, 0, 2, 3}, code 2.
    for (u32 i = m; i < n; ++i) out[i] = i;
  } else {
    u32 k = 0;
    for (u32 i = 0; i < m; ++i)
      if (lanes[i] < n) out[k++] = lanes[i];
  }
  return OrderFromLanes(out, n);
}

u32 RelativeOrder(u32 a, u32 b) {
  u32 la[4], lb[4];
  const u32 n = GetOrderLanes(a, la);
  if (n == 0 || n != GetOrderLanes(b, lb)) return 0;
  u32 r[4] = {X, X, X, X};
  // With a = 5, lanes {1, 2, 0, 3}, and b = 6, lanes {2, 1, 0, 3}, r becomes {0, 2, 1, 3}, code 3.
  for (u32 c = 0; c < n; ++c) r[lb[c]] = la[c];
  return OrderFromLanes(r, n);
}

}  // namespace fastfb
