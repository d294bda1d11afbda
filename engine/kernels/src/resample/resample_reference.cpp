// Scalar references of the scanline resampling: lane by lane, the variants'
// operations in their order, under the same rounding mode. The weight-sum
// reciprocal is the processor's estimate with one Newton step, as there.
#include <xmmintrin.h>

#include <cmath>

#include "tinctor/kernels/resample.h"

namespace Tinctor {
namespace {

// cvtss2si: the current rounding mode (a floor here); NaN or out of range
// gives INT32_MIN.
std::int32_t ToInt(float v) { return _mm_cvtss_si32(_mm_set_ss(v)); }

// Distances of 1023 and above, and NaN, which fails the comparison, read entry 1023, so the table
// needs 1024 entries.
float TableAt(const float* table, float d) {
  const float a = std::fabs(d);
  return table[ToInt(a < 1023.0f ? a : 1023.0f)];
}

template <bool kFused>
void Resample(const float* table, float* dst, float* dstEnd, SScanlineResampleParams* p, const std::uint8_t* src) {
  const unsigned saved = _mm_getcsr();
  // Sets rounding toward negative infinity, which makes ToInt a floor but also rounds every float
  // operation below downward.
  _mm_setcsr((saved | 0x2000u) & ~0x4000u);
  // Each pass writes eight RGBA pixels whole, so dst needs room up to a multiple of 32 floats.
  for (; dst < dstEnd; dst += 32) {
    float acc[8][4] = {};
    float sum[8];
    std::int32_t ix[8], iy[8];
    bool any = false;
    for (int k = 0; k < 8; ++k) {
      sum[k] = kWeightSumSeed;
      // The step comes before the use, and the advanced positions stay in p: another call without
      // SetScanlineResampleRow goes on from there.
      p->x[k] = p->x[k] + p->xStep;
      p->y[k] = p->y[k] + p->yStep;
      ix[k] = ToInt(p->x[k] + p->xOrigin) + 1;
      iy[k] = ToInt(p->y[k] + p->yOrigin) + 1;
      // Byte offset plus 1, so that "greater than 0" admits column 0. For a width of 4, colEnd is
      // 65: column 3 gives 49 and passes, column 4 gives 65 and fails.
      const std::int32_t col = static_cast<std::int32_t>(static_cast<std::uint32_t>(ix[k]) * 16u + 1u);
      any |= p->rowLow < iy[k] && iy[k] < p->rowHigh && col < p->colEnd && col + p->colLow > 0;
    }
    if (any) {
      for (int k = 0; k < 8; ++k) {
        for (std::uint32_t i = 0; i < p->tapsY; ++i) {
          const std::int32_t r = iy[k] + static_cast<std::int32_t>(i);
          const float wy = TableAt(table, (static_cast<float>(r) - p->y[k]) * p->yScale);
          const bool rowValid = r + 1 > 0 && r + 1 < p->rowEnd;
          // With the fields of SetScanlineResampleSource this is (iy + i) * strideBytes: for
          // stride 64, iy 2 and i 1, -64 + 128 + 128 = 192, the start of row 3.
          const std::int32_t rowOffset = static_cast<std::int32_t>(
              static_cast<std::uint32_t>(p->rowBase) -
              static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<double>(iy[k]) * p->rowStride)) -
              static_cast<std::uint32_t>(i + 1) * static_cast<std::uint32_t>(p->rowDelta));
          for (std::uint32_t j = 0; j < p->tapsX; ++j) {
            const std::int32_t c = ix[k] + static_cast<std::int32_t>(j);
            const float wx = TableAt(table, (static_cast<float>(c) - p->x[k]) * p->xScale);
            const float w = wx * wy;
            // Taps outside the source count here too but add no colour, so pixels fade towards
            // zero at the borders.
            sum[k] = sum[k] + w;
            const std::int32_t col = static_cast<std::int32_t>(static_cast<std::uint32_t>(c) * 16u + 1u);
            const bool ok = rowValid && col > 0 && col < p->colEnd;
            // A rejected tap still loads four floats, so fallbackOffset must point at readable
            // memory; its weight becomes 0.
            const std::int32_t off = ok ? static_cast<std::int32_t>(static_cast<std::uint32_t>(rowOffset) +
                                                                    static_cast<std::uint32_t>(col - 1))
                                        : p->fallbackOffset;
            const float we = ok ? w : 0.0f;
            const float* px = reinterpret_cast<const float*>(src + off);
            for (int ch = 0; ch < 4; ++ch) acc[k][ch] = kFused ? std::fma(we, px[ch], acc[k][ch]) : acc[k][ch] + we * px[ch];
          }
        }
      }
    }
    for (int k = 0; k < 8; ++k) {
      const float r = _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(sum[k])));
      // The Newton step r * (2 - sum * r), kept in this order because regrouping could change the
      // last bits.
      const float refined = (r + r) - (sum[k] * r) * r;
      for (int ch = 0; ch < 4; ++ch) dst[4 * k + ch] = acc[k][ch] * refined;
    }
  }
  // The rounding mode belongs to the whole thread, so the caller's must be put back.
  _mm_setcsr(saved);
}

}  // namespace

void ResampleScanline_Reference(const float* t, float* d, float* e, SScanlineResampleParams* p, const std::uint8_t* s) {
  Resample<false>(t, d, e, p, s);
}
void ResampleScanline_ReferenceFused(const float* t, float* d, float* e, SScanlineResampleParams* p,
                                     const std::uint8_t* s) {
  Resample<true>(t, d, e, p, s);
}

void SetScanlineResampleSource(SScanlineResampleParams& p, std::uint32_t width, std::uint32_t height,
                               std::int32_t strideBytes, std::uint32_t tapsX, std::uint32_t tapsY) {
  p.tapsX = tapsX;
  p.tapsY = tapsY;
  p.rowStride = -static_cast<double>(strideBytes);
  p.rowDelta = -strideBytes;
  p.rowBase = -strideBytes;
  // Lets through blocks starting above the source whose later taps may reach row 0; each tap is
  // tested again.
  p.rowLow = -static_cast<std::int32_t>(tapsY) - 1;
  p.rowHigh = static_cast<std::int32_t>(height);
  p.rowEnd = p.rowHigh + 1;
  p.colLow = 16 * static_cast<std::int32_t>(tapsX);
  p.colEnd = 16 * static_cast<std::int32_t>(width) + 1;
  p.fallbackOffset = 0;
}

// Positions start one block early because Resample steps first: with x0 10 and dx 0.5, lane 3 is
// stored as 7.5 and first sampled at 11.5.
void SetScanlineResampleRow(SScanlineResampleParams& p, float x0, float y0, float dx, float dy) {
  p.xStep = 8.0f * dx;
  p.yStep = 8.0f * dy;
  for (int k = 0; k < 8; ++k) {
    p.x[k] = x0 + static_cast<float>(k) * dx - p.xStep;
    p.y[k] = y0 + static_cast<float>(k) * dy - p.yStep;
  }
}

}  // namespace Tinctor
