// Canvas size, rectangle copies, reshaping and the one-dimensional
// resampling of float arrays.
#include <cmath>
#include <cstring>
#include <memory>

#include "FastFrameBufferRows.h"
#include "tinctor/foundation/MvHeap.h"
#include "tinctor/framebuffer/FastFrameBuffer.h"
#include "tinctor/framebuffer/RecipeBuilders.h"
#include "tinctor/kernels/memory.h"

namespace {

using Recipe = CMvFastFrameBuffer::COpRecipe;
using RecipePtr = std::unique_ptr<Recipe>;

using fastfb_rows::RowPtr;

// Works only when to is a power of two, since to - 1 serves as the mask of the low address bits.
bool Aligned(const void* p, std::uintptr_t to) { return (reinterpret_cast<std::uintptr_t>(p) & (to - 1)) == 0; }

// Rectangles are left, top, right, bottom with the last two exclusive, so columns 0 to 10 and 10
// to 20 touch without intersecting.
bool Intersects(const i32 a[4], const i32 b[4]) {
  return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
}

}  // namespace

bool CMvFastFrameBuffer::RectContains(const i32 outer[4], const i32 inner[4]) {
  return inner[0] >= outer[0] && inner[1] >= outer[1] && inner[2] <= outer[2] && inner[3] <= outer[3];
}

// Copies a rectangle to x, y of the destination, or within this buffer when destination is null.
// An unset destination is created in this buffer's format; an existing one must already be large
// enough and match in everything but row order and channel order.
bool CMvFastFrameBuffer::CopyRect(const i32 rectIn[4], CMvFastFrameBuffer* destination, u32 x, u32 y) {
  if (m_state != kAllocated || !rectIn) return false;
  i32 rect[4] = {rectIn[0], rectIn[1], rectIn[2], rectIn[3]};
  if (rect[0] > rect[2]) std::swap(rect[0], rect[2]);
  if (rect[1] > rect[3]) std::swap(rect[1], rect[3]);
  const i32 whole[4] = {0, 0, i32(m_width), i32(m_height)};
  // Tested after the corners are sorted, so a rectangle given backwards is accepted while one
  // without area is refused.
  if (!RectContains(whole, rect) || rect[0] == rect[2] || rect[1] == rect[3]) return false;
  const u32 rw = u32(rect[2] - rect[0]), rh = u32(rect[3] - rect[1]);
  CMvFastFrameBuffer* dst = destination ? destination : this;
  // The sums are taken in 64 bits so that a huge x or y cannot wrap past the limit; below this
  // line x + rw and y + rh are used in 32 bits.
  if (u64(x) + rw > kMaxDimension || u64(y) + rh > kMaxDimension) return false;
  if (dst == this) {
    const i32 target[4] = {i32(x), i32(y), i32(x + rw), i32(y + rh)};
    // Rows are written while later ones are still to be read, so an overlapping target would
    // overwrite source pixels before their turn.
    if (Intersects(rect, target)) return false;
  }
  if (dst->m_state == kUnset) {
    // The new buffer reaches from its origin to the far corner of the target: a 100 x 50 rectangle
    // at 10, 20 makes it 110 x 70. Only the rectangle itself is filled here.
    if (!dst->Describe(rw + x, rh + y, m_planar, m_depth, m_layout, m_channelOrder, m_bottomUp, m_mirrored))
      return false;
    if (!dst->Allocate()) {
      dst->Reset();
      return false;
    }
    dst->CopyAttributesFrom(*this);
  } else {
    if (u64(x) + rw > dst->m_width || u64(y) + rh > dst->m_height) return false;
    // Mirroring has to match because columns are never reversed below, whereas differing row
    // orders are resolved for each row.
    if (dst->m_planar != m_planar || dst->m_depth != m_depth || dst->m_layout != m_layout ||
        dst->m_mirrored != m_mirrored)
      return false;
    if (dst->m_state == kDescribed && !dst->Allocate()) return false;
  }

  const u32 bytes = rw * m_pixelBytes;
  RecipePtr swizzle;
  RowPtr scratch;
  if (dst->m_channelOrder != m_channelOrder) {
    if (m_planar) return false;
    const u32 relative = RelativeOrder(m_channelOrder, dst->m_channelOrder);
    swizzle.reset(relative ? fastfb::BuildSwizzleRecipe(relative, m_depth) : nullptr);
    // The swizzle runs on multiples of eight 16-byte units and may pass the end of the row: 100
    // bytes round up to 128. The spare bytes take that excess.
    scratch.reset(static_cast<u8*>(AlignedAlloc(u64(bytes) + 512)));
    if (!swizzle || !scratch) return false;
  }
  // Splits the row into 64-byte groups, counted in 16-byte units, and a remainder built into the
  // recipe: 200 bytes give 12 units (192 bytes) and a tail of 8.
  const u32 units = (bytes / 16) & ~3u, tail = bytes & 63;
  // Both variants are built up front because the alignment of the source is tested anew for each
  // row.
  RecipePtr alignedSrc(fastfb::BuildCopyRecipe(true, true, tail)), unalignedSrc(fastfb::BuildCopyRecipe(false, true, tail));
  if (!alignedSrc || !unalignedSrc) return false;
  for (u32 p = 0; p < m_planeCount; ++p) {
    for (u32 r = 0; r < rh; ++r) {
      const u32 sy = u32(rect[1]) + r, dy = y + r;
      // Turns a picture row into a memory row; in a bottom-up buffer of height 10, picture row 0
      // is memory row 9.
      const u32 sRow = m_bottomUp ? m_height - 1 - sy : sy;
      const u32 dRow = dst->m_bottomUp ? dst->m_height - 1 - dy : dy;
      const u8* from = GetPlaneData(p) + u64(sRow) * m_lineStride + u64(rect[0]) * m_pixelBytes;
      u8* to = dst->GetPlaneData(p) + u64(dRow) * dst->m_lineStride + u64(x) * m_pixelBytes;
      if (swizzle) {
        // Whole units through a scratch row, so nothing past the rectangle
        // is written.
        Tinctor::CopyBlockDispatch(scratch.get(), from, bytes);
        swizzle->Apply(scratch.get(), scratch.get(), ((bytes + 15) / 16 + 7) & ~7u);
        Tinctor::CopyBlockDispatch(to, scratch.get(), bytes);
      } else if (Aligned(to, 32) && units) {
        (Aligned(from, 16) ? alignedSrc : unalignedSrc)->Apply(to, from, units);
      } else {
        // Rows shorter than 64 bytes, or with a destination off the 32-byte boundary, do not
        // qualify for the recipes.
        Tinctor::CopyBlockDispatch(to, from, bytes);
      }
    }
  }
  return true;
}

// Crops or pads around the centre, each axis on its own, without scaling. The work happens in a
// separate top-down canvas swapped in at the end, so a failure leaves this buffer's picture
// untouched.
bool CMvFastFrameBuffer::SetCanvasSize(u32 width, u32 height) {
  if (width == m_width && height == m_height) return m_state != kUnset;
  if (m_state != kAllocated || width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension)
    return false;
  std::unique_ptr<CMvFastFrameBuffer> canvas(new (std::nothrow) CMvFastFrameBuffer);
  if (!canvas ||
      !canvas->Describe(width, height, m_planar, m_depth, m_layout, m_channelOrder, false, m_mirrored) ||
      !canvas->Allocate())
    return false;
  canvas->CopyAttributesFrom(*this);
  // Window of the source and its place in the canvas, per axis.
  const u32 srcX = width < m_width ? (m_width - width) / 2 : 0, dstX = width > m_width ? (width - m_width) / 2 : 0;
  // Going from height 100 to 60 skips 20 source rows; going to 140 starts the picture at canvas
  // row 20. An odd difference puts the extra row at the bottom.
  const u32 srcY = height < m_height ? (m_height - height) / 2 : 0,
            dstY = height > m_height ? (height - m_height) / 2 : 0;
  const u32 cw = width < m_width ? width : m_width, ch = height < m_height ? height : m_height;

  // One canvas row of opaque black, the margins copied from it.
  COpRecipe* fills[4];
  canvas->BuildFillRecipes(fills, 15, 0, 0, 0, 1.0f);
  // Holds one row for each plane, back to back at the canvas stride.
  RowPtr black(static_cast<u8*>(AlignedAlloc(u64(canvas->m_lineStride) * canvas->m_planeCount + 64)));
  bool ok = black != nullptr;
  for (u32 p = 0; p < canvas->m_planeCount; ++p) {
    COpRecipe* fill = fills[m_planar ? p : 0];
    if (!fill) ok = false;
    // A recipe marked inPlace gets no source; another is given the row itself as source. Once ok
    // is false nothing more is applied, but the loop still runs on to the deletes.
    if (ok) fill->Apply(black.get() + u64(p) * canvas->m_lineStride, fill->inPlace ? nullptr : black.get() + u64(p) * canvas->m_lineStride, canvas->m_strideUnits);
  }
  for (auto* f : fills) delete f;
  if (!ok) return false;
  const u32 pb = m_pixelBytes;
  for (u32 p = 0; p < canvas->m_planeCount; ++p) {
    const u8* row = black.get() + u64(p) * canvas->m_lineStride;
    for (u32 yy = 0; yy < height; ++yy) {
      u8* to = canvas->GetPlaneData(p) + u64(yy) * canvas->m_lineStride;
      // Rows above and below the picture are black over their full width; the others get only
      // their side margins, leaving the middle to CopyRect.
      if (yy < dstY || yy >= dstY + ch) {
        std::memcpy(to, row, canvas->m_rowBytes);
        continue;
      }
      if (dstX) std::memcpy(to, row, u64(dstX) * pb);
      const u32 right = dstX + cw;
      if (right < width) std::memcpy(to + u64(right) * pb, row, u64(width - right) * pb);
    }
  }
  const i32 window[4] = {i32(srcX), i32(srcY), i32(srcX + cw), i32(srcY + ch)};
  if (!CopyRect(window, canvas.get(), dstX, dstY)) return false;
  Swap(*canvas);
  return true;
}

// Keeps the sequence of pixel bytes and only changes where rows break, so the pixel count may
// shrink but not grow: 100 x 100 can become 200 x 50, not 200 x 51.
bool CMvFastFrameBuffer::Reshape(u32 width, u32 height) {
  if (m_state != kAllocated) return false;
  if (width == m_width && height == m_height) return true;
  if (width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension) return false;
  if (u64(width) * height > u64(m_width) * m_height) return false;
  const u32 oldWidth = m_width, oldHeight = m_height, oldStride = m_lineStride, oldRowBytes = m_rowBytes;
  u32 newStride = 0;
  const u64 newPlane = PlaneSizeFor(width, height, m_depth, m_planar, &newStride);
  if (newPlane == 0) return false;
  const bool oldPadded = oldStride != oldRowBytes, newPadded = newStride != width * m_pixelBytes;
  const u64 capacity = m_planes[0]->GetCapacity();
  // The planes can stay when the bytes already lie where the new shape expects them: rows keep
  // their width, or neither shape has padding. A plane over 1.333 times the needed size is copied
  // instead: 1000 rows cut to 800 can stay, cut to 700 cannot.
  if ((width == oldWidth || (!oldPadded && !newPadded)) && double(capacity) <= double(newPlane) * 1.333) {
    // A sharing clone holds the planes while this buffer is described anew.
    std::unique_ptr<CMvFastFrameBuffer> held(Clone(2));
    if (!held) return false;
    Tinctor::CMvSharedBuffer* const* kept = held->m_planes;
    m_attached = true;
    bool ok = Describe(width, height, m_planar, m_depth, m_layout, m_channelOrder, m_bottomUp, m_mirrored) &&
              AttachBuffers(kept[0], kept[1], kept[2], kept[3]);
    // Restores the old shape over the held planes, so that the copying path below starts from the
    // original picture.
    if (!ok) {
      m_attached = true;
      Describe(oldWidth, oldHeight, m_planar, m_depth, m_layout, m_channelOrder, m_bottomUp, m_mirrored);
      AttachBuffers(kept[0], kept[1], kept[2], kept[3]);
    }
    if (ok) return true;
  }
  std::unique_ptr<CMvFastFrameBuffer> previous(
      Redescribe(width, height, m_planar, m_depth, m_layout, m_channelOrder, m_bottomUp, m_mirrored, true));
  if (!previous) return false;
  // The pixel bytes in sequence, skipping the padding of both row forms.
  for (u32 p = 0; p < m_planeCount; ++p) {
    const u8* src = previous->GetPlaneData(p);
    u8* dst = GetPlaneData(p);
    u32 sy = 0, sx = 0, dy = 0, dx = 0;
    const u32 newRowBytes = m_rowBytes;
    // Each run ends at whichever row ends first: old rows of 12 bytes and new rows of 8 give runs
    // of 8, 4, 4, 8. The source cannot run out because the new area is no larger; its surplus is
    // dropped.
    while (dy < height) {
      const u32 run = std::min(oldRowBytes - sx, newRowBytes - dx);
      std::memcpy(dst + u64(dy) * m_lineStride + dx, src + u64(sy) * oldStride + sx, run);
      sx += run;
      dx += run;
      if (sx == oldRowBytes) sx = 0, ++sy;
      if (dx == newRowBytes) dx = 0, ++dy;
    }
  }
  return true;
}

// Filter 0 takes the nearest sample, 1 is linear, 2 cubic, 3 and above a windowed sinc. The arrays
// must not overlap, as source is still read after target is written.
void CMvFastFrameBuffer::ResampleArray(const float* source, float* target, u32 n, u32 m, u32 filter) {
  if (!source || !target || n == 0 || m == 0) return;
  const float s = float(n) / float(m);
  // Indices beyond either end repeat the edge sample, so the filters need no special case at the
  // borders.
  auto at = [&](i64 i) { return source[i < 0 ? 0 : i >= i64(n) ? n - 1 : i]; };
  for (u32 i = 0; i < m; ++i) {
    // Maps sample centres onto each other: reducing 4 samples to 2 gives positions 0.5 and 2.5,
    // midway between pairs.
    const float x = (float(i) + 0.5f) * s - 0.5f;
    float v = 0.0f;
    if (filter == 1) {
      // Both taps from the floor, so positions left of the first sample
      // weigh the edge sample alone.
      const float fl = std::floor(x);
      const float f = x - fl;
      v = (1.0f - f) * at(i64(fl)) + f * at(i64(fl) + 1);
    } else if (filter == 2) {
      const i64 base = i64(std::floor(x));
      for (i64 t = base - 1; t <= base + 2; ++t) {
        const float d = std::fabs(x - float(t));
        // Cubic weights for distances up to 1 and from 1 to 2. Halfway between samples they are
        // -0.0625, 0.5625, 0.5625 and -0.0625, which add up to 1.
        const float w = d <= 1.0f ? 1.5f * d * d * d - 2.5f * d * d + 1.0f
                                  : 2.5f * d * d - 0.5f * d * d * d - 4.0f * d + 2.0f;
        v += w * at(t);
      }
    } else if (filter >= 3) {
      // The radius sets both the window and the tap count: four taps for filter 3, six above it.
      const i64 radius = filter == 3 ? 2 : 3;
      const i64 base = i64(x);
      for (i64 t = base - radius + 1; t <= base + radius; ++t) {
        const double d = double(x) - double(t);
        double w = 1.0;
        // At distance zero the formula would divide zero by zero; its limit, 1, is used.
        if (d != 0.0) {
          const double pd = M_PI * d;
          w = double(radius) * std::sin(pd) * std::sin(pd / double(radius)) / (pd * pd);
        }
        v += float(w) * at(t);
      }
    } else {
      // Truncating the centre without the half-sample shift picks the sample containing it:
      // reducing 4 to 2 reads samples 1 and 3.
      v = at(i64((float(i) + 0.5f) * s));
    }
    target[i] = v;
  }
}
