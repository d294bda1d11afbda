// Channel order and packed or planar storage.
#include <cstring>
#include <memory>

#include "FastFrameBufferRows.h"
#include "tinctor/framebuffer/FastFrameBuffer.h"
#include "tinctor/framebuffer/RecipeBuilders.h"

namespace {

using Recipe = CMvFastFrameBuffer::COpRecipe;
using RecipePtr = std::unique_ptr<Recipe>;
using fastfb_rows::OpaqueRow;
using fastfb_rows::RowPtr;
using fastfb_rows::ZeroRow;

}  // namespace

// Planar pixels, and packed ones under relabelOnly, just get a new order code. Otherwise the
// pixels are moved by the swizzle that leads from the old order to the new one, either at once or
// by recording it. The new code is stored last, so a refused change leaves the old order in force.
bool CMvFastFrameBuffer::SetChannelOrder(u32 order, bool relabelOnly) {
  if (m_state == kUnset) return false;
  if (order == m_channelOrder) return true;
  u32 lanes[4];
  const u32 n = fastfb::GetOrderLanes(order, lanes);
  if (m_planar || relabelOnly) {
    // Relabelling moves nothing, so the new order must name as many channels as the buffer has.
    if (n == 0 || n != m_channelCount) return false;
    if (!m_planar && (order < 1 || order > 24)) return false;
    m_channelOrder = order;
    return true;
  }
  if (m_state != kAllocated) return false;
  const u32 relative = fastfb::RelativeOrder(m_channelOrder, order);
  if (relative == 0) return false;
  RecipePtr swizzle(fastfb::BuildSwizzleRecipe(relative, m_depth));
  if (!swizzle) return false;
  if (m_deferred) {
    if (!AppendRecipe(swizzle.get())) return false;
  } else {
    // A working copy's shared plane is swizzled into a new one.
    const u8* sources[4];
    Tinctor::CMvSharedBuffer* held[4];
    // The sources still point at the old pixels, so a held plane may be dropped only after the
    // swizzle has read it.
    if (!SeparateSharedPlanes(sources, held)) return false;
    swizzle->Apply(GetPlaneData(0), sources[0], m_planeUnits);
    for (auto*& p : held) DropPlane(p);
  }
  m_channelOrder = order;
  return true;
}

// Both directions build their recipe before Redescribe swaps in the new layout; a recipe that
// cannot be built leaves the buffer as it was. Afterwards the old pixels are read from previous.
bool CMvFastFrameBuffer::SetPlanar(bool planar) {
  if (m_state != kAllocated) return false;
  if (planar == m_planar) return true;
  const u32 family = fastfb::LayoutFamily(m_layout);
  const u32 layout = family;  // the four-channel layout of each family has the family's code
  const u32 oldLayout = m_layout;

  if (planar) {
    RecipePtr split(fastfb::BuildDeinterleaveRecipe(m_depth, false));
    if (!split) return false;
    std::unique_ptr<CMvFastFrameBuffer> previous(
        Redescribe(m_width, m_height, true, m_depth, layout, fastfb::ResizeOrder(m_channelOrder, 4), m_bottomUp,
                   m_mirrored, true));
    if (!previous) return false;
    const u8* src = previous->GetPlaneData(0);
    // Plane c holds canonical channel c, which sits at lane lanes[c].
    u32 lanes[4], planeOfLane[4];
    fastfb::GetOrderLanes(m_channelOrder, lanes);
    // This inverts the channel-to-lane table: lanes {1, 2, 3, 0} give planeOfLane {3, 0, 1, 2}, so
    // lane 0 is written to plane 3.
    for (u32 c = 0; c < 4; ++c) planeOfLane[lanes[c] & 3] = c;
    // One call can split the whole image only if four plane rows are exactly as long as one packed
    // row, for instance 4 and 16 units. With any other padding the rows would drift, so each is
    // split from its own start.
    if (4 * m_strideUnits == previous->m_strideUnits) {
      u8* dst[4];
      for (u32 k = 0; k < 4; ++k) dst[k] = GetPlaneData(planeOfLane[k]);
      split->Apply(dst, src, previous->m_planeUnits);
    } else {
      for (u32 y = 0; y < m_height; ++y) {
        u8* dst[4];
        for (u32 k = 0; k < 4; ++k) dst[k] = GetPlaneData(planeOfLane[k]) + u64(y) * m_lineStride;
        split->Apply(dst, src + u64(y) * previous->m_lineStride, previous->m_strideUnits);
      }
    }
    return true;
  }

  // Planar to packed: each output lane reads a plane, an opaque row or a
  // zero row. Stand-in rows cover a whole old row, so that every lane may
  // be read as far as the plane rows are.
  const u32 standInBytes = m_lineStride + 128;
  RowPtr opaque = OpaqueRow(m_depth, standInBytes), zero = ZeroRow(standInBytes);
  if (!opaque || !zero) return false;
  enum { kOpaque = 4, kZero = 5 };
  // Source of each lane: a plane index, kOpaque or kZero.
  u32 from[4];
  u32 order = fastfb::ResizeOrder(m_channelOrder, 4);
  // The first plane whose mask has the bit wins. A channel no plane holds yields kZero and comes
  // out as zeros. The masks are read here while the buffer still has its planar description.
  auto planeOfBit = [&](u32 bit) {
    for (u32 i = 0; i < m_planeCount; ++i)
      if (m_channelMasks[i] & bit) return i;
    return u32(kZero);
  };
  switch (oldLayout) {
    case 1: case 2: case 3: case 4: case 5:
    case 6: case 7: case 8: case 9: case 10: {
      // Lane j takes the plane of the channel the order puts there.
      u32 lanes[4];
      fastfb::GetOrderLanes(order, lanes);
      // Channels beyond the stored planes become opaque. With three planes and lanes {2, 1, 0, 3},
      // from becomes {2, 1, 0, kOpaque}.
      for (u32 c = 0; c < 4; ++c) from[lanes[c] & 3] = c < m_planeCount ? c : u32(kOpaque);
      break;
    }
    case 11:
      // From here on the cases name the source of each lane directly, so the order is set to 1
      // instead of being taken from the old one.
      from[0] = planeOfBit(8), from[1] = kOpaque, from[2] = planeOfBit(32), from[3] = kOpaque, order = 1;
      break;
    case 12:
      from[0] = kOpaque, from[1] = planeOfBit(128), from[2] = planeOfBit(256), from[3] = kOpaque, order = 1;
      break;
    case 13:
      // One plane feeds three lanes, which repeats its value in each of them.
      from[0] = from[1] = from[2] = planeOfBit(512), from[3] = planeOfBit(1024), order = 1;
      break;
    case 14:
      from[0] = kZero, from[1] = planeOfBit(16), from[2] = kZero, from[3] = planeOfBit(1024), order = 1;
      break;
    case 15:
      from[0] = from[1] = from[2] = 0, from[3] = kOpaque, order = 1;
      break;
    case 16:
      from[0] = kZero, from[1] = 0, from[2] = kZero, from[3] = kOpaque, order = 1;
      break;
    case 17:
      from[0] = from[1] = from[2] = kZero, from[3] = 0, order = 1;
      break;
    default:
      return false;
  }
  if (order == 0) return false;
  RecipePtr merge(fastfb::BuildInterleaveRecipe(m_depth, from[3] == kOpaque));
  if (!merge) return false;
  std::unique_ptr<CMvFastFrameBuffer> previous(
      Redescribe(m_width, m_height, false, m_depth, layout, order, m_bottomUp, m_mirrored, true));
  if (!previous) return false;
  const u32 oldUnits = previous->m_strideUnits, oldStride = previous->m_lineStride;
  const u8* base[4];
  for (u32 k = 0; k < 4; ++k)
    base[k] = from[k] == kOpaque ? opaque.get() : from[k] == kZero ? zero.get() : previous->GetPlaneData(from[k]);
  u8* dst = GetPlaneData(0);
  if (4 * oldUnits == m_strideUnits && from[0] < 4 && from[1] < 4 && from[2] < 4) {
    merge->Apply(dst, base, previous->m_planeUnits);
    return true;
  }
  // Units read from each plane row, bounded by the shorter side. Old rows of 8 units and a packed
  // row of 16 give 16 / 4 = 4, which fills the packed row without running past it.
  const u32 count = (4 * oldUnits < m_strideUnits ? 4 * oldUnits : m_strideUnits) / 4;
  for (u32 y = 0; y < m_height; ++y) {
    const u8* rows[4];
    for (u32 k = 0; k < 4; ++k) rows[k] = from[k] >= 4 ? base[k] : base[k] + u64(y) * oldStride;
    merge->Apply(dst + u64(y) * m_lineStride, rows, count);
  }
  return true;
}
