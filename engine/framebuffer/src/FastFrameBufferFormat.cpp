// Layout changes, colour matrices and the composed format conversion.
#include <algorithm>
#include <cstring>
#include <memory>

#include "FastFrameBufferRows.h"
#include "PlaneBuffer.h"
#include "tinctor/framebuffer/FastFrameBuffer.h"
#include "tinctor/framebuffer/OpChain.h"
#include "tinctor/framebuffer/PixelRecipeBuilders.h"
#include "tinctor/framebuffer/RecipeBuilders.h"

namespace {

using Recipe = CMvFastFrameBuffer::COpRecipe;
using RecipePtr = std::unique_ptr<Recipe>;

const double (*AsRows(const double* m))[4] { return reinterpret_cast<const double (*)[4]>(m); }

using fastfb_rows::RowPtr;

RowPtr NewRow(u64 bytes) {
  RowPtr row(static_cast<u8*>(AlignedAlloc(bytes)));
  if (row) std::memset(row.get(), 0, bytes);
  return row;
}

// Planar three-channel rows packed at wider samples in one pass per row:
// interleaved at this depth (opaque alpha) into scratch, widened into the
// new row. The same recipes as packing first and converting the depth after.
bool PackWidened(CMvFastFrameBuffer& b, u32 depth, u32 order) {
  const u32 oldDepth = b.GetDepth();
  RecipePtr merge(fastfb::BuildInterleaveRecipe(oldDepth, true));
  RecipePtr widen(fastfb::BuildConvertDepthRecipe(oldDepth, depth, nullptr));
  RowPtr opaque = fastfb_rows::OpaqueRow(oldDepth, 128);
  RowPtr scratch = NewRow(4 * u64(b.GetLineStride()) + 512);
  if (!merge || !widen || !opaque || !scratch) return false;
  u32 lanes[4];
  if (fastfb::GetOrderLanes(order, lanes) != 4 || lanes[3] != 3) return false;
  std::unique_ptr<CMvFastFrameBuffer> previous(b.Redescribe(b.GetWidth(), b.GetHeight(), false, depth,
                                                            b.GetLayout() - 5, order, b.IsBottomUp(), b.IsMirrored(),
                                                            true));
  if (!previous) return false;
  const u32 oldUnits = previous->GetStrideUnits(), oldStride = previous->GetLineStride();
  const u32 count = std::min(4 * oldUnits, b.GetStrideUnits() * previous->GetBytesPerSample() / b.GetBytesPerSample());
  const u8* base[4] = {};
  for (u32 c = 0; c < 3; ++c) base[lanes[c]] = previous->GetPlaneData(c);
  for (u32 y = 0; y < b.GetHeight(); ++y) {
    const u8* rows[4];
    for (u32 k = 0; k < 3; ++k) rows[k] = base[k] + u64(y) * oldStride;
    rows[3] = opaque.get();
    merge->Apply(scratch.get(), rows, oldUnits);
    widen->Apply(b.GetPlaneData(0) + u64(y) * b.GetLineStride(), scratch.get(), count);
  }
  return true;
}

// Packed RGBA or Y Cb Cr A rows into float planes of hue, lightness and
// saturation or of luma and chroma: split into three rows, to float, decoded
// to R, G, B when the source is Y Cb Cr, then the hue model or the
// destination's encoding matrix.
bool ExportToFloatPlanes(const CMvFastFrameBuffer& s, CMvFastFrameBuffer& d, bool toggleRowOrderOnly) {
  const u32 from = s.GetLayout(), to = d.GetLayout(), order = s.GetChannelOrder();
  if (s.IsPlanar() || (from != 1 && from != 3) || (order != 1 && order != 6)) return false;
  if (!d.IsPlanar() || d.GetDepth() != fastfb::kDepthFloat || d.IsMirrored() != s.IsMirrored()) return false;
  if (to != 7 && to != 8 && to != 11 && to != 12) return false;
  if (d.GetChannelOrder() != (to == 7 || to == 8 ? 25u : 31u)) return false;
  const u32 depth = s.GetDepth();
  const bool isFloat = depth == fastfb::kDepthFloat, hue = to == 7 || to == 11;
  RecipePtr split(fastfb::BuildDeinterleaveRecipe(depth, true));
  RecipePtr toFloat(isFloat ? nullptr : fastfb::BuildConvertDepthRecipe(depth, fastfb::kDepthFloat, nullptr));
  RecipePtr decode(from == 3 ? fastfb::BuildColorMatrixRecipe(AsRows(s.GetDecodeMatrix()), 25, 25, true, false)
                             : nullptr);
  RecipePtr last(hue ? fastfb::BuildHueModelRecipe(to)
                     : fastfb::BuildColorMatrixRecipe(AsRows(d.GetEncodeMatrix()), 25, 25, true, to == 12));
  if (!split || (!isFloat && !toFloat) || (from == 3 && !decode) || !last) return false;
  // A split row holds a quarter of the packed stride; widened to float it
  // covers the destination's stride. The margins take whole kernel passes.
  const u64 narrowBytes = s.GetLineStride() / 4 + 1024;
  const u64 floatBytes = std::max<u64>(u64(s.GetLineStride()) * 4 / s.GetPixelBytes(), d.GetLineStride()) + 1024;
  RowPtr narrow[3], wide[3];
  for (u32 c = 0; c < 3; ++c) {
    if (!isFloat && !(narrow[c] = NewRow(narrowBytes))) return false;
    if (!(wide[c] = NewRow(floatBytes))) return false;
  }
  u32 lanes[4];
  fastfb::GetOrderLanes(order, lanes);
  static const u32 kBits[13][3] = {{}, {}, {}, {}, {}, {}, {}, {8, 16, 32}, {64, 128, 256}, {}, {}, {8, 32, 0}, {128, 256, 0}};
  const u32 outputs = to == 7 || to == 8 ? 3 : 2;
  if (!d.Allocate()) return false;
  u8* planes[3] = {};
  for (u32 k = 0; k < outputs; ++k) planes[k] = d.GetPlaneDataByChannel(kBits[to][k]);
  const u32 height = s.GetHeight();
  const bool turn = d.IsBottomUp() != s.IsBottomUp() && !toggleRowOrderOnly;
  u8* wideRows[4] = {wide[0].get(), wide[1].get(), wide[2].get(), nullptr};
  for (u32 y = 0; y < height; ++y) {
    const u8* in = s.GetPlaneData(0) + u64(turn ? height - 1 - y : y) * s.GetLineStride();
    u8* splitRows[4] = {};
    for (u32 c = 0; c < 3; ++c) splitRows[lanes[c]] = isFloat ? wide[c].get() : narrow[c].get();
    split->Apply(splitRows, in, s.GetStrideUnits());
    if (!isFloat)
      for (u32 c = 0; c < 3; ++c) toFloat->Apply(wide[c].get(), narrow[c].get(), s.GetStrideUnits() / 4);
    if (decode) decode->Apply(wideRows, wideRows, d.GetStrideUnits());
    u8* out[4] = {};
    for (u32 k = 0; k < outputs; ++k) out[k] = planes[k] + u64(y) * d.GetLineStride();
    last->Apply(out, wideRows, d.GetStrideUnits());
  }
  return true;
}

// Packed 4:2:2 or 4:2:0 rows to RGBA in strips of a row, each in float
// scratch that stays in the first-level cache: the missing chroma from its
// neighbours (4:2:0: odd rows from the even rows above and below first, then
// within each row), the decoding matrix, the target order, and the target
// depth into new planes. A strip's interpolation sees one kernel pass past
// its end, so that its last odd pixel has its right neighbour as in a whole
// row; the last strip ends where a whole row would.
bool ChromaToRgba(CMvFastFrameBuffer& b, u32 depth, u32 order) {
  const u32 from = b.GetDepth(), sourceOrder = b.GetChannelOrder(), width = b.GetWidth(), height = b.GetHeight();
  const bool halfHeight = b.GetLayout() == 5, isFloat = from == fastfb::kDepthFloat;
  const bool toFloatTarget = depth == fastfb::kDepthFloat;
  const u32 relative = fastfb::RelativeOrder(sourceOrder, order);
  RecipePtr toFloat(isFloat ? nullptr : fastfb::BuildConvertDepthRecipe(from, fastfb::kDepthFloat, nullptr));
  RecipePtr fromFloat(toFloatTarget ? nullptr : fastfb::BuildConvertDepthRecipe(fastfb::kDepthFloat, depth, nullptr));
  RecipePtr across(fastfb::BuildChromaInterpolationRecipe(fastfb::kDepthFloat, true));
  RecipePtr down(halfHeight ? fastfb::BuildChromaInterpolationRecipe(fastfb::kDepthFloat, false) : nullptr);
  RecipePtr decode(fastfb::BuildColorMatrixRecipe(AsRows(b.GetDecodeMatrix()), sourceOrder, sourceOrder, false, false));
  RecipePtr reorder(relative > 1 ? fastfb::BuildSwizzleRecipe(relative, fastfb::kDepthFloat) : nullptr);
  if ((!isFloat && !toFloat) || (!toFloatTarget && !fromFloat) || !across || (halfHeight && !down) || !decode ||
      relative == 0 || (relative > 1 && !reorder))
    return false;
  // Pixels of a strip: a multiple of every kernel's pass, small enough that
  // three float strips stay in the first-level cache and that the stores of
  // one strip's output drain while the next one is worked (measured best
  // at 4K against 64, 256 and 512).
  constexpr u32 kStrip = 128, kReach = 8;
  const u32 floatStride = CMvFastFrameBuffer::StrideFor(width, fastfb::kDepthFloat, false);
  const u64 stripBytes = u64(kStrip + kReach) * 16 + 1024;
  RowPtr work = NewRow(stripBytes), odd = NewRow(halfHeight ? stripBytes : 16),
         below = NewRow(halfHeight ? stripBytes : 16);
  if (!work || !odd || !below) return false;
  std::unique_ptr<CMvFastFrameBuffer> previous(
      b.Redescribe(width, height, false, depth, 1, order, b.IsBottomUp(), b.IsMirrored(), true));
  if (!previous) return false;
  const u32 bps = previous->GetBytesPerSample(), sourceUnits = previous->GetStrideUnits();
  const u32 floatUnits = floatStride / 16, perUnit = 4 / bps;  // float pixels per source unit
  const u32 sourcePixels = sourceUnits * perUnit;
  const u32 outBytes = 4 * b.GetBytesPerSample();
  // Source pixels [x, x + n) of row y as float into dst.
  auto toStrip = [&](u8* dst, u32 y, u32 x, u32 n) {
    if (n == 0) return;
    const u8* src = previous->GetPlaneData(0) + u64(y) * previous->GetLineStride() + u64(x) * 4 * bps;
    if (isFloat)
      std::memcpy(dst, src, u64(n) * 16);
    else
      toFloat->Apply(dst, src, n / perUnit);
  };
  // The kernel's last odd pixel is the stride's; an even width's last pixel
  // lies before it and has no right neighbour either.
  const bool lastHasNoRight = width % 2 == 0 && u64(width) * 16 < floatStride;
  const u32 storeUnits = std::min(floatUnits, sourcePixels);
  // A strip with its chroma complete within the row, decoded into row y.
  auto finish = [&](u8* strip, u32 y, u32 x, u32 n, u32 seen) {
    across->Apply(strip, nullptr, seen);
    if (lastHasNoRight && width - 1 >= x && width - 1 < x + n)
      std::memcpy(strip + u64(width - 1 - x) * 16 + 4, strip + u64(width - 2 - x) * 16 + 4, 8);
    u8* out = b.GetPlaneData(0) + u64(y) * b.GetLineStride();
    u8* direct = toFloatTarget ? out + u64(x) * 16 : strip;
    if (reorder) {
      decode->Apply(strip, strip, n);
      reorder->Apply(direct, strip, n);
    } else {
      decode->Apply(direct, strip, n);
    }
    if (fromFloat && x < storeUnits) fromFloat->Apply(out + u64(x) * outBytes, strip, std::min(n, storeUnits - x));
  };
  // 4:2:0 goes by pairs of rows: the odd row takes its missing chroma from
  // the even rows around it (the last odd row twice from the one above)
  // before the even row's own strip is interpolated in place.
  const u32 step = halfHeight ? 2 : 1;
  u8* even = work.get();
  for (u32 y = 0; y < height; y += step) {
    const bool pair = halfHeight && y + 1 < height, twice = y + 2 >= height;
    for (u32 x = 0; x < floatUnits; x += kStrip) {
      const bool last = floatUnits - x <= kStrip;
      const u32 n = last ? floatUnits - x : kStrip, seen = last ? n : kStrip + kReach;
      const u32 converted = x < sourcePixels ? std::min(seen, sourcePixels - x) : 0;
      toStrip(even, y, x, converted);
      if (pair) {
        toStrip(odd.get(), y + 1, x, converted);
        if (!twice) toStrip(below.get(), y + 2, x, converted);
        const u8* rows[3] = {even, twice ? even : below.get(), odd.get()};
        down->Apply(odd.get(), rows, seen);
        finish(odd.get(), y + 1, x, n, seen);
      }
      finish(even, y, x, n, seen);
    }
  }
  return true;
}

// The routes of ConvertFormat, each a fixed list of steps.
enum class EFormatRoute {
  kPackWidened,      // planar three channels packed at wider samples in one pass
  kChromaToRgba,     // packed 4:2:2 or 4:2:0 to RGBA
  kPackFamily,       // planar layouts of six and up packed into their family's four channels
  kDepthLast,        // layout, storage and order, then wider samples
  kLayoutThenDepth,  // layout, narrower or equal samples, storage and order
  kDepthThenLayout,  // narrower or equal samples, layout, storage and order
};

EFormatRoute ChooseFormatRoute(const CMvFastFrameBuffer& b, u32 depth, u32 layout, u32 order, bool planar) {
  const u32 from = b.GetLayout(), o = b.GetChannelOrder();
  const bool wider = fastfb::BytesPerSample(depth) > b.GetBytesPerSample();
  if (b.IsPlanar() && !planar && from >= 6 && from <= 10 && layout == from - 5 && wider &&
      fastfb::ResizeOrder(o, 4) == order)
    return EFormatRoute::kPackWidened;
  if (!b.IsPlanar() && !planar && layout == 1 && (o == 1 || o == 3 || o == 22 || o == 24) &&
      (from == 4 || (from == 5 && b.GetDepth() != fastfb::kDepthFloat)))
    return EFormatRoute::kChromaToRgba;
  if (b.IsPlanar() && !planar && from >= 6 && layout == fastfb::LayoutFamily(from)) return EFormatRoute::kPackFamily;
  if (wider) return EFormatRoute::kDepthLast;
  // Layouts up to 10 that do not differ by exactly 5 (adding or dropping
  // alpha) change layout first, keeping float when that is the target.
  const bool layoutFirst = from <= 10 && layout <= 10 && (from > layout ? from - layout : layout - from) != 5;
  return layoutFirst ? EFormatRoute::kLayoutThenDepth : EFormatRoute::kDepthThenLayout;
}

// The layout step: a packed buffer reaches the planar-only layout changes
// through planes, and changes across colour families and channel counts go
// through the four-channel form of the target (or of the source).
bool ToLayout(CMvFastFrameBuffer& b, u32 layout, bool keepFloat) {
  if (b.ConvertLayout(layout, keepFloat)) return true;
  if (!b.IsPlanar() && !b.SetPlanar(true)) return false;
  if (b.ConvertLayout(layout, keepFloat)) return true;
  const u32 from = b.GetLayout();
  if (layout >= 6 && layout <= 10) return b.ConvertLayout(layout - 5, keepFloat) && b.ConvertLayout(layout, keepFloat);
  if (layout <= 5 && from >= 6 && from <= 10)
    return b.ConvertLayout(from - 5, keepFloat) && b.ConvertLayout(layout, keepFloat);
  return false;
}

// The storage and order step: planes take the order as a label; a planar
// buffer to be packed takes the target order as its label first, so that the
// interleave already puts each channel in its lane.
bool ToStorageAndOrder(CMvFastFrameBuffer& b, u32 order, bool planar) {
  if (planar) return b.SetPlanar(true) && b.SetChannelOrder(order, false);
  if (b.IsPlanar() && !b.SetChannelOrder(fastfb::ResizeOrder(order, b.GetChannelCount()), true)) return false;
  return b.SetPlanar(false) && b.SetChannelOrder(order, false);
}

// Planar layouts of six and up into their family's four channels: an order
// that moves only the colour lanes is taken by relabelling the planes
// before the interleave; any other is a swizzle after it.
bool PackIntoFamily(CMvFastFrameBuffer& b, u32 order) {
  const u32 four = fastfb::ResizeOrder(b.GetChannelOrder(), 4);
  const u32 relative = four ? fastfb::RelativeOrder(four, order) : 0;
  if (relative != 0 && relative < 7 && b.GetLayout() <= 10)
    return b.SetChannelOrder(fastfb::ResizeOrder(order, b.GetChannelCount()), true) && b.SetPlanar(false);
  return b.SetPlanar(false) && b.SetChannelOrder(order, false);
}

}  // namespace

bool CMvFastFrameBuffer::ApplyInFloat(COpRecipe* recipeIn, u32 layout, bool keepFloat) {
  RecipePtr recipe(recipeIn);
  if (m_state != kAllocated || !recipe) return false;
  RecipePtr toFloat(m_depth == fastfb::kDepthFloat ? fastfb::BuildCopyRecipe(true, true, 0)
                                                   : fastfb::BuildConvertDepthRecipe(m_depth, fastfb::kDepthFloat, nullptr));
  if (!toFloat) return false;
  if (keepFloat) {
    std::unique_ptr<CMvFastFrameBuffer> previous(Redescribe(m_width, m_height, m_planar, fastfb::kDepthFloat, layout,
                                                            fastfb::ResizeOrder(m_channelOrder, fastfb::LayoutChannelCount(layout)),
                                                            m_bottomUp, m_mirrored, true));
    if (!previous) return false;
    // Recorded, the buffer is still described as the float result, so that
    // later recipes are built for what the replay holds.
    if (m_deferred) {
      if (AppendRecipe(toFloat.get()) && AppendRecipe(recipe.get())) return true;
      Swap(*previous);
      return false;
    }
    COpChain chain(this, previous.get(), nullptr, 15, true);
    chain.AddStep(0, 1, toFloat.release());
    chain.AddStep(0, 0, recipe.release());
    if (chain.Run(false)) return true;
    Swap(*previous);
    return false;
  }
  RecipePtr back(m_depth == fastfb::kDepthFloat ? fastfb::BuildCopyRecipe(true, true, 0)
                                                : fastfb::BuildConvertDepthRecipe(fastfb::kDepthFloat, m_depth, nullptr));
  if (!back) return false;
  if (m_deferred) {
    if (!AppendRecipe(toFloat.get()) || !AppendRecipe(recipe.get()) || !AppendRecipe(back.get())) return false;
  } else {
    if (!PrepareInPlaceWrite()) return false;
    COpChain chain(this, this, nullptr, 15, true);
    chain.AddStep(4, 1, toFloat.release());
    chain.AddStep(4, 4, recipe.release());
    chain.AddStep(0, 4, back.release());
    if (!chain.Run(false)) return false;
  }
  SetLayoutMasks(layout);
  return true;
}

bool CMvFastFrameBuffer::ApplyMatrix(const double matrix[12], bool keepFloat) {
  if (m_state != kAllocated || !matrix || m_channelCount < 3) return false;
  RecipePtr recipe(fastfb::BuildColorMatrixRecipe(AsRows(matrix), m_channelOrder, m_channelOrder, m_planar, false));
  if (!recipe) return false;
  if (m_depth != fastfb::kDepthFloat) return ApplyInFloat(recipe.release(), m_layout, keepFloat);
  if (m_deferred) return AppendRecipe(recipe.get());
  if (!PrepareInPlaceWrite()) return false;
  if (m_planar) {
    u8* planes[4] = {GetPlaneData(0), GetPlaneData(1), GetPlaneData(2), GetPlaneData(3)};
    recipe->Apply(planes, planes, m_planeUnits);
  } else {
    recipe->Apply(GetPlaneData(0), GetPlaneData(0), m_planeUnits);
  }
  return true;
}

bool CMvFastFrameBuffer::ApplyLumaWeights(double r, double g, double b, bool keepFloat) {
  const double m[12] = {r, g, b, 0, r, g, b, 0, r, g, b, 0};
  return ApplyMatrix(m, keepFloat);
}

bool CMvFastFrameBuffer::AddOpaquePlane(u32 plane) {
  if (!AllocatePlane(plane, fastfb::kChannelAlpha, true)) {
    DropPlane(m_planes[plane]);
    return false;
  }
  return true;
}

void CMvFastFrameBuffer::KeepPlanes(const u32* keep, u32 n) {
  Tinctor::CMvSharedBuffer* planes[4] = {};
  u32 masks[4] = {};
  for (u32 i = 0; i < n; ++i) {
    planes[i] = m_planes[keep[i]];
    masks[i] = m_channelMasks[keep[i]];
    m_planes[keep[i]] = nullptr;
  }
  for (auto*& p : m_planes) DropPlane(p);
  for (u32 i = 0; i < 4; ++i) {
    m_planes[i] = planes[i];
    m_channelMasks[i] = masks[i];
  }
  m_planeCount = m_channelCount = n;
}

bool CMvFastFrameBuffer::ConvertLayout(u32 layout, bool keepFloat) {
  if (layout == m_layout) return m_state != kUnset;
  if (layout == 0 || layout > 17 || m_state != kAllocated) return false;
  if (!m_planar) {
    if (m_layout <= 5 && layout == m_layout + 5 && m_channelOrder < 7) {
      RecipePtr split(fastfb::BuildDeinterleaveRecipe(m_depth, true));
      if (!split) return false;
      std::unique_ptr<CMvFastFrameBuffer> previous(Redescribe(m_width, m_height, true, m_depth, layout,
                                                              fastfb::ResizeOrder(m_channelOrder, 3), m_bottomUp,
                                                              m_mirrored, true));
      if (!previous) return false;
      // Plane c holds canonical channel c, which the packed order puts at
      // lane lanes[c] (alpha is lane 3 in these orders).
      u32 lanes[4], planeOfLane[3];
      fastfb::GetOrderLanes(previous->m_channelOrder, lanes);
      for (u32 c = 0; c < 3; ++c) planeOfLane[lanes[c] % 3] = c;
      if (4 * m_strideUnits == previous->m_strideUnits) {
        u8* dst[4] = {GetPlaneData(planeOfLane[0]), GetPlaneData(planeOfLane[1]), GetPlaneData(planeOfLane[2]), nullptr};
        split->Apply(dst, previous->GetPlaneData(0), previous->m_planeUnits);
      } else {
        for (u32 y = 0; y < m_height; ++y) {
          u8* dst[4] = {nullptr, nullptr, nullptr, nullptr};
          for (u32 k = 0; k < 3; ++k) dst[k] = GetPlaneData(planeOfLane[k]) + u64(y) * m_lineStride;
          split->Apply(dst, previous->GetPlaneData(0) + u64(y) * previous->m_lineStride, previous->m_strideUnits);
        }
      }
      return true;
    }
    if ((m_layout == 1 && layout == 3) || (m_layout == 3 && layout == 1)) {
      if (!ApplyMatrix(layout == 3 ? m_encodeMatrix : m_decodeMatrix, keepFloat)) return false;
      SetLayoutMasks(layout);
      return true;
    }
    return false;
  }

  const u32 old = m_layout;
  if ((old == 1 && layout == 3) || (old == 6 && layout == 8) || (old == 3 && layout == 1) || (old == 8 && layout == 6)) {
    if (!ApplyMatrix(layout == 3 || layout == 8 ? m_encodeMatrix : m_decodeMatrix, keepFloat)) return false;
    const u32 count = m_channelCount;
    for (u32 k = 0; k < 3; ++k) m_channelMasks[k] = fastfb::LayoutChannelBit(layout, k);
    m_layout = layout;
    m_channelCount = count;
    return true;
  }
  if (old == 6 && layout == 7) {
    RecipePtr hue(fastfb::BuildHueModelRecipe(7));
    if (!hue) return false;
    if (m_depth == fastfb::kDepthFloat) {
      if (m_deferred) {
        if (!AppendRecipe(hue.get())) return false;
      } else {
        if (!PrepareInPlaceWrite()) return false;
        u8* planes[4] = {GetPlaneData(0), GetPlaneData(1), GetPlaneData(2), nullptr};
        hue->Apply(planes, planes, m_planeUnits);
      }
      SetLayoutMasks(7);
      return true;
    }
    return ApplyInFloat(hue.release(), 7, keepFloat);
  }
  const u32 planes = m_planeCount;
  if (planes == 1) {
    if (old == 15 && layout >= 1 && layout <= 3) {
      std::unique_ptr<Recipe> dup(fastfb::BuildDuplicateRecipe());
      if (!dup) return false;
      const u32 savedCount = m_channelCount;
      m_channelCount = 4;
      if (!AllocatePlane(1, 2, false) || !AllocatePlane(2, 4, false) || !AddOpaquePlane(3)) {
        for (u32 i = 1; i < 4; ++i) {
          DropPlane(m_planes[i]);
          m_channelMasks[i] = 0;
        }
        m_channelCount = savedCount;
        return false;
      }
      m_channelMasks[0] = 1;
      u8* pair[2] = {GetPlaneData(1), GetPlaneData(2)};
      dup->Apply(pair, GetPlaneData(0), m_planeUnits);
      m_planeCount = 4;
      m_layout = layout;
      m_channelMasks[1] = fastfb::LayoutChannelBit(layout, 1);
      m_channelMasks[2] = fastfb::LayoutChannelBit(layout, 2);
      m_channelMasks[0] = fastfb::LayoutChannelBit(layout, 0);
    } else if (layout >= 15) {
      m_channelMasks[0] = fastfb::LayoutChannelBit(layout, 0);
      m_layout = layout;
    } else {
      return false;
    }
  } else if (planes == 2) {
    if (layout != 13 && layout != 14) return false;
    m_channelMasks[0] = fastfb::LayoutChannelBit(layout, 0);
    m_channelMasks[1] = fastfb::LayoutChannelBit(layout, 1);
    m_layout = layout;
  } else if (planes == 3) {
    if (layout + 5 == old) {
      if (!AddOpaquePlane(3)) return false;
      m_planeCount = m_channelCount = 4;
      for (u32 k = 0; k < 3; ++k) m_channelMasks[k] = fastfb::LayoutChannelBit(layout, k);
    } else if (layout == 13 || layout == 14) {
      const u32 keep = layout == 13 ? fastfb::LumaPlaneIndex(old) : SelectedPlaneIndex();
      const u32 list[1] = {keep};
      DropPlane(m_planes[3]);
      if (!AddOpaquePlane(3)) return false;
      const u32 two[2] = {list[0], 3};
      KeepPlanes(two, 2);
      m_channelMasks[0] = fastfb::LayoutChannelBit(layout, 0);
      m_channelMasks[1] = fastfb::kChannelAlpha;
    } else if (layout == 17) {
      const u32 one[1] = {SelectedPlaneIndex()};
      KeepPlanes(one, 1);
    } else {
      return false;
    }
    m_layout = layout;
  } else {
    u32 list[2];
    u32 n = 0;
    if (old <= 5 && layout == old + 5) {
      const u32 three[3] = {0, 1, 2};
      KeepPlanes(three, 3);
      for (u32 k = 0; k < 3; ++k) m_channelMasks[k] = fastfb::LayoutChannelBit(layout, k);
      m_layout = layout;
      m_channelOrder = fastfb::ResizeOrder(m_channelOrder, m_planeCount);
      return true;
    }
    // The alpha plane cannot stand for the mosaic and for itself.
    if (layout == 13 && SelectedPlaneIndex() == 3) return false;
    if (layout == 13) list[n++] = SelectedPlaneIndex(), list[n++] = 3;
    else if (layout == 14) list[n++] = fastfb::LumaPlaneIndex(old), list[n++] = 3;
    else if (layout == 15) list[n++] = SelectedPlaneIndex();
    else if (layout == 16) list[n++] = fastfb::LumaPlaneIndex(old);
    else if (layout == 17) list[n++] = 3;
    else return false;
    KeepPlanes(list, n);
    for (u32 k = 0; k < n; ++k) m_channelMasks[k] = fastfb::LayoutChannelBit(layout, k);
    m_layout = layout;
  }
  m_channelCount = m_planeCount;
  m_channelOrder = fastfb::ResizeOrder(m_channelOrder, m_planeCount);
  return true;
}

bool CMvFastFrameBuffer::ConvertFormat(u32 depth, u32 layout, u32 order, bool planar) {
  if (m_state != kAllocated || !fastfb::IsValidDepth(depth)) return false;
  if (!planar && layout >= 6) return false;
  if (!fastfb::IsValidLayoutOrder(layout, order)) return false;
  if (depth == m_depth && layout == m_layout && order == m_channelOrder && planar == m_planar) return true;
  // The four-channel hue form has no recipe: only buffers of its own family
  // become it (a mosaic would otherwise be copied into its planes as is).
  if (layout == 2 && fastfb::LayoutFamily(m_layout) != 2) return false;
  // A change of order or of depth alone is one step that fails before it
  // writes: it needs no working copy.
  if (layout == m_layout && planar == m_planar) {
    if (depth == m_depth) return SetChannelOrder(order, false);
    if (order == m_channelOrder) return ConvertDepth(depth);
  }
  // A deferred buffer records the packed routes, each of whose steps has a
  // recipe (order, depth, colour matrix). The other routes change the
  // storage or fill in chroma from neighbouring pixels and rows, which a
  // replay (one plane into one plane, row by row) cannot do: they run at
  // once, and the buffer stays deferred.
  const bool records = m_deferred && !m_planar && !planar &&
                       (layout == m_layout || (m_layout == 1 && layout == 3) || (m_layout == 3 && layout == 1));
  // Every step works on a sharing clone whose in-place steps copy the
  // shared planes first: a failure leaves this buffer as it was.
  std::unique_ptr<CMvFastFrameBuffer> work(Clone(2));
  if (!work) return false;
  work->m_sharesCallerPlanes = true;
  if (!records) work->SetDeferred(false, nullptr);
  if (!work->ConvertFormatSteps(depth, layout, order, planar)) return false;
  if (!records) work->SetDeferred(m_deferred, m_recipes);
  Swap(*work);
  return true;
}

bool CMvFastFrameBuffer::ConvertFormatSteps(u32 depth, u32 layout, u32 order, bool planar) {
  CMvFastFrameBuffer& b = *this;
  const bool wider = fastfb::BytesPerSample(depth) > m_bytesPerSample;
  switch (ChooseFormatRoute(b, depth, layout, order, planar)) {
    case EFormatRoute::kPackWidened:
      return PackWidened(b, depth, order);
    case EFormatRoute::kChromaToRgba:
      return ChromaToRgba(b, depth, order);
    case EFormatRoute::kPackFamily:
      // Samples shrink before the packing and grow after it.
      if (wider) return PackIntoFamily(b, order) && b.ConvertDepth(depth);
      return b.ConvertDepth(depth) && PackIntoFamily(b, order);
    case EFormatRoute::kDepthLast:
      return ToLayout(b, layout, false) && ToStorageAndOrder(b, order, planar) && b.ConvertDepth(depth);
    case EFormatRoute::kLayoutThenDepth:
      return ToLayout(b, layout, depth == fastfb::kDepthFloat) && b.ConvertDepth(depth) &&
             ToStorageAndOrder(b, order, planar);
    case EFormatRoute::kDepthThenLayout:
      return b.ConvertDepth(depth) && ToLayout(b, layout, false) && ToStorageAndOrder(b, order, planar);
  }
  return false;
}

bool CMvFastFrameBuffer::ExportInto(CMvFastFrameBuffer* destination, bool makeUnique, bool toggleRowOrderOnly) {
  if (!destination || destination == this || destination->m_state != kDescribed || m_state != kAllocated) return false;
  const CMvFastFrameBuffer& d = *destination;
  if (d.m_width != m_width || d.m_height != m_height) return false;
  if (d.m_depth != m_depth || d.m_channelOrder != m_channelOrder || d.m_layout != m_layout || d.m_planar != m_planar ||
      d.m_mirrored != m_mirrored)
    return ExportToFloatPlanes(*this, *destination, toggleRowOrderOnly);
  std::unique_ptr<CMvFastFrameBuffer> clone(Clone(2));
  if (!clone) return false;
  if (d.m_bottomUp != m_bottomUp) {
    if (toggleRowOrderOnly) {
      if (!clone->Flip(1, 0)) return false;
    } else if (!clone->MakeUnique() || !clone->Flip(3, 0)) {
      return false;
    }
  }
  if (makeUnique && !clone->MakeUnique()) return false;
  destination->Swap(*clone);
  return true;
}

bool CMvFastFrameBuffer::ToBayerMosaic(u32 pattern, bool reuseGreenPlane, bool allowFourPlanes) {
  if (m_layout == 15 || (m_layout == 13 && !allowFourPlanes)) {
    if (pattern < 1 || pattern > 4) return false;
    if (m_bayerPattern != 0 && m_bayerPattern != pattern) return false;
    m_bayerPattern = pattern;
    return true;
  }
  if (m_state != kAllocated || !m_planar || m_bottomUp || m_mirrored) return false;
  if (!(m_layout == 6 || (m_layout == 1 && allowFourPlanes)) || pattern < 1 || pattern > 4) return false;
  RecipePtr merge(fastfb::BuildMergeAlternateRecipe(m_depth));
  if (!merge) return false;
  // Planes of the channels on even and odd rows, left sample first.
  static const u32 kRows[5][4] = {{0, 0, 0, 0}, {1, 2, 0, 1}, {2, 1, 1, 0}, {0, 1, 1, 2}, {1, 0, 2, 1}};
  const u32* use = kRows[pattern];
  Tinctor::CMvSharedBuffer* target = nullptr;
  if (reuseGreenPlane) {
    target = m_planes[1];
    target->AddReference();
  } else {
    target = fastfb::NewPlaneBuffer(m_planeBytes);
    if (!target) return false;
  }
  u8* out = target->GetData();
  for (u32 y = 0; y < m_height; ++y) {
    // A last row of odd height stands at an even index: the even pair.
    const u32* pair = (y & 1) ? use + 2 : use;
    const u8* rows[2] = {GetPlaneData(pair[0]) + u64(y) * m_lineStride, GetPlaneData(pair[1]) + u64(y) * m_lineStride};
    merge->Apply(out + u64(y) * m_lineStride, rows, m_strideUnits);
  }
  for (auto*& p : m_planes) DropPlane(p);
  m_planes[0] = target;
  std::memset(m_channelMasks, 0, sizeof m_channelMasks);
  m_channelMasks[0] = fastfb::kChannelMosaic;
  m_planeCount = m_channelCount = 1;
  m_layout = 15;
  m_channelOrder = 33;
  m_bayerPattern = pattern;
  return true;
}
