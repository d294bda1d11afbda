// The codes of fast-frame-buffer samples: depths, layouts and channel
// orders, and the arithmetic on them that kernels and buffers share.
#pragma once

#include "tinctor/foundation/MvTypes.h"

namespace fastfb {

enum : u32 {
  kDepth8 = 1,
  kDepthFloat = 2,
  kDepthHalf = 3,
  kDepth16 = 4,  // 5 .. 11: 15 .. 9 significant bits
  kDepthLast = 11,
};

enum : u32 {
  kChannelR = 1,
  kChannelG = 2,
  kChannelB = 4,
  kChannelHue = 8,
  kChannelLightness = 16,
  kChannelSaturation = 32,
  kChannelY = 64,
  kChannelCb = 128,
  kChannelCr = 256,
  kChannelMosaic = 512,
  kChannelAlpha = 1024,
};

inline constexpr u32 kLayoutCount = 17;
inline constexpr u32 kOrderCount = 33;
inline constexpr u32 kUnusedLane = 255;

inline bool IsValidDepth(u32 depth) { return depth >= 1 && depth <= kDepthLast; }
inline bool IsIntegerDepth16(u32 depth) { return depth >= kDepth16 && depth <= kDepthLast; }
// 1 for 8-bit, 4 for float, 2 for all others.
inline u32 BytesPerSample(u32 depth) { return depth == kDepth8 ? 1 : depth == kDepthFloat ? 4 : 2; }
// 255 for 8-bit, 0xFFFFF >> code for the 16-bit codes, 0 for float and half.
inline u32 MaxSampleValue(u32 depth) {
  if (depth == kDepth8) return 255;
  if (IsIntegerDepth16(depth)) return 0xFFFFFu >> depth;
  return 0;
}
// Significant bits of the integer depths (8, or 20 - code); 0 otherwise.
inline u32 SampleBits(u32 depth) {
  if (depth == kDepth8) return 8;
  if (IsIntegerDepth16(depth)) return 20 - depth;
  return 0;
}
inline u32 AlignmentFor(u32 depth) { return depth == kDepthFloat ? 128 : 64; }

// Layouts 1..17; 0 for anything else.
u32 LayoutChannelCount(u32 layout);
// The channel bit of canonical channel k (0..3) of a layout, 0 past its count.
u32 LayoutChannelBit(u32 layout, u32 k);
u32 LayoutFamily(u32 layout);
u32 LumaPlaneIndex(u32 layout);
bool IsValidLayoutOrder(u32 layout, u32 order);

// Channel count of the order (0 for an invalid code); lanes past it are 255.
u32 GetOrderLanes(u32 order, u32 lanes[4]);
// Lanes beyond n count as 255; 0 when the combination is not a code.
u32 OrderFromLanes(const u32 lanes[4], u32 n);
u32 ResizeOrder(u32 order, u32 n);
// The order r with r[lane of c in b] = lane of c in a: entry j names the lane
// of a that holds what b keeps at lane j. 0 when the channel counts differ.
u32 RelativeOrder(u32 a, u32 b);

}  // namespace fastfb
