// One destination row of a filtered resampling of a float RGBA image: eight
// destination pixels at a time, each a normalised sum of weighted source taps
// around a position that moves linearly along the row. Runs with rounding
// toward minus infinity (set and restored by the kernel), so every float to
// integer conversion is a floor.
#pragma once

#include <cstdint>

#include "tinctor/kernels/lazy_kernel.h"

namespace Tinctor {

// Filled by the caller (a warp), read by the kernel; x and y are written back
// after each group. Offsets and limits carry 1 added, so 0 marks "before the
// first row or column". For a source of width W, height H and line stride S
// bytes (row r at byte r * S from the source pointer) use
// SetScanlineResampleSource; per row, SetScanlineResampleRow.
struct alignas(32) SScanlineResampleParams {
  float x[8];  // lane positions before the group's advance
  float y[8];
  float xStep, yStep;      // 8 x the per-pixel step
  float xOrigin, yOrigin;  // added before the floor of the window's first tap
  float xScale, yScale;    // table units per source pixel
  std::uint32_t tapsX, tapsY;  // at least 1
  double rowStride;             // row index to byte offset (see the formula)
  std::int32_t rowDelta;        // offset from one window row to the next
  std::int32_t rowBase;         // offset of row index 0
  std::int32_t rowLow;          // -tapsY - 1
  std::int32_t rowHigh;         // the row limit
  std::int32_t rowEnd;          // rowHigh + 1
  std::int32_t colLow;          // 16 x tapsX
  std::int32_t colEnd;          // 16 x width + 1
  std::int32_t fallbackOffset;  // read for taps outside the source, weight 0
};

// The fields of a source; rows r lie at r * strideBytes from the pointer the
// kernel gets. Row offset of tap row iy + i: rowBase - trunc(iy * rowStride)
// - (i + 1) * rowDelta.
void SetScanlineResampleSource(SScanlineResampleParams& p, std::uint32_t width, std::uint32_t height,
                               std::int32_t strideBytes, std::uint32_t tapsX, std::uint32_t tapsY);
// Lane k starts at (x0 + k dx, y0 + k dy) less one group's step.
void SetScanlineResampleRow(SScanlineResampleParams& p, float x0, float y0, float dx, float dy);

inline constexpr float kWeightSumSeed = 1.4e-38f;

// weightTable: 1024 floats. dst 16-byte aligned; whole groups of 8 pixels
// while dst < dstEnd. The references do the same arithmetic in the same
// order, the fused one with one rounding for each weighted tap.
using ResampleScanlineFn = void (*)(const float* weightTable, float* dst, float* dstEnd,
                                    SScanlineResampleParams* params, const std::uint8_t* src);
void ResampleScanline_Reference(const float*, float*, float*, SScanlineResampleParams*, const std::uint8_t*);
void ResampleScanline_ReferenceFused(const float*, float*, float*, SScanlineResampleParams*, const std::uint8_t*);
void ResampleScanline_SSE2(const float*, float*, float*, SScanlineResampleParams*, const std::uint8_t*);
void ResampleScanline_SSE41(const float*, float*, float*, SScanlineResampleParams*, const std::uint8_t*);
void ResampleScanline_AVX(const float*, float*, float*, SScanlineResampleParams*, const std::uint8_t*);
void ResampleScanline_AVX_FMA4(const float*, float*, float*, SScanlineResampleParams*, const std::uint8_t*);
void ResampleScanline_AVX2_FMA3(const float*, float*, float*, SScanlineResampleParams*, const std::uint8_t*);

// "AVX2" (with "FMA") > "FMA4" > "AVX" > "SSE4.1" > SSE2.
ResampleScanlineFn SelectResampleScanline(const std::uint8_t* features);

template <class Tag>
struct ResolveResampleScanline {
  using ResampleScanline = LazyKernel<ResolveResampleScanline, ResampleScanlineFn, &SelectResampleScanline>;
};

}  // namespace Tinctor
