// The memory lane of each canonical channel of a four-channel order.
#pragma once

#include "tinctor/framebuffer/SampleFormat.h"

namespace fastfb {

// lanes[k]: the lane that holds canonical channel k. False unless the order
// has four channels.
inline bool ChannelLanes(u32 order, u32 lanes[4]) {
  const u32 relative = RelativeOrder(order, 1);
  return relative && GetOrderLanes(relative, lanes) == 4;
}

}  // namespace fastfb
