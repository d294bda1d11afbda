// Layout changes, colour matrices and the composed format conversion.
#include <cstring>
#include <memory>

#include "PlaneBuffer.h"
#include "tinctor/framebuffer/FastFrameBuffer.h"
#include "tinctor/framebuffer/OpChain.h"
#include "tinctor/framebuffer/PixelRecipeBuilders.h"
#include "tinctor/framebuffer/RecipeBuilders.h"

namespace {

using Recipe = CMvFastFrameBuffer::COpRecipe;
using RecipePtr = std::unique_ptr<Recipe>;

const double (*AsRows(const double* m))[4] { return reinterpret_cast<const double (*)[4]>(m); }

}  // namespace

bool CMvFastFrameBuffer::ApplyInFloat(COpRecipe* recipeIn, u32 layout, bool keepFloat) {
  RecipePtr recipe(recipeIn);
  if (m_state != kAllocated || !recipe) return false;
  RecipePtr toFloat(m_depth == fastfb::kDepthFloat ? fastfb::BuildCopyRecipe(true, true, 0)
                                                   : fastfb::BuildConvertDepthRecipe(m_depth, fastfb::kDepthFloat, nullptr));
  if (!toFloat) return false;
  if (keepFloat) {
    if (m_deferred) return AppendRecipe(toFloat.get()) && AppendRecipe(recipe.get());
    std::unique_ptr<CMvFastFrameBuffer> previous(Redescribe(m_width, m_height, m_planar, fastfb::kDepthFloat, layout,
                                                            fastfb::ResizeOrder(m_channelOrder, fastfb::LayoutChannelCount(layout)),
                                                            m_bottomUp, m_mirrored, true));
    if (!previous) return false;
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
    COpChain chain(this, this, nullptr, 15, true);
    chain.AddStep(4, 1, toFloat.release());
    chain.AddStep(4, 4, recipe.release());
    chain.AddStep(0, 4, back.release());
    if (!chain.Run(false)) return false;
  }
  SetLayoutMasks(layout);
  return true;
}

void CMvFastFrameBuffer::SetLayoutMasks(u32 layout) {
  m_layout = layout;
  std::memset(m_channelMasks, 0, sizeof m_channelMasks);
  for (u32 k = 0; k < m_channelCount; ++k) {
    const u32 bit = fastfb::LayoutChannelBit(layout, k);
    if (m_planar)
      m_channelMasks[k] = bit;
    else
      m_channelMasks[0] |= bit;
  }
}

bool CMvFastFrameBuffer::ApplyMatrix(const double matrix[12], bool keepFloat) {
  if (m_state != kAllocated || !matrix || m_channelCount < 3) return false;
  RecipePtr recipe(fastfb::BuildColorMatrixRecipe(AsRows(matrix), m_channelOrder, m_channelOrder, m_planar, false));
  if (!recipe) return false;
  if (m_depth != fastfb::kDepthFloat) return ApplyInFloat(recipe.release(), m_layout, keepFloat);
  if (m_deferred) return AppendRecipe(recipe.get());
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
      if (4 * m_strideUnits == previous->m_strideUnits) {
        u8* dst[4] = {GetPlaneData(0), GetPlaneData(1), GetPlaneData(2), nullptr};
        split->Apply(dst, previous->GetPlaneData(0), previous->m_planeUnits);
      } else {
        for (u32 y = 0; y < m_height; ++y) {
          u8* dst[4] = {nullptr, nullptr, nullptr, nullptr};
          for (u32 k = 0; k < 3; ++k) dst[k] = GetPlaneData(k) + u64(y) * m_lineStride;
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
  // Every step works on a sharing clone: a failure leaves this buffer as
  // it was.
  std::unique_ptr<CMvFastFrameBuffer> work(Clone(2));
  if (!work) return false;
  work->SetDeferred(false, nullptr);
  if (!work->ConvertFormatSteps(depth, layout, order, planar)) return false;
  work->SetDeferred(m_deferred, m_recipes);
  Swap(*work);
  return true;
}

bool CMvFastFrameBuffer::ConvertFormatSteps(u32 depth, u32 layout, u32 order, bool planar) {
  // A packed buffer reaches the planar-only layout changes through planes.
  auto convertLayout = [&](bool keepFloat) {
    if (ConvertLayout(layout, keepFloat)) return true;
    if (!m_planar && !SetPlanar(true)) return false;
    if (ConvertLayout(layout, keepFloat)) return true;
    // Across colour families and channel counts in two steps: through the
    // four-channel form of the target (or of the source).
    if (layout >= 6 && layout <= 10) return ConvertLayout(layout - 5, keepFloat) && ConvertLayout(layout, keepFloat);
    if (layout <= 5 && m_layout >= 6 && m_layout <= 10)
      return ConvertLayout(m_layout - 5, keepFloat) && ConvertLayout(layout, keepFloat);
    return false;
  };
  const bool wider = fastfb::BytesPerSample(depth) > m_bytesPerSample;
  // Packed 4:2:2 to RGBA: the missing chroma from its neighbours in float,
  // then the decoding matrix.
  const u32 o = m_channelOrder;
  if (!m_planar && !planar && m_layout == 4 && layout == 1 && (o == 1 || o == 3 || o == 22 || o == 24)) {
    if (!ConvertDepth(fastfb::kDepthFloat)) return false;
    RecipePtr chroma(fastfb::BuildChromaInterpolationRecipe(fastfb::kDepthFloat, true));
    if (!chroma) return false;
    for (u32 y = 0; y < m_height; ++y) chroma->Apply(GetPlaneData(0) + u64(y) * m_lineStride, nullptr, m_strideUnits);
    if (!ApplyMatrix(m_decodeMatrix, true)) return false;
    SetLayoutMasks(1);
    return ConvertDepth(depth) && SetChannelOrder(order, false);
  }
  // Planar layouts of six and up packed into the four-channel layout of
  // their family.
  if (m_planar && !planar && m_layout >= 6 && layout == fastfb::LayoutFamily(m_layout)) {
    auto pack = [&]() {
      const u32 four = fastfb::ResizeOrder(m_channelOrder, 4);
      const u32 relative = four ? fastfb::RelativeOrder(four, order) : 0;
      if (relative != 0 && relative < 7 && m_layout <= 10) {
        if (!SetChannelOrder(fastfb::ResizeOrder(order, m_channelCount), true)) return false;
        return SetPlanar(false);
      }
      if (!SetPlanar(false)) return false;
      return SetChannelOrder(order, false);
    };
    if (!wider) return ConvertDepth(depth) && pack();
    return pack() && ConvertDepth(depth);
  }
  if (wider) {
    if (!convertLayout(false)) return false;
    if (planar) {
      if (!SetPlanar(true)) return false;
      if (!SetChannelOrder(order, false)) return false;
    } else {
      if (m_planar) {
        if (!SetChannelOrder(fastfb::ResizeOrder(order, m_channelCount), true) || !SetPlanar(false)) return false;
      }
      if (!SetChannelOrder(order, false)) return false;
    }
    return ConvertDepth(depth);
  }
  const bool neither = m_layout <= 10 && layout <= 10 && (m_layout > layout ? m_layout - layout : layout - m_layout) != 5;
  if (neither) {
    if (!convertLayout(depth == fastfb::kDepthFloat) || !ConvertDepth(depth)) return false;
  } else {
    if (!ConvertDepth(depth) || !convertLayout(false)) return false;
  }
  if (planar) {
    if (!SetPlanar(true)) return false;
    return SetChannelOrder(order, false);
  }
  if (m_planar && !SetChannelOrder(fastfb::ResizeOrder(order, m_channelCount), true)) return false;
  if (!SetPlanar(false)) return false;
  return SetChannelOrder(order, false);
}

bool CMvFastFrameBuffer::ExportInto(CMvFastFrameBuffer* destination, bool makeUnique, bool toggleRowOrderOnly) {
  if (!destination || destination == this || destination->m_state != kDescribed || m_state != kAllocated) return false;
  const CMvFastFrameBuffer& d = *destination;
  if (d.m_width != m_width || d.m_height != m_height) return false;
  if (d.m_depth != m_depth || d.m_channelOrder != m_channelOrder || d.m_layout != m_layout || d.m_planar != m_planar ||
      d.m_mirrored != m_mirrored)
    return false;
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
