// Resizing: separable resampling passes in 12-bit fixed point, exact 2:1
// halving and doubling, and the repeated plan that strings them together.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "FastFrameBufferRows.h"
#include "PlaneBuffer.h"
#include "tinctor/foundation/MvHeap.h"
#include "tinctor/framebuffer/FastFrameBuffer.h"
#include "tinctor/framebuffer/PixelRecipeBuilders.h"
#include "tinctor/framebuffer/RecipeBuilders.h"

namespace {

using Recipe = CMvFastFrameBuffer::COpRecipe;
using RecipePtr = std::unique_ptr<Recipe>;

using fastfb_rows::RowPtr;

RowPtr NewRow(u64 bytes) { return RowPtr(static_cast<u8*>(AlignedAlloc(bytes + 512))); }

u32 RoundTo(u32 units, u32 step) { return (units + step - 1) / step * step; }

// The blend weight of a 12-bit fraction as a 16-bit one.
u16 FractionWeight(u32 f) { return u16(f * 16 + ((f & 1) ? 15 : 0)); }

// A 12-bit fraction into slot 0 of the two-row blend in the depth's form.
void SetFraction(Recipe& mix, u32 depth, u32 f) {
  if (depth == fastfb::kDepth8)
    mix.BroadcastU16(0, u16(f >> 4));
  else if (depth == fastfb::kDepthFloat)
    mix.BroadcastF32(0, float(f) * 0.00024420026f);
  else
    mix.BroadcastU32(0, FractionWeight(f));
}

u32 Halvings(u32 from, u32 to) {
  u32 n = 0;
  while (from > to && from % 2 == 0) from /= 2, ++n;
  return from == to ? n : 0xFFFFFFFFu;
}

// The planes a halving or doubling pass fills, of the size the buffer is to
// take; references not handed over are dropped.
class SNewPlanes {
 public:
  SNewPlanes() = default;
  SNewPlanes(const SNewPlanes&) = delete;
  SNewPlanes& operator=(const SNewPlanes&) = delete;
  ~SNewPlanes() {
    for (auto* p : m_planes)
      if (p) p->ReleaseReference();
  }
  // Refuses sizes the buffer could not be described with, so that Take
  // cannot fail once the pixels are written.
  bool Allocate(const CMvFastFrameBuffer& b, u32 width, u32 height, u32 depth, u32* stride) {
    const u64 bytes = CMvFastFrameBuffer::PlaneSizeFor(width, height, depth, b.IsPlanar(), stride);
    if (bytes == 0 || u64(b.GetPlaneCount()) * bytes > CMvFastFrameBuffer::kMaxPlaneBytes) return false;
    for (u32 i = 0; i < b.GetPlaneCount(); ++i) {
      m_planes[i] = fastfb::NewPlaneBuffer(bytes);
      if (!m_planes[i]) {
        // Never shared yet.
        for (auto*& p : m_planes) delete p, p = nullptr;
        return false;
      }
    }
    return true;
  }
  u8* Data(u32 plane) const { return m_planes[plane]->GetData(); }
  // The buffer keeps every attribute but size and depth and holds the new
  // planes as its own.
  bool Take(CMvFastFrameBuffer& b, u32 width, u32 height, u32 depth) {
    b.SetAttached(true);
    return b.Describe(width, height, b.IsPlanar(), depth, b.GetLayout(), b.GetChannelOrder(), b.IsBottomUp(),
                      b.IsMirrored()) &&
           b.AttachBuffers(m_planes[0], m_planes[1], m_planes[2], m_planes[3]);
  }

 private:
  Tinctor::CMvSharedBuffer* m_planes[4] = {};
};

}  // namespace

bool CMvFastFrameBuffer::ResamplePass(u32 width, u32 height, u32 filterX, u32 filterY) {
  if (m_state != kAllocated || width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension)
    return false;
  const u32 sw = m_width, sh = m_height;
  const bool horizontal = width != sw;
  const u32 sx = u32(double(sw) / double(width) * 4096.0), sy = u32(double(sh) / double(height) * 4096.0);
  RecipePtr rowsRecipe, lastRecipe;
  if (horizontal) {
    const u32 limit = sw * 4096 - 2049;
    rowsRecipe.reset(fastfb::BuildHorizontalResampleRecipe(m_depth, m_planar, filterX, sx / 2, sx, limit, true));
    lastRecipe.reset(fastfb::BuildHorizontalResampleRecipe(m_depth, m_planar, filterX, sx / 2, sx, limit, false));
    if (!rowsRecipe || !lastRecipe) return false;
    if (m_deferred) return AppendRecipe(lastRecipe.get());
  }
  const bool linear = filterY == 4;
  RecipePtr copy(fastfb::BuildCopyRecipe(true, true, 0));
  if (!copy) return false;
  std::unique_ptr<CMvFastFrameBuffer> previous(
      Redescribe(width, height, m_planar, m_depth, m_layout, m_channelOrder, m_bottomUp, m_mirrored, true));
  if (!previous) return false;
  const u32 outUnits = RoundTo(width * previous->m_pixelBytes, fastfb::AlignmentFor(m_depth)) / 16;
  RowPtr scratch = NewRow(2 * u64(m_lineStride));
  if (!scratch) {
    Swap(*previous);
    return false;
  }
  RecipePtr mix;
  u8* rowsA = scratch.get();
  u8* rowsB = scratch.get() + m_lineStride;
  for (u32 p = 0; p < m_planeCount; ++p) {
    const u8* src = previous->GetPlaneData(p);
    u8* dst = GetPlaneData(p);
    const u32 srcStride = previous->m_lineStride;
    i64 cachedA = -1, cachedB = -1;  // source rows now in rowsA and rowsB
    for (u32 y = 0; y < height; ++y) {
      u8* out = dst + u64(y) * m_lineStride;
      const Recipe* h = y + 1 == height ? lastRecipe.get() : rowsRecipe.get();
      if (!linear) {
        const u64 pos = std::min<u64>(u64(sy / 2) + 2048 + u64(y) * sy, u64(sh) * 4096 - 1);
        const u32 r = u32((pos - 2048) >> 12);
        const u8* in = src + u64(r) * srcStride;
        if (horizontal)
          h->Apply(out, in, outUnits);
        else
          copy->Apply(out, in, m_strideUnits);
        continue;
      }
      const u64 pos = std::min<u64>(u64(sy / 2) + u64(y) * sy, u64(sh) * 4096 - 2049);
      const u64 q = std::max<u64>(pos, 2048) - 2048;
      const u32 r0 = u32(q >> 12), r1 = std::min(r0 + 1, sh - 1), f = u32(q & 0xFFF);
      const bool blend = m_depth == fastfb::kDepth8 ? f >= 16 : f != 0;
      const u8* upper = src + u64(r0) * srcStride;
      const u8* lower = src + u64(r1) * srcStride;
      if (horizontal) {
        // Keep the two resampled rows; the next output row often needs them.
        auto fetch = [&](u32 row, i64 keep) -> const u8* {
          if (cachedA == row) return rowsA;
          if (cachedB == row) return rowsB;
          if (cachedA == keep) {
            std::swap(rowsA, rowsB);
            std::swap(cachedA, cachedB);
          }
          h->Apply(rowsA, src + u64(row) * srcStride, outUnits);
          cachedA = row;
          return rowsA;
        };
        upper = fetch(r0, -1);
        lower = blend ? fetch(r1, r0) : upper;
      }
      if (!blend) {
        copy->Apply(out, upper, m_strideUnits);
        continue;
      }
      // One recipe for every row, its weight rewritten: built for a weight
      // of its own a fraction near a half or three quarters would take the
      // averaging kernels, which round differently.
      if (!mix) mix.reset(fastfb::BuildTwoRowBlendRecipe(m_depth, 1));
      if (!mix) {
        Swap(*previous);
        return false;
      }
      SetFraction(*mix, m_depth, f);
      const u8* pair[2] = {upper, lower};
      mix->Apply(out, pair, m_strideUnits);
    }
  }
  return true;
}

bool CMvFastFrameBuffer::HalvePass(u32 outDepth, bool halveWidth, bool halveHeight) {
  if (m_state != kAllocated || !fastfb::IsValidDepth(outDepth)) return false;
  if (!halveWidth && !halveHeight) return true;
  const u32 work = m_depth == fastfb::kDepthHalf ? u32(fastfb::kDepthFloat) : m_depth;
  const bool convert = m_depth != work || outDepth != work;
  if (convert && !(halveWidth && halveHeight)) return false;
  const u32 nw = halveWidth ? m_width / 2 : m_width, nh = halveHeight ? m_height / 2 : m_height;
  if (nw == 0 || nh == 0) return false;
  RecipePtr toWork, fromWork, vertical, horizontal;
  if (m_depth != work && !(toWork.reset(fastfb::BuildConvertDepthRecipe(m_depth, work, nullptr)), toWork)) return false;
  if (outDepth != work && !(fromWork.reset(fastfb::BuildConvertDepthRecipe(work, outDepth, nullptr)), fromWork))
    return false;
  if (halveHeight && !(vertical.reset(fastfb::BuildTwoRowBlendRecipe(work, 32767)), vertical)) return false;
  if (halveWidth && !(horizontal.reset(fastfb::BuildHalveDoubleRecipe(work, m_planar, false, m_width)), horizontal))
    return false;
  const u32 workStride = StrideFor(m_width, work, m_planar);
  const u32 workUnits = workStride / 16;
  const u32 horizontalUnits = horizontal ? RoundTo(workUnits, horizontal->inputUnits) : 0;
  const u32 narrowUnits = fromWork ? RoundTo(StrideFor(nw, work, m_planar) / 16, fromWork->inputUnits) : 0;
  // Scratch rows hold a work row or whatever the back conversion widens a
  // halved one to.
  u64 scratchBytes = workStride;
  if (horizontal) scratchBytes = std::max<u64>(scratchBytes, 16 * u64(horizontal->InputToOutputUnits(horizontalUnits)));
  if (fromWork) scratchBytes = std::max<u64>(scratchBytes, 16 * u64(fromWork->InputToOutputUnits(narrowUnits)));
  RowPtr a = NewRow(scratchBytes), b = NewRow(scratchBytes), c = NewRow(scratchBytes), d = NewRow(scratchBytes);
  if (!a || !b || !c || !d) return false;
  SNewPlanes planes;
  u32 outStride = 0;
  if (!planes.Allocate(*this, nw, nh, outDepth, &outStride)) return false;
  // A bottom-up image of odd height keeps its top row pairs: skip the first
  // stored row, which is the image's last.
  const u32 skip = halveHeight && m_bottomUp && (m_height & 1) ? 1 : 0;
  const u32 outBytes = nw * (m_planar ? 1 : 4) * fastfb::BytesPerSample(outDepth);
  const Recipe* last = fromWork ? fromWork.get() : horizontal ? horizontal.get() : vertical.get();
  for (u32 p = 0; p < m_planeCount; ++p) {
    for (u32 y = 0; y < nh; ++y) {
      u8* dst = planes.Data(p) + u64(y) * outStride;
      // The last step writes the new row itself when its output fits the
      // stride; otherwise it goes through scratch.
      auto step = [&](const Recipe* r, u8* scratch, const void* in, u32 count) -> const u8* {
        u8* into = r == last && u64(r->InputToOutputUnits(count)) * 16 <= outStride ? dst : scratch;
        r->Apply(into, in, count);
        return into;
      };
      const u32 r0 = halveHeight ? skip + 2 * y : y;
      const u8* row0 = GetPlaneData(p) + u64(r0) * m_lineStride;
      const u8* row1 = halveHeight ? row0 + m_lineStride : row0;
      if (toWork) {
        toWork->Apply(a.get(), row0, m_strideUnits);
        if (halveHeight) toWork->Apply(b.get(), row1, m_strideUnits);
        row0 = a.get();
        row1 = halveHeight ? b.get() : a.get();
      }
      const u8* cur = row0;
      if (vertical) {
        const u8* pair[2] = {row0, row1};
        cur = step(vertical.get(), c.get(), pair, workUnits);
      }
      if (horizontal) cur = step(horizontal.get(), d.get(), cur, horizontalUnits);
      if (fromWork) cur = step(fromWork.get(), cur == a.get() ? b.get() : a.get(), cur, narrowUnits);
      if (cur != dst) std::memcpy(dst, cur, outBytes);
    }
  }
  return planes.Take(*this, nw, nh, outDepth);
}

bool CMvFastFrameBuffer::DoublePass(u32 outDepth) {
  if (m_state != kAllocated || !fastfb::IsValidDepth(outDepth)) return false;
  const u32 work = m_depth == fastfb::kDepthHalf ? u32(fastfb::kDepthFloat) : m_depth;
  const u32 nw = 2 * m_width, nh = 2 * m_height;
  if (nw > kMaxDimension || nh > kMaxDimension) return false;
  RecipePtr toWork, fromWork;
  if (m_depth != work && !(toWork.reset(fastfb::BuildConvertDepthRecipe(m_depth, work, nullptr)), toWork)) return false;
  if (outDepth != work && !(fromWork.reset(fastfb::BuildConvertDepthRecipe(work, outDepth, nullptr)), fromWork))
    return false;
  RecipePtr doubling(fastfb::BuildHalveDoubleRecipe(work, m_planar, true, m_width));
  RecipePtr mix(fastfb::BuildTwoRowBlendRecipe(work, 49151));
  if (!doubling || !mix) return false;
  const u32 srcWorkStride = StrideFor(m_width, work, m_planar), outWorkStride = StrideFor(nw, work, m_planar);
  const u32 outWorkUnits = outWorkStride / 16;
  const u32 doublingUnits = RoundTo(srcWorkStride / 16, doubling->inputUnits);
  const u32 narrowUnits = fromWork ? RoundTo(outWorkUnits, fromWork->inputUnits) : 0;
  // Doubled rows may run past a work stride by a block; the back conversion
  // may widen a row beyond it.
  u64 rowBytes = std::max<u64>(2 * u64(outWorkStride), 16 * u64(doubling->InputToOutputUnits(doublingUnits)));
  if (fromWork) rowBytes = std::max<u64>(rowBytes, 16 * u64(fromWork->InputToOutputUnits(narrowUnits)));
  RowPtr conv = NewRow(srcWorkStride), prev = NewRow(rowBytes), curr = NewRow(rowBytes), mixed = NewRow(rowBytes),
         narrow = NewRow(rowBytes);
  if (!conv || !prev || !curr || !mixed || !narrow) return false;
  SNewPlanes planes;
  u32 outStride = 0;
  if (!planes.Allocate(*this, nw, nh, outDepth, &outStride)) return false;
  const u32 outBytes = nw * (m_planar ? 1 : 4) * fastfb::BytesPerSample(outDepth);
  const bool narrowFits = fromWork && u64(fromWork->InputToOutputUnits(narrowUnits)) * 16 <= outStride;
  const bool mixFits = !fromWork && u64(outWorkUnits) * 16 <= outStride;
  auto doubled = [&](u32 p, u32 row, u8* into) {
    const u8* in = GetPlaneData(p) + u64(row) * m_lineStride;
    if (toWork) {
      toWork->Apply(conv.get(), in, m_strideUnits);
      in = conv.get();
    }
    doubling->Apply(into, in, doublingUnits);
  };
  auto store = [&](u32 p, u32 y, const u8* row) {
    u8* dst = planes.Data(p) + u64(y) * outStride;
    if (fromWork) {
      if (narrowFits) return fromWork->Apply(dst, row, narrowUnits);
      fromWork->Apply(narrow.get(), row, narrowUnits);
      row = narrow.get();
    }
    std::memcpy(dst, row, outBytes);
  };
  // Blended rows are needed once: without a back conversion they go
  // straight into the new row.
  auto blend = [&](u32 p, u32 y, const u8* first, const u8* second) {
    const u8* pair[2] = {first, second};
    if (mixFits) return mix->Apply(planes.Data(p) + u64(y) * outStride, pair, outWorkUnits);
    mix->Apply(mixed.get(), pair, outWorkUnits);
    store(p, y, mixed.get());
  };
  for (u32 p = 0; p < m_planeCount; ++p) {
    doubled(p, 0, curr.get());
    store(p, 0, curr.get());
    for (u32 i = 1; i < m_height; ++i) {
      std::swap(prev, curr);
      doubled(p, i, curr.get());
      // Output row 2i - 1 lies a quarter below row i - 1, row 2i a quarter
      // above row i.
      blend(p, 2 * i - 1, curr.get(), prev.get());
      blend(p, 2 * i, prev.get(), curr.get());
    }
    store(p, nh - 1, curr.get());
  }
  return planes.Take(*this, nw, nh, outDepth);
}

bool CMvFastFrameBuffer::Resize(u32 width, u32 height, u32 reduceFilter, u32 enlargeFilter, bool keepFloat) {
  if (width == m_width && height == m_height && m_state == kAllocated) return true;
  if (m_state != kAllocated || width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension)
    return false;
  if (m_deferred && width != m_width) {
    // A deferred buffer records a change of width as one horizontal pass
    // and keeps its size, for a replay into a buffer of the new width.
    // Nothing can follow that pass, so only plans of that one pass, with
    // the height kept, are taken.
    const bool shrinks = width < m_width;
    const bool onePass = m_depth == fastfb::kDepthHalf ? reduceFilter == 3 && enlargeFilter == 3
                                                       : enlargeFilter >= 3 && !(shrinks && (reduceFilter < 3 || reduceFilter == 5));
    if (!onePass || height != m_height) return false;
    return ResamplePass(width, height, shrinks ? reduceFilter : enlargeFilter, reduceFilter);
  }
  // A failed resize leaves the buffer as it was: work on a sharing clone.
  // With the width kept every step runs, also on a deferred buffer: a
  // height change reads several source rows for each output row, and a
  // replay maps one row to one row of a buffer of the same height, so no
  // recipe can stand for it. The flag and recipes stay.
  std::unique_ptr<CMvFastFrameBuffer> work(Clone(2));
  if (!work) return false;
  work->m_sharesCallerPlanes = true;
  work->SetDeferred(false, nullptr);
  if (!work->ResizeSteps(width, height, reduceFilter, enlargeFilter, keepFloat)) return false;
  work->SetDeferred(m_deferred, m_recipes);
  Swap(*work);
  return true;
}

bool CMvFastFrameBuffer::ResizeSteps(u32 width, u32 height, u32 reduceFilter, u32 enlargeFilter, bool keepFloat) {
  for (u32 iteration = 0; iteration < 64; ++iteration) {
    if (width == m_width && height == m_height) return true;
    const bool shrinkW = width < m_width, shrinkH = height < m_height;
    const bool shrinks = shrinkW || shrinkH;
    if (m_mirrored && shrinkW && (reduceFilter == 2 || reduceFilter == 5)) return false;
    if (enlargeFilter < 3) {
      if (reduceFilter != 2 || enlargeFilter != 2) return false;
      const bool half = m_depth == fastfb::kDepthHalf;
      const u32 last = half && !keepFloat ? u32(fastfb::kDepthHalf) : half ? u32(fastfb::kDepthFloat) : m_depth;
      // Half buffers work in float; only the end goes back to half.
      if (half && !ConvertDepth(fastfb::kDepthFloat)) return false;
      if (shrinks) {
        if (width > m_width || height > m_height) return false;
        const u32 hw = Halvings(m_width, width), hh = Halvings(m_height, height);
        if (hw == 0xFFFFFFFFu || hh == 0xFFFFFFFFu) return false;
        const u32 passes = std::max(hw, hh);
        for (u32 i = 0; i < passes; ++i)
          if (!HalvePass(m_depth, m_width > width, m_height > height)) return false;
        return m_depth == last || ConvertDepth(last);
      }
      u32 dw = 0, dh = 0;
      for (u32 w = m_width; w < width; w *= 2) ++dw;
      for (u32 h = m_height; h < height; h *= 2) ++dh;
      if (dw != dh || (m_width << dw) != width || (m_height << dh) != height) return false;
      for (u32 i = 0; i < dw; ++i)
        if (!DoublePass(m_depth)) return false;
      return m_depth == last || ConvertDepth(last);
    }
    if (m_depth == fastfb::kDepthHalf) {
      if (reduceFilter == 3 && enlargeFilter == 3) return ResamplePass(width, height, 3, 3);
      if (!ConvertDepth(fastfb::kDepthFloat)) return false;
      if (!ResizeSteps(width, height, reduceFilter, enlargeFilter, true)) return false;
      return keepFloat || ConvertDepth(fastfb::kDepthHalf);
    }
    if (reduceFilter < 3 && shrinks) {
      while (true) {
        const bool w = m_width % 2 == 0 && m_width / 2 >= width && shrinkW;
        const bool h = m_height % 2 == 0 && m_height / 2 >= height && shrinkH;
        if (!w && !h) break;
        if (!HalvePass(m_depth, w, h)) return false;
      }
      if (width == m_width && height == m_height) return true;
      // Power-of-two multiples of the targets at least the current size.
      u32 mw = width, mh = height;
      while (mw < m_width) mw *= 2;
      while (mh < m_height) mh *= 2;
      if (mw <= width && mh <= height) mw = width, mh = height;
      if (mw != m_width || mh != m_height) {
        if (!ResamplePass(mw, mh, enlargeFilter, enlargeFilter)) return false;
      }
      while (true) {
        const bool w = m_width % 2 == 0 && m_width / 2 >= width && m_width > width;
        const bool h = m_height % 2 == 0 && m_height / 2 >= height && m_height > height;
        if (!w && !h) break;
        if (!HalvePass(m_depth, w, h)) return false;
      }
      if (width != m_width || height != m_height) return ResamplePass(width, height, enlargeFilter, enlargeFilter);
      return true;
    }
    if (reduceFilter == 5 && shrinks) {
      if (!PyramidReduce(std::min(width, m_width), std::min(height, m_height))) return false;
      continue;
    }
    if (!ResamplePass(width, height, width > m_width ? enlargeFilter : reduceFilter,
                      height > m_height ? enlargeFilter : reduceFilter))
      return false;
    reduceFilter = 0;
    keepFloat = false;
  }
  return width == m_width && height == m_height;
}

bool CMvFastFrameBuffer::PyramidReduce(u32 tw, u32 th) {
  // B: box halvings while both stay at least the target; A one level below.
  std::unique_ptr<CMvFastFrameBuffer> b(Clone(2)), a;
  if (!b) return false;
  auto halveTowards = [&](CMvFastFrameBuffer& x, u32 w, u32 h) {
    while (true) {
      const bool hw = x.m_width % 2 == 0 && x.m_width / 2 >= w, hh = x.m_height % 2 == 0 && x.m_height / 2 >= h;
      if (!hw && !hh) return true;
      if (!x.HalvePass(x.m_depth, hw, hh)) return false;
    }
  };
  if (!halveTowards(*b, tw, th)) return false;
  if (b->m_width != tw || b->m_height != th) {
    a.reset(b->Clone(2));
    if (!a) return false;
    const bool hw = a->m_width % 2 == 0 && a->m_width > 1, hh = a->m_height % 2 == 0 && a->m_height > 1;
    if (!hw && !hh) {
      if (!b->ResamplePass(tw, th, 4, 4)) return false;
    } else {
      if (!a->HalvePass(a->m_depth, hw, hh)) return false;
      const u32 aw = a->m_width, ah = a->m_height, bw = b->m_width, bh = b->m_height;
      // An axis that A could not reduce further weighs a half.
      auto axis = [](u32 t, u32 sa, u32 sb) {
        return sa == sb ? 0.5 : double(i64(t) - i64(sa)) / double(i64(sb) - i64(sa));
      };
      const double weight = std::max(axis(tw, aw, bw), axis(th, ah, bh));
      if (!a->ResamplePass(tw, th, 4, 4) || !b->ResamplePass(tw, th, 4, 4)) return false;
      RecipePtr mix(fastfb::BuildTwoRowBlendRecipe(b->m_depth, u16(weight * 65535.0)));
      if (!mix) return false;
      // Every plane blends, not only the first.
      for (u32 p = 0; p < b->m_planeCount; ++p) {
        for (u32 y = 0; y < th; ++y) {
          u8* row = b->GetPlaneData(p) + u64(y) * b->m_lineStride;
          const u8* pair[2] = {a->GetPlaneData(p) + u64(y) * a->m_lineStride, row};
          mix->Apply(row, pair, b->m_strideUnits);
        }
      }
    }
  }
  Swap(*b);
  return true;
}

bool CMvFastFrameBuffer::ExportResized(u32 reduceFilter, u32 enlargeFilter, CMvFastFrameBuffer* destination,
                                       bool makeUnique, bool toggleRowOrderOnly) {
  if (!destination || destination == this || destination->m_state != kDescribed || m_state != kAllocated) return false;
  CMvFastFrameBuffer& d = *destination;
  if (d.m_width == m_width && d.m_height == m_height)
    return ExportInto(destination, false, toggleRowOrderOnly) && (!makeUnique || MakeUnique());
  const u32 width = d.m_width, height = d.m_height, depth = d.m_depth;
  std::unique_ptr<CMvFastFrameBuffer> wanted(d.Clone(0));
  if (!wanted) return false;
  bool ok;
  if (m_depth == fastfb::kDepthHalf && depth == fastfb::kDepthFloat) {
    // Half into float: resized here in float, then exported at the wanted
    // size, so the destination is float from the start.
    std::unique_ptr<CMvFastFrameBuffer> work(Clone(2));
    if (work) work->SetDeferred(false, nullptr);
    ok = work && work->Resize(width, height, reduceFilter, enlargeFilter, true) &&
         work->ConvertDepth(fastfb::kDepthFloat) && work->ExportInto(destination, false, toggleRowOrderOnly) &&
         (!makeUnique || MakeUnique());
  } else {
    // Half samples from float are resized in float unless only nearest
    // sampling runs, so rounding to half happens once.
    u32 work = depth;
    if (m_depth == fastfb::kDepthFloat && depth == fastfb::kDepthHalf && !(reduceFilter == 3 && enlargeFilter == 3))
      work = fastfb::kDepthFloat;
    // Describing anew resets the matrices a conversion into the destination
    // reads: they come back from the wanted description.
    ok = d.Describe(m_width, m_height, d.m_planar, work, d.m_layout, d.m_channelOrder, d.m_bottomUp, d.m_mirrored);
    if (ok) d.CopyAttributesFrom(*wanted);
    ok = ok && ExportInto(destination, false, toggleRowOrderOnly) &&
         d.Resize(width, height, reduceFilter, enlargeFilter, false) && (d.m_depth == depth || d.ConvertDepth(depth)) &&
         (!makeUnique || MakeUnique());
  }
  if (!ok) d.Swap(*wanted);
  return ok;
}
