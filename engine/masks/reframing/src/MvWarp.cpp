/*
 * Draws a source frame buffer into a destination of possibly different size, through a 2D
 * transformation and a pixel offset. WarpFrameBuffer picks the path: a plain copy for an identity,
 * a bicubic shift for a pure translation on processors without the tested instruction sets, and
 * general sampling otherwise. These paths map destination pixels back to source positions, and
 * areas the source does not cover become zero. The copy and the shift work row by row on four
 * floats per pixel, through a complex view of each buffer.
 */
#include "tinctor/reframing/MvWarp.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/kernels/resample.h"
#include "tinctor/reframing/Mv2DTransformation.h"
#include "tinctor/reframing/MvWarpUtils.h"
#include "warp_internal.h"

using Tinctor::CMvComplexFrameBuffer;

namespace {

constexpr double kTolerance = 1e-9;

struct SFreeAligned {
  // Memory from the aligned operator new[] must go back through the aligned delete with the same
  // alignment, so the default deleter would not do.
  void operator()(float* p) const { ::operator delete[](p, std::align_val_t(128)); }
};
using AlignedFloats = std::unique_ptr<float[], SFreeAligned>;

// Zeroed floats on a 128-byte boundary, the count rounded up to whole
// groups of eight pixels; null when the memory cannot be had.
AlignedFloats NewFloats(u64 count) {
  // A count of 100 floats is rounded up to 128.
  const u64 rounded = (count + 31) / 32 * 32;
  float* p = static_cast<float*>(::operator new[](rounded * sizeof(float), std::align_val_t(128), std::nothrow));
  if (p) std::memset(p, 0, rounded * sizeof(float));
  return AlignedFloats(p);
}

// A view of any frame buffer through the complex buffer's span operations.
class CComplexView {
 public:
  // A complex buffer is used directly and stays with its owner; any other is wrapped, and the
  // wrapper lives as long as the view. If the wrapper cannot be allocated get() is null, so
  // callers check it before use.
  explicit CComplexView(CMvFrameBuffer* fb) {
    if (fb->IsKindOf(CMvComplexFrameBuffer::ClassTypeId())) {
      m_fb = static_cast<CMvComplexFrameBuffer*>(fb);
    } else {
      m_wrapper.reset(new (std::nothrow) CMvComplexFrameBuffer(*fb));
      m_fb = m_wrapper.get();
    }
  }
  CMvComplexFrameBuffer* operator->() const { return m_fb; }
  CMvComplexFrameBuffer* get() const { return m_fb; }

 private:
  CMvComplexFrameBuffer* m_fb = nullptr;
  std::unique_ptr<CMvComplexFrameBuffer> m_wrapper;
};

// The negated comparison makes a NaN element count as different.
bool NearIdentity(const CMv3x3Matrix& m) {
  static const double kId[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i)
    if (!(std::fabs(m.m[i] - kId[i]) < kTolerance)) return false;
  return true;
}

// One zeroed row is written to each line. Without memory for it, the destination stays as it was.
void FillTransparent(CMvComplexFrameBuffer& dst) {
  const u32 w = dst.GetWidth(), h = dst.GetHeight();
  AlignedFloats row = NewFloats(u64(w) * 4);
  if (!row) return;
  for (u32 j = 0; j < h; ++j) dst.WriteSpanFloat(j, 0, w, row.get(), false);
}

// ceil(span), at least 1, at most the cap; a NaN or infinite span gives the cap.
u32 TapCount(float span) {
  if (!(span < static_cast<float>(kMaxWarpTaps))) return kMaxWarpTaps;
  const float c = std::ceil(span);
  return c < 1.0f ? 1u : static_cast<u32>(c);
}

}  // namespace

namespace MvWarpDetail {

// Builds the mapping from destination to source pixels: move the destination's centre to zero,
// undo the transformation, then move back and add the offset. With an identity, a width of 100 and
// an offset of 10, column 0 goes to -50 and then to 10.
void SamplingMatrix(const CMv2DTransformation& t, u32 ws, u32 hs, u32 wd, u32 hd, const i32 offset[2],
                    CMv3x3Matrix& a) {
  (void)ws;
  (void)hs;
  CMv3x3Matrix m, r;
  const double toCentre[2] = {-static_cast<double>(wd) / 2.0, -static_cast<double>(hd) / 2.0};
  m.SetTranslation(toCentre);
  m.Multiply(t.inverse);
  // Both offsets measured from the first row and column, as the copy does.
  const double back[2] = {offset[0] + static_cast<double>(wd) / 2.0, offset[1] + static_cast<double>(hd) / 2.0};
  r.SetTranslation(back);
  m.Multiply(r);
  a = m;
}

// Returns false for a scale of zero or values that are not finite, before anything is divided by
// them. Otherwise it tabulates the cubic filter from its centre to its edge in 1024 steps and
// derives the radii.
bool MeasureFootprint(const CMv2DTransformation& t, SFootprint& fp) {
  if (!std::isfinite(t.scaleX) || !std::isfinite(t.scaleY) || t.scaleX == 0.0 || t.scaleY == 0.0) return false;
  for (double e : t.inverse.m)
    if (!std::isfinite(e)) return false;
  double support = 0;
  const MvResampleFilterFn f = GetResampleFilter(6, &support);
  for (int i = 0; i < 1024; ++i) fp.table[i] = f(static_cast<float>(i * support) / 1023.0f);
  const double ax = std::fabs(t.scaleX), ay = std::fabs(t.scaleY);
  // Shrinking widens the footprint so that all the source pixels merged into one are counted: a
  // scale of 0.5 gives a radius of 4 instead of 2. Enlarging keeps the filter's own radius.
  fp.rx = static_cast<float>(ax < 1.0 ? support / ax : support);
  fp.ry = static_cast<float>(ay < 1.0 ? support / ay : support);
  // Converts a distance in pixels into a table position, with the radius landing on the last
  // entry, 1023.
  fp.kx = 1023.0f / fp.rx;
  fp.ky = 1023.0f / fp.ry;
  return true;
}

// For a radius of 2 this is normally 4. It is the difference of two rounded edges, so for a large
// start it can differ from twice the radius.
u32 TapsFor(float start, float radius) { return TapCount((start + radius) - (start - radius)); }

void ScalarRow(const SFootprint& fp, const u8* src, i64 srcStep, u32 ws, u32 hs, u32 nx, u32 ny, float x, float y,
               float dx, float dy, float* out, u32 count) {
  for (u32 i = 0; i < count; ++i, x += dx, y += dy) {
    // The first column inside the footprint: x = 10.25 with a radius of 2 gives 9, and four taps
    // cover 9 to 12.
    const i32 k0 = FloorToInt(x - fp.rx) + 1;
    const i32 l0 = FloorToInt(y - fp.ry) + 1;
    float sum[4] = {0, 0, 0, 0};
    float s = Tinctor::kWeightSumSeed;
    if (l0 < static_cast<i64>(hs) && static_cast<i64>(l0) + ny >= 0 && k0 < static_cast<i64>(ws) &&
        static_cast<i64>(k0) + nx >= 0) {
      float uy = (static_cast<float>(l0) - y) * fp.ky;
      const float ux0 = (static_cast<float>(k0) - x) * fp.kx;
      for (u32 m = 0; m < ny; ++m, uy += fp.ky) {
        const float wy = TableEntry(fp.table, uy);
        const i64 row = static_cast<i64>(l0) + m;
        const bool rowIn = row >= 0 && row < static_cast<i64>(hs);
        const float* line = rowIn ? reinterpret_cast<const float*>(src + row * srcStep) : nullptr;
        float ux = ux0;
        for (u32 n = 0; n < nx; ++n, ux += fp.kx) {
          const float w = wy * TableEntry(fp.table, ux);
          // Added before the bounds test on purpose: taps outside the source count in the divisor
          // but bring no colour, so the picture fades out at its edges.
          s += w;
          const i64 col = static_cast<i64>(k0) + n;
          if (rowIn && col >= 0 && col < static_cast<i64>(ws)) MvWarpUtils::Accumulate4(sum, line + 4 * col, w);
        }
      }
    }
    const float inv = 1.0f / s;
    for (int c = 0; c < 4; ++c) out[4 * i + c] = sum[c] * inv;
  }
}

}  // namespace MvWarpDetail

using namespace MvWarpDetail;

// Destination pixel (i, r) takes source pixel (i + ox, r + oy), or zero where there is none.
// Returns false when a view or the row buffer cannot be had.
bool CopyFrameBufferWithOffset(CMvFrameBuffer* source, const i32 offset[2], CMvFrameBuffer* destination) {
  CComplexView src(source), dst(destination);
  if (!src.get() || !dst.get()) return false;
  const i64 ws = src->GetWidth(), hs = src->GetHeight(), wd = dst->GetWidth(), hd = dst->GetHeight();
  const i64 ox = offset[0], oy = offset[1];
  if (ws == wd && hs == hd && ox == 0 && oy == 0) return src->ConvertInto(*dst.get());
  AlignedFloats row = NewFloats(u64(wd) * 4);
  if (!row && wd) return false;
  // d0 to d1 are the destination columns the source covers. With 100 source columns, 80
  // destination columns and an offset of -10, they run from 10 to 80, fed from source column 0.
  const i64 d0 = ox < 0 ? -ox : 0;
  const i64 d1 = wd < ws - ox ? wd : ws - ox;
  const i64 n = (-ox >= wd || ws - ox <= 0 || d1 <= d0) ? 0 : d1 - d0;
  const i64 s0 = ox > 0 ? ox : 0;
  bool dirty = false;
  for (i64 r = 0; r < hd; ++r) {
    const i64 sr = r + oy;
    if (sr >= 0 && sr < hs && n > 0) {
      src->ReadSpanFloat(u32(sr), u32(s0), u32(n), row.get() + 4 * d0);
      dirty = true;
    } else if (dirty) {
      // The row starts out zeroed, so it needs clearing only after a covered row has been read
      // into it.
      std::memset(row.get() + 4 * d0, 0, u64(n) * 16);
      dirty = false;
    }
    dst->WriteSpanFloat(u32(r), 0, u32(wd), row.get(), false);
  }
  return true;
}

static void CentringOffset(CMvFrameBuffer* s, CMvFrameBuffer* d, i32 out[2]) {
  // The division rounds towards zero: 101 columns into 100 give 0, and 100 into 103 give -1.
  // Negative offsets leave a margin around the source.
  out[0] = static_cast<i32>((static_cast<i64>(s->GetWidth()) - d->GetWidth()) / 2);
  out[1] = static_cast<i32>((static_cast<i64>(s->GetHeight()) - d->GetHeight()) / 2);
}

bool CopyFrameBufferCentered(CMvFrameBuffer* source, CMvFrameBuffer* destination) {
  i32 o[2];
  CentringOffset(source, destination, o);
  return CopyFrameBufferWithOffset(source, o, destination);
}

void WarpFrameBufferCentered(const CMv2DTransformation& t, CMvFrameBuffer* source, CMvFrameBuffer* destination) {
  i32 o[2];
  CentringOffset(source, destination, o);
  WarpFrameBuffer(t, source, o, destination);
}

// Uses only the translation of the sampling matrix. The fractional shift is then the same for all
// pixels, so one set of four weights per axis serves the whole frame.
void TranslateFrameBufferBicubic(const CMv2DTransformation& t, CMvFrameBuffer* source, const i32 offset[2],
                                 CMvFrameBuffer* destination) {
  CComplexView src(source), dst(destination);
  if (!src.get() || !dst.get()) return;
  const i64 ws = src->GetWidth(), hs = src->GetHeight(), wd = dst->GetWidth(), hd = dst->GetHeight();
  CMv3x3Matrix a;
  SamplingMatrix(t, u32(ws), u32(hs), u32(wd), u32(hd), offset, a);
  const double x0 = a.m[6], y0 = a.m[7];
  if (!std::isfinite(x0) || !std::isfinite(y0) || std::fabs(x0) > 1e9 || std::fabs(y0) > 1e9) {
    FillTransparent(*dst.get());
    return;
  }
  const double fx = std::floor(x0), fy = std::floor(y0);
  float wx[4], wy[4];
  float sx = 0, sy = 0;
  for (int n = 0; n < 4; ++n) {
    // The taps lie at -1, 0, 1 and 2 from the rounded-down position; a fraction of 0.5 gives
    // distances of 1.5, 0.5, 0.5 and 1.5.
    wx[n] = ResampleFilterCubic(static_cast<float>(std::fabs(n - 1 - (x0 - fx))));
    wy[n] = ResampleFilterCubic(static_cast<float>(std::fabs(n - 1 - (y0 - fy))));
    sx += wx[n];
    sy += wy[n];
  }
  for (int n = 0; n < 4; ++n) {
    wx[n] /= sx;
    wy[n] /= sy;
  }
  // Columns c0 .. c0 + span - 1 of the source feed the row.
  const i64 c0 = static_cast<i64>(fx) - 1;
  // Four taps per pixel reach three columns beyond the destination's width.
  const i64 span = wd + 3;
  const i64 r0 = static_cast<i64>(fy) - 1;
  // One block holds four source rows, their vertical sum and the output row.
  AlignedFloats work = NewFloats(u64(span) * 4 * 5 + u64(wd) * 4);
  if (!work) return;
  float* rows[4];
  i64 held[4];
  for (int m = 0; m < 4; ++m) {
    rows[m] = work.get() + u64(span) * 4 * m;
    held[m] = INT64_MIN;
  }
  float* vertical = work.get() + u64(span) * 16;
  float* out = vertical + u64(span) * 4;
  const i64 rc0 = c0 > 0 ? c0 : 0;
  const i64 rc1 = c0 + span < ws ? c0 + span : ws;
  // Four consecutive source rows fall into four different slots, so going down one line reads one
  // new row. The double remainder keeps negative rows in range: -1 uses slot 3. Rows and columns
  // outside the source stay zero.
  auto rowOf = [&](i64 sr) -> const float* {
    float* buf = rows[((sr % 4) + 4) % 4];
    i64& h = held[((sr % 4) + 4) % 4];
    if (h != sr) {
      std::memset(buf, 0, u64(span) * 16);
      if (sr >= 0 && sr < hs && rc1 > rc0) src->ReadSpanFloat(u32(sr), u32(rc0), u32(rc1 - rc0), buf + 4 * (rc0 - c0));
      h = sr;
    }
    return buf;
  };
  for (i64 p = 0; p < hd; ++p) {
    std::memset(vertical, 0, u64(span) * 16);
    for (int m = 0; m < 4; ++m) {
      const float* r = rowOf(r0 + p + m);
      for (i64 c = 0; c < span * 4; ++c) vertical[c] += wy[m] * r[c];
    }
    for (i64 i = 0; i < wd; ++i) {
      float v[4] = {0, 0, 0, 0};
      for (int n = 0; n < 4; ++n) MvWarpUtils::Accumulate4(v, vertical + 4 * (i + n), wx[n]);
      std::memcpy(out + 4 * i, v, 16);
    }
    dst->WriteSpanFloat(u32(p), 0, u32(wd), out, false);
  }
}

// The order of the tests matters: the identity checks come first, so a transformation without any
// effect is copied and not resampled.
void WarpFrameBuffer(const CMv2DTransformation& t, CMvFrameBuffer* source, const i32 offset[2],
                     CMvFrameBuffer* destination) {
  if (t.isIdentity) {
    CopyFrameBufferWithOffset(source, offset, destination);
    return;
  }
  // The matrix test covers the translation as well, so a mere shift does not pass for an identity.
  if (NearIdentity(t.matrix) &&
      (std::fabs(t.scaleX - 1.0) < kTolerance || std::fabs(t.scaleY - 1.0) < kTolerance)) {
    CopyFrameBufferWithOffset(source, offset, destination);
    return;
  }
  if (!MvWarpUtils::HasSsse3OrSse4a() && std::fabs(t.scaleX - 1.0) < kTolerance &&
      std::fabs(t.scaleY - 1.0) < kTolerance && std::fabs(t.rotation) < kTolerance) {
    TranslateFrameBufferBicubic(t, source, offset, destination);
    return;
  }
  SampleGeneral(t, source, offset, destination);
}
