// Depth conversion and constant fills of whole planes.
#include <cstring>

#include "tinctor/framebuffer/FastFrameBuffer.h"
#include "tinctor/framebuffer/HalfFloat.h"
#include "tinctor/framebuffer/RecipeBuilders.h"

namespace {

// clamp(v, 0, 1) with NaN to 0, times max, truncated; exact in double.
u32 ScaledSample(float v, u32 max) {
  const double c = v > 0.0f ? (v < 1.0f ? double(v) : 1.0) : 0.0;
  // Truncation means only inputs of 1.0 and above reach max: 0.5 with max 255 gives 127.5 and
  // stores 127.
  return u32(c * max);
}

// Writes one sample of the buffer's depth; returns its size.
u32 PutSample(u8* at, u32 depth, float v) {
  if (depth == fastfb::kDepth8) {
    *at = u8(ScaledSample(v, 255));
    return 1;
  }
  // Float samples are stored as given, with no clamp, so 2.0 stays 2.0 here while the integer
  // depths would store their maximum.
  if (depth == fastfb::kDepthFloat) {
    std::memcpy(at, &v, 4);
    return 4;
  }
  const u16 s = depth == fastfb::kDepthHalf ? fastfb::FloatToHalfFlushed(v)
                                            : u16(ScaledSample(v, fastfb::MaxSampleValue(depth)));
  std::memcpy(at, &s, 2);
  return 2;
}

}  // namespace

// Asking for the current depth succeeds at once, whatever the state; a real change needs an
// allocated buffer. Samples of equal size are converted within the present geometry, others go
// through Redescribe and a second buffer.
bool CMvFastFrameBuffer::ConvertDepth(u32 depth) {
  if (depth != 0 && depth == m_depth) return true;
  if (!fastfb::IsValidDepth(depth) || m_state != kAllocated) return false;
  COpRecipe* recipe = fastfb::BuildConvertDepthRecipe(m_depth, depth, nullptr);
  if (!recipe) return false;
  // Taken before Redescribe, which gives this buffer its new sample size.
  const u32 oldBytes = m_bytesPerSample, newBytes = fastfb::BytesPerSample(depth);

  if (oldBytes == newBytes) {
    bool ok = true;
    // A working copy's shared planes are converted into new ones.
    const u8* sources[4];
    Tinctor::CMvSharedBuffer* held[4];
    if (m_deferred) {
      ok = AppendRecipe(recipe);
    } else if ((ok = SeparateSharedPlanes(sources, held))) {
      for (u32 i = 0; i < m_planeCount; ++i) recipe->Apply(GetPlaneData(i), sources[i], m_planeUnits);
      // Released only after the loop, since the sources are read until the last plane is
      // converted.
      for (auto*& p : held) DropPlane(p);
    }
    delete recipe;
    if (ok) m_depth = depth;
    return ok;
  }

  // From here on this buffer has the new form, and the returned one holds the old pixels until
  // they are converted and it is deleted.
  CMvFastFrameBuffer* previous =
      Redescribe(m_width, m_height, m_planar, depth, m_layout, m_channelOrder, m_bottomUp, m_mirrored, true);
  if (!previous) {
    delete recipe;
    return false;
  }
  bool ok = true;
  if (m_deferred) {
    ok = AppendRecipe(recipe);
  } else {
    const u64 oldUnits = previous->m_strideUnits, newUnits = m_strideUnits;
    for (u32 i = 0; i < m_planeCount; ++i) {
      u8* dst = GetPlaneData(i);
      const u8* src = previous->GetPlaneData(i);
      // Cross-multiplied to avoid division: equal products mean both strides hold the same number
      // of samples, padding included, so the plane converts in one run. One-byte to four-byte
      // samples with 25 and 100 units gives 100 on both sides.
      if (oldUnits * newBytes == newUnits * oldBytes) {
        recipe->Apply(dst, src, previous->m_planeUnits);
        continue;
      }
      // Counted in source units and limited by the shorter row. From one to two bytes with 26 old
      // and 50 new units, 50 < 52, so 25 source units are read and exactly 50 written.
      const u32 count = newUnits * oldBytes < oldUnits * newBytes ? u32(newUnits * oldBytes / newBytes) : u32(oldUnits);
      for (u32 y = 0; y < m_height; ++y)
        recipe->Apply(dst + u64(y) * m_lineStride, src + u64(y) * previous->m_lineStride, count);
    }
  }
  delete previous;
  delete recipe;
  return ok;
}

// The caller owns the recipes and must delete them. A null entry means either an unselected
// channel or a failed build, so FillChannels compares them with the mask.
void CMvFastFrameBuffer::BuildFillRecipes(COpRecipe* recipes[4], u32 channelMask, float c0, float c1, float c2,
                                          float c3) const {
  for (u32 i = 0; i < 4; ++i) recipes[i] = nullptr;
  const float values[4] = {c0, c1, c2, c3};
  if (!m_planar) {
    u32 lanes[4];
    if (fastfb::GetOrderLanes(fastfb::RelativeOrder(m_channelOrder, 1), lanes) != 4) return;
    u8 pattern[16] = {};
    u8 keep[16];
    // Bits set in keep preserve the buffer's bytes; each selected sample clears its own. With
    // one-byte samples and only lane 3 selected, keep is FF FF FF 00, four times over.
    std::memset(keep, 0xFF, sizeof keep);
    u32 selected = 0;
    for (u32 k = 0; k < 4; ++k) {
      if (!(channelMask & (1u << k))) continue;
      ++selected;
      for (u32 pixel = 0; pixel < 16; pixel += m_pixelBytes) {
        u8* at = pattern + pixel + lanes[k] * m_bytesPerSample;
        const u32 size = PutSample(at, m_depth, values[k]);
        std::memset(keep + (at - pattern), 0, size);
      }
    }
    if (selected == 0) return;
    // With all four channels selected nothing old survives, so the plain overwrite needs no keep
    // mask.
    recipes[0] = selected == 4 ? fastfb::BuildFillRecipe(pattern, nullptr) : fastfb::BuildFillRecipe(keep, pattern);
    return;
  }
  for (u32 k = 0; k < m_channelCount && k < 4; ++k) {
    if (!(channelMask & (1u << k))) continue;
    u8 pattern[16];
    // One plane holds one channel, so the value fills all 16 bytes: sixteen one-byte samples,
    // eight of two bytes or four floats.
    for (u32 at = 0; at < 16;) at += PutSample(pattern + at, m_depth, values[k]);
    recipes[k] = fastfb::BuildFillRecipe(pattern, nullptr);
  }
}

bool CMvFastFrameBuffer::FillChannels(u32 channelMask, float c0, float c1, float c2, float c3) {
  if ((channelMask & 15) == 0) return true;
  if (m_state != kAllocated) return false;
  COpRecipe* recipes[4];
  BuildFillRecipes(recipes, channelMask, c0, c1, c2, c3);
  bool ok = true;
  if (!m_planar) {
    if (!recipes[0]) return false;
    if (m_deferred)
      ok = AppendRecipe(recipes[0]);
    else
      recipes[0]->Apply(GetPlaneData(0), recipes[0]->inPlace ? nullptr : GetPlaneData(0), m_planeUnits);
    delete recipes[0];
    return ok;
  }
  // Checked before the first write, so a missing recipe leaves every plane untouched. Mask bits
  // beyond the channel count are ignored.
  for (u32 k = 0; k < 4; ++k) {
    if ((channelMask & (1u << k)) && k < m_channelCount && !recipes[k]) ok = false;
  }
  for (u32 k = 0; k < 4; ++k) {
    if (ok && recipes[k]) recipes[k]->Apply(GetPlaneData(k), nullptr, m_planeUnits);
    delete recipes[k];
  }
  return ok;
}

bool CMvFastFrameBuffer::ClearToDefault() {
  if (m_state != kAllocated) return false;
  switch (m_channelCount) {
    case 1:
      // The mask names just the channels that exist: 1, 3, 7 or 15 for one to four of them. The
      // last channel of two or four gets 1.0.
      return FillChannels(1, m_layout == 17 ? 1.0f : 0.0f, 0, 0, 0);
    case 2:
      return FillChannels(3, 0, 1.0f, 0, 0);
    case 3:
      return FillChannels(7, 0, 0, 0, 0);
    case 4:
      return FillChannels(15, 0, 0, 0, 1.0f);
    default:
      return false;
  }
}
