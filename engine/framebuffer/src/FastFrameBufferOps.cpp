// Flips, per-channel powers, clamps and inversion, the channel range,
// private planes and the replay of recorded recipes.
#include <cfloat>
#include <cstring>
#include <memory>
#include <new>

#include "tinctor/foundation/MvHeap.h"
#include "PlaneBuffer.h"
#include "tinctor/framebuffer/FastFrameBuffer.h"
#include "tinctor/framebuffer/OpChain.h"
#include "tinctor/framebuffer/PixelRecipeBuilders.h"
#include "tinctor/framebuffer/RecipeBuilders.h"
#include "tinctor/kernels/memory.h"

namespace {

using Recipe = CMvFastFrameBuffer::COpRecipe;
using RecipePtr = std::unique_ptr<Recipe>;

// These depths can hold values outside 0 to 1, so the clamps may not skip them on the strength of
// CoversUnit.
bool IsFloatLike(u32 depth) { return depth == fastfb::kDepthFloat || depth == fastfb::kDepthHalf; }

// The row length travels in place of a source pointer.
const void* LengthArg(u32 bytes) { return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(bytes)); }

// Runs (scratch <- buffer: to float), (scratch <- scratch: work),
// (buffer <- scratch: back) in place, or records the three.
bool RunThroughFloat(CMvFastFrameBuffer& dst, CMvFastFrameBuffer& src, RecipePtr work, u32 planeMask, bool record) {
  const u32 depth = src.GetDepth();
  RecipePtr to(fastfb::BuildConvertDepthRecipe(depth, fastfb::kDepthFloat, nullptr));
  RecipePtr back(fastfb::BuildConvertDepthRecipe(fastfb::kDepthFloat, dst.GetDepth(), nullptr));
  // A null work recipe is refused here, so callers can pass on a builder's result unchecked.
  if (!to || !back || !work) return false;
  if (record) return dst.AppendRecipe(to.get()) && dst.AppendRecipe(work.get()) && dst.AppendRecipe(back.get());
  // In the steps below 0 is the destination, 1 the source and 4 a scratch row, with the written
  // buffer named first. The recipes are released to this chain, whereas RunRecipes leaves its own
  // with their list.
  CMvFastFrameBuffer::COpChain chain(&dst, &src, nullptr, planeMask, true);
  chain.AddStep(4, 1, to.release());
  chain.AddStep(4, 4, work.release());
  chain.AddStep(0, 4, back.release());
  return chain.Run(false);
}

// Integer samples stand for 0 to 1, so limits that enclose this range cannot change them: -0.5 to
// 1 does, 0 to 0.9 does not. A NaN limit fails the comparison and the clamp is built.
bool CoversUnit(float lo, float hi) { return lo <= 0.0f && hi >= 1.0f; }

}  // namespace

// In each mode bit 2 moves pixels and bit 1 toggles the orientation flag; 3 does both. Toggling a
// flag needs no pixels and works on a buffer that is only described, while moving needs an
// allocated one. All recipes are built before the first row changes.
bool CMvFastFrameBuffer::Flip(u32 verticalMode, u32 horizontalMode) {
  if (verticalMode == 0 && horizontalMode == 0) return true;
  if (m_state == kUnset || verticalMode > 3 || horizontalMode > 3) return false;
  const bool moveV = verticalMode & 2, moveH = horizontalMode & 2;
  if ((moveV || moveH) && m_state != kAllocated) return false;
  if (moveV || moveH) {
    RecipePtr mirror, shift, swap;
    if (moveH) {
      mirror.reset(fastfb::BuildMirrorRecipe(m_depth, m_planar, false));
      if (!mirror) return false;
      // The mirror runs over the whole stride, so the padding ends up in front of the pixels and
      // the row has to be moved back to its start.
      if (m_lineStride != m_rowBytes) {
        shift.reset(fastfb::BuildCopyRecipe(false, true, m_rowBytes & 63));
        if (!shift) return false;
      }
    }
    if (moveV) {
      swap.reset(fastfb::BuildMirrorRecipe(m_depth, m_planar, true));
      if (!swap) return false;
    }
    const u32 pad = m_lineStride - m_rowBytes;
    // The shift recipe takes whole 64-byte blocks here and was built with the remaining bytes as
    // its tail. A row of 200 bytes gives 12 units, or 192 bytes, and a tail of 8; one of 40 bytes
    // gives 0 and takes the memmove, which copes with the overlap.
    const u32 shiftUnits = (m_rowBytes / 16) & ~3u;
    auto mirrorRow = [&](u8* row) {
      mirror->Apply(row, LengthArg(m_lineStride), m_strideUnits);
      if (shift) {
        if (shiftUnits)
          shift->Apply(row, row + pad, shiftUnits);
        else
          std::memmove(row, row + pad, m_rowBytes);
      }
    };
    for (u32 p = 0; p < m_planeCount; ++p) {
      u8* plane = GetPlaneData(p);
      if (!moveV) {
        for (u32 y = 0; y < m_height; ++y) mirrorRow(plane + u64(y) * m_lineStride);
        continue;
      }
      // Rows are exchanged in pairs from the outside in. With height 5 these are 0 and 4, then 1
      // and 3.
      for (u32 i = 0; i < m_height / 2; ++i) {
        u8* a = plane + u64(i) * m_lineStride;
        u8* b = plane + u64(m_height - 1 - i) * m_lineStride;
        if (moveH) {
          mirrorRow(a);
          mirrorRow(b);
        }
        swap->Apply(a, b, m_strideUnits);
      }
      // The middle row of an odd height has no partner, so the loop above never mirrored it.
      if (moveH && (m_height & 1)) mirrorRow(plane + u64(m_height / 2) * m_lineStride);
    }
  }
  // The flags change last, after every path that can fail.
  if (verticalMode & 1) m_bottomUp = !m_bottomUp;
  if (horizontalMode & 1) m_mirrored = !m_mirrored;
  return true;
}

// Other depths and planar buffers are refused rather than converted, unlike in ClampChannels,
// which can go through float.
bool CMvFastFrameBuffer::ApplyPowers(float p0, float p1, float p2, u32 fourthLane) {
  if (m_state != kAllocated || m_planar || m_depth != fastfb::kDepthFloat) return false;
  RecipePtr power(fastfb::BuildPowerRecipe(m_channelOrder, p0, p1, p2, fourthLane));
  if (!power) return false;
  if (m_deferred) return AppendRecipe(power.get());
  power->Apply(GetPlaneData(0), GetPlaneData(0), m_planeUnits);
  return true;
}

bool CMvFastFrameBuffer::ClampChannels(float min0, float max0, float min1, float max1, float min2, float max2,
                                       float min3, float max3) {
  if (m_state != kAllocated || m_planar) return false;
  // Nothing is recorded on a deferred buffer either when the limits cannot alter a sample.
  if (!IsFloatLike(m_depth) && CoversUnit(min0, max0) && CoversUnit(min1, max1) && CoversUnit(min2, max2) &&
      CoversUnit(min3, max3))
    return true;
  RecipePtr clamp(
      fastfb::BuildClampRecipe(m_depth, m_channelOrder, min0, max0, min1, max1, min2, max2, min3, max3));
  // A null recipe is no failure yet: the clamp is then tried in float, with conversions before and
  // after it.
  if (clamp) {
    if (m_deferred) return AppendRecipe(clamp.get());
    clamp->Apply(GetPlaneData(0), GetPlaneData(0), m_planeUnits);
    return true;
  }
  RecipePtr floatClamp(fastfb::BuildClampRecipe(fastfb::kDepthFloat, m_channelOrder, min0, max0, min1, max1, min2,
                                                max2, min3, max3));
  return RunThroughFloat(*this, *this, std::move(floatClamp), 15, m_deferred);
}

// Leaves this buffer's pixels alone and hands the caller a new buffer to own, or null on failure.
// If the limits cannot alter a sample, the result is a clone that shares the planes, so no pixels
// are copied.
CMvFastFrameBuffer* CMvFastFrameBuffer::ClampedCopy(float min0, float max0, float min1, float max1, float min2,
                                                    float max2, float min3, float max3) const {
  if (m_state != kAllocated || m_planar) return nullptr;
  if (!IsFloatLike(m_depth) && CoversUnit(min0, max0) && CoversUnit(min1, max1) && CoversUnit(min2, max2) &&
      CoversUnit(min3, max3))
    return Clone(2);
  std::unique_ptr<CMvFastFrameBuffer> copy(Clone(0));
  if (!copy || !copy->Allocate()) return nullptr;
  // The chain takes its source as non-const, but this buffer is only read from.
  CMvFastFrameBuffer& self = const_cast<CMvFastFrameBuffer&>(*this);
  RecipePtr clamp(
      fastfb::BuildClampRecipe(m_depth, m_channelOrder, min0, max0, min1, max1, min2, max2, min3, max3));
  if (clamp) {
    // In deferred mode the clamp is recorded on the copy, not on this buffer.
    if (m_deferred) return copy->AppendRecipe(clamp.get()) ? copy.release() : nullptr;
    clamp->Apply(copy->GetPlaneData(0), GetPlaneData(0), m_planeUnits);
    return copy.release();
  }
  RecipePtr floatClamp(fastfb::BuildClampRecipe(fastfb::kDepthFloat, m_channelOrder, min0, max0, min1, max1, min2,
                                                max2, min3, max3));
  if (!RunThroughFloat(*copy, self, std::move(floatClamp), 15, m_deferred)) return nullptr;
  return copy.release();
}

// Packed pixels are inverted through a byte mask that picks the lanes; planar ones use a full mask
// and pick whole planes instead. Only the low four bits of channelMask count, and none of them set
// is a success without work.
bool CMvFastFrameBuffer::InvertChannels(u32 channelMask) {
  if (m_state != kAllocated) return false;
  if ((channelMask & 15) == 0) return true;
  u8 mask[16] = {};
  if (m_planar) {
    std::memset(mask, 0xFF, sizeof mask);
  } else {
    u32 lanes[4];
    const u32 n = fastfb::GetOrderLanes(m_channelOrder, lanes);
    // Half samples are inverted in float, four bytes a sample there.
    const u32 sample = m_depth == fastfb::kDepthHalf ? 4 : m_bytesPerSample;
    for (u32 k = 0; k < n; ++k) {
      if (!(channelMask & (1u << k))) continue;
      // The pattern repeats for every pixel in the 16 bytes. Lane 2 covers bytes 2, 6, 10 and 14
      // at one byte a sample, and bytes 8 to 11 at four.
      for (u32 pixel = 0; pixel < 16; pixel += 4 * sample) std::memset(mask + pixel + lanes[k] * sample, 0xFF, sample);
    }
  }
  const bool half = m_depth == fastfb::kDepthHalf;
  RecipePtr invert(fastfb::BuildInvertRecipe(half ? fastfb::kDepthFloat : m_depth, mask));
  if (!invert) return false;
  if (!half) {
    if (m_deferred) return AppendRecipe(invert.get());
    if (!m_planar) {
      invert->Apply(GetPlaneData(0), GetPlaneData(0), m_planeUnits);
      return true;
    }
    for (u32 k = 0; k < m_planeCount; ++k)
      if (channelMask & (1u << k)) invert->Apply(GetPlaneData(k), GetPlaneData(k), m_planeUnits);
    return true;
  }
  return RunThroughFloat(*this, *this, std::move(invert), channelMask & 15, m_deferred);
}

// The row is 80 floats, 40 minima followed by 40 maxima. When called with null it allocates the
// row, which the caller must release with AlignedFree, and it returns null if that fails.
float* CMvFastFrameBuffer::InitMinMaxRow(float* row) {
  if (!row) row = static_cast<float*>(AlignedAlloc(320));
  if (row) fastfb::InitMinMaxRow(row);
  return row;
}

// Reports the first three canonical channels of packed float or half pixels, whatever lanes they
// sit in. Any output pointer may be null.
bool CMvFastFrameBuffer::GetChannelRange(float* min0, float* max0, float* min1, float* max1, float* min2, float* max2,
                                         bool firstRowOnly) {
  if (m_state != kAllocated || m_planar || !IsFloatLike(m_depth)) return false;
  float* mins[3] = {min0, min1, min2};
  float* maxs[3] = {max0, max1, max2};
  // Starting from reversed extremes lets the first value replace both ends. If nothing is folded
  // in, the minimum stays above the maximum.
  float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  u32 lanes[4];
  fastfb::GetOrderLanes(m_channelOrder, lanes);
  // Canonical channel of each lane.
  u32 channelOfLane[4] = {4, 4, 4, 4};
  for (u32 c = 0; c < 4; ++c)
    if (lanes[c] < 4) channelOfLane[lanes[c]] = c;
  auto fold = [&](u32 lane, float v) {
    const u32 c = channelOfLane[lane & 3];
    // Drops the fourth channel and lanes the order does not assign, which keep the value 4.
    if (c >= 3) return;
    if (v < lo[c]) lo[c] = v;
    if (v > hi[c]) hi[c] = v;
  };
  bool ok = true;
  // The first-row shortcut reads floats; half buffers scan in full.
  if (firstRowOnly && m_depth == fastfb::kDepthFloat) {
    const float* row = reinterpret_cast<const float*>(GetPlaneData(0));
    // Infinities and NaN fail these comparisons and do not count towards the range.
    for (u32 i = 0; i < 4 * m_width; ++i)
      if (row[i] > -FLT_MAX && row[i] < FLT_MAX) fold(i & 3, row[i]);
  } else {
    RecipePtr minmax(fastfb::BuildMinMaxRecipe(m_depth));
    RecipePtr toFloat;
    // Without a scan for half samples, each row is widened to float first; both recipes are
    // needed, so a missing conversion discards the scan too.
    if (!minmax && m_depth == fastfb::kDepthHalf) {
      minmax.reset(fastfb::BuildMinMaxRecipe(fastfb::kDepthFloat));
      toFloat.reset(fastfb::BuildConvertDepthRecipe(fastfb::kDepthHalf, fastfb::kDepthFloat, nullptr));
      if (!toFloat) minmax.reset();
    }
    if (!minmax) return false;
    if (m_deferred) {
      // Only the scan is recorded, so the outputs receive the starting extremes here; the real
      // values arise when RunRecipes replays it into its statistics buffer.
      ok = AppendRecipe(minmax.get());
    } else {
      float* stats = InitMinMaxRow(nullptr);
      u8* scratch = toFloat ? static_cast<u8*>(AlignedAlloc(u64(2) * m_lineStride + 256)) : nullptr;
      if (!stats || (toFloat && !scratch)) {
        AlignedFree(stats);
        AlignedFree(scratch);
        return false;
      }
      const u8* plane = GetPlaneData(0);
      if (!toFloat && m_lineStride == m_rowBytes) {
        minmax->Apply(stats, plane, m_planeUnits);
      } else {
        for (u32 y = 0; y < m_height; ++y) {
          const u8* row = plane + u64(y) * m_lineStride;
          if (toFloat) {
            toFloat->Apply(scratch, row, m_strideUnits);
            // A widened row takes twice the units of the half row it came from.
            minmax->Apply(stats, scratch, 2 * m_strideUnits);
          } else {
            minmax->Apply(stats, row, m_strideUnits);
          }
        }
      }
      // The same number of slots is left out at the end of each half of the statistics. Padding of
      // 32 bytes with 4-byte samples makes 8, so k stops before 32. The low two bits of k give the
      // lane.
      const u32 padFloats = (m_lineStride - m_rowBytes) / m_bytesPerSample;
      for (u32 k = m_width < 8 ? 8 : 0; k + padFloats < 40; ++k) {
        fold(k & 3, stats[k]);
        fold(k & 3, stats[40 + k]);
      }
      AlignedFree(stats);
      AlignedFree(scratch);
    }
  }
  for (u32 c = 0; c < 3; ++c) {
    if (mins[c]) *mins[c] = lo[c];
    if (maxs[c]) *maxs[c] = hi[c];
  }
  return ok;
}

// Gives a working copy fresh planes to write in place of shared ones, without copying pixels: a
// fresh plane holds nothing useful until the caller fills it from sources. The caller must drop
// every held plane once it has finished reading. Without the sharing flag, sources are simply the
// buffer's own planes.
bool CMvFastFrameBuffer::SeparateSharedPlanes(const u8* sources[4], Tinctor::CMvSharedBuffer* held[4]) {
  for (u32 i = 0; i < 4; ++i) {
    held[i] = nullptr;
    sources[i] = GetPlaneData(i);
  }
  if (!m_sharesCallerPlanes) return true;
  for (u32 i = 0; i < 4; ++i) {
    Tinctor::CMvSharedBuffer* old = m_planes[i];
    if (!old || old->GetReferenceCount() <= 1) continue;
    Tinctor::CMvSharedBuffer* fresh = fastfb::NewPlaneBuffer(m_planeBytes);
    if (!fresh) {
      // Puts back the planes already exchanged, so a failed allocation leaves the buffer with its
      // old pixels and nothing held.
      for (u32 j = 0; j < i; ++j) {
        if (!held[j]) continue;
        DropPlane(m_planes[j]);
        m_planes[j] = held[j];
        held[j] = nullptr;
      }
      return false;
    }
    held[i] = old;
    m_planes[i] = fresh;
  }
  return true;
}

// Unlike SeparateSharedPlanes this copies the pixels. If an allocation fails, planes already
// replaced keep their private copies with equal contents, so the image is unchanged and the call
// can be repeated.
bool CMvFastFrameBuffer::MakeUnique() {
  for (u32 i = 0; i < 4; ++i) {
    Tinctor::CMvSharedBuffer* old = m_planes[i];
    if (!old || old->GetReferenceCount() <= 1) continue;
    Tinctor::CMvSharedBuffer* copy = fastfb::NewPlaneBuffer(m_planeBytes);
    if (!copy) return false;
    Tinctor::CopyBlockDispatch(copy->GetData(), old->GetData(), m_planeBytes);
    m_planes[i] = copy;
    // The old reference is given up only after the copy, since the other holders may have let go
    // of theirs.
    DropPlane(old);
  }
  return true;
}

// Replays a recorded list from source to destination, with results in between held in scratch.
// Three ordinary recipes run as 1 to 4, 4 to 4 and 4 to 0; a single one goes straight from 1 to 0.
bool CMvFastFrameBuffer::RunRecipes(CMvFastFrameBuffer* source, CMvFastFrameBuffer* destination,
                                    const CRecipeList* recipes, CMvFastFrameBuffer* statistics) {
  if (!source || !destination || !source->IsAllocated() || !destination->IsAllocated()) return false;
  if (source->m_planeCount != 1 || destination->m_planeCount != 1) return false;
  if (source->m_height != destination->m_height || source->m_planar != destination->m_planar) return false;
  // An empty list succeeds without writing anything to the destination.
  if (!recipes || recipes->GetCount() == 0) return true;
  COpChain chain(destination, source, nullptr, 15, false);
  const u32 n = recipes->GetCount();
  i32 scratch = 4;
  bool haveStatistics = false;
  u32 i = 0;
  for (CMvListNode* node = recipes->GetHeadPosition(); node; node = node->next, ++i) {
    COpRecipe* r = CRecipeList::ItemOf(node);
    const i32 src = i == 0 ? 1 : scratch;
    i32 dst = i + 1 == n ? 0 : scratch;
    if (r->countMode == 1) {
      // A list may hold one scan at most, and the caller has to supply an unset buffer for its
      // result.
      if (!statistics || haveStatistics || statistics->GetState() != kUnset) return false;
      // Twenty packed float pixels are 20 * 4 * 4 = 320 bytes, the size of the row InitMinMaxRow
      // fills.
      if (!statistics->Describe(20, 1, false, fastfb::kDepthFloat, source->m_layout, source->m_channelOrder, false,
                                false) ||
          !statistics->Allocate())
        return false;
      InitMinMaxRow(reinterpret_cast<float*>(statistics->GetPlaneData(0)));
      if (!chain.SetExtraSource(statistics)) return false;
      haveStatistics = true;
      // The scan writes to the statistics buffer, so scratch keeps the pixels for the next recipe.
      dst = 3;
    } else if (dst == scratch && i > 0 && r->outputUnits > r->inputUnits) {
      // A recipe that puts out more than it takes in would overwrite input it has yet to read, so
      // it writes to the other scratch row, and later steps carry on from there: 4 to 5, then 5 to
      // 0.
      scratch = scratch == 4 ? 5 : 4;
      dst = scratch;
    }
    if (!chain.AddStep(dst, src, r)) return false;
  }
  return chain.Run(false);
}
