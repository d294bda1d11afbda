// 8-bit BGRA compositing (the BlendBgra8 family): premultiplied pixels, bytes
// widened to 16-bit lanes, shifts by 8 in place of division by 255.
#pragma once

#include <cstdint>

#include "tinctor/kernels/lazy_kernel.h"

namespace Tinctor {

struct SCoverageDrawParams {
  std::uint32_t rows;        // at least 1
  std::uint32_t color;       // premultiplied; top byte is its alpha
  std::int32_t dstStride;    // bytes, may be negative
  std::uint32_t maskStride;  // bytes
};

using DrawCoverageMaskFn = void (*)(std::uint8_t* dst, const std::uint8_t* mask, std::uint32_t width,
                                    const SCoverageDrawParams* params);
using PremultiplyAlphaFn = void (*)(std::uint8_t* dst, std::uint32_t count);
using OverPremultipliedFn = void (*)(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count);
using OverConstantColorFn = void (*)(std::uint8_t* dst, std::uint32_t color, std::uint32_t count);
using OverWithOpacityFn = void (*)(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count,
                                   std::uint16_t opacity);
using MaskedDifferenceFn = void (*)(std::uint8_t* dst, const std::uint8_t* mask, std::uint32_t count,
                                    const float* scale, const std::uint8_t* src);

// Scalar references: any count (0 included), any alignment, the same lane
// arithmetic as the variants. DrawCoverageMask saturates its sums (a colour
// below opaque over a light pixel would wrap the 16-bit lane otherwise).
void DrawCoverageMask_Reference(std::uint8_t* dst, const std::uint8_t* mask, std::uint32_t width,
                                const SCoverageDrawParams* params);
void PremultiplyAlpha_Reference(std::uint8_t* dst, std::uint32_t count);
void OverPremultiplied_Reference(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count);
void OverPremultipliedDoubled_Reference(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count);
void OverConstantColor_Reference(std::uint8_t* dst, std::uint32_t color, std::uint32_t count);
void OverWithOpacity_Reference(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count,
                               std::uint16_t opacity);
void OverWithOpacityDoubled_Reference(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count,
                                      std::uint16_t opacity);
// The float-weight form (SSE2, SSSE3) and the integer-weight form (SSE4.1,
// AVX2, XOP); they agree whenever (m + 1) * scale is an integer.
void MaskedDifference_ReferenceFloat(std::uint8_t* dst, const std::uint8_t* mask, std::uint32_t count,
                                     const float* scale, const std::uint8_t* src);
void MaskedDifference_ReferenceInt(std::uint8_t* dst, const std::uint8_t* mask, std::uint32_t count,
                                   const float* scale, const std::uint8_t* src);

// Variants. Counts: DrawCoverageMask any width >= 1; PremultiplyAlpha,
// OverPremultiplied*, OverWithOpacity* positive multiples of 4;
// OverConstantColor and MaskedDifference positive multiples of 8.
// PremultiplyAlpha needs dst 16-byte aligned, the others any alignment.
void DrawCoverageMask_SSE2(std::uint8_t*, const std::uint8_t*, std::uint32_t, const SCoverageDrawParams*);
void DrawCoverageMask_SSSE3(std::uint8_t*, const std::uint8_t*, std::uint32_t, const SCoverageDrawParams*);
void DrawCoverageMask_SSE41(std::uint8_t*, const std::uint8_t*, std::uint32_t, const SCoverageDrawParams*);
void PremultiplyAlpha_SSE2(std::uint8_t*, std::uint32_t);
void PremultiplyAlpha_SSSE3(std::uint8_t*, std::uint32_t);
void OverPremultiplied_SSE2(std::uint8_t*, const std::uint8_t*, std::uint32_t);
void OverPremultiplied_SSSE3(std::uint8_t*, const std::uint8_t*, std::uint32_t);
void OverPremultipliedDoubled_SSE2(std::uint8_t*, const std::uint8_t*, std::uint32_t);
void OverPremultipliedDoubled_SSSE3(std::uint8_t*, const std::uint8_t*, std::uint32_t);
void OverConstantColor_SSE2(std::uint8_t*, std::uint32_t, std::uint32_t);
void OverConstantColor_SSE41(std::uint8_t*, std::uint32_t, std::uint32_t);
void OverWithOpacity_SSE2(std::uint8_t*, const std::uint8_t*, std::uint32_t, std::uint16_t);
void OverWithOpacity_SSE41(std::uint8_t*, const std::uint8_t*, std::uint32_t, std::uint16_t);
void OverWithOpacityDoubled_SSE2(std::uint8_t*, const std::uint8_t*, std::uint32_t, std::uint16_t);
void OverWithOpacityDoubled_SSE41(std::uint8_t*, const std::uint8_t*, std::uint32_t, std::uint16_t);
void MaskedDifference_SSE2(std::uint8_t*, const std::uint8_t*, std::uint32_t, const float*, const std::uint8_t*);
void MaskedDifference_SSSE3(std::uint8_t*, const std::uint8_t*, std::uint32_t, const float*, const std::uint8_t*);
void MaskedDifference_SSE41(std::uint8_t*, const std::uint8_t*, std::uint32_t, const float*, const std::uint8_t*);
void MaskedDifference_AVX2(std::uint8_t*, const std::uint8_t*, std::uint32_t, const float*, const std::uint8_t*);
void MaskedDifference_XOP(std::uint8_t*, const std::uint8_t*, std::uint32_t, const float*, const std::uint8_t*);

// Preference orders over a 20-byte feature set, first present wins.
DrawCoverageMaskFn SelectDrawCoverageMask(const std::uint8_t* features);
PremultiplyAlphaFn SelectPremultiplyAlpha(const std::uint8_t* features);
OverPremultipliedFn SelectOverPremultiplied(const std::uint8_t* features);
OverPremultipliedFn SelectOverPremultipliedDoubled(const std::uint8_t* features);
OverConstantColorFn SelectOverConstantColor(const std::uint8_t* features);
OverWithOpacityFn SelectOverWithOpacity(const std::uint8_t* features);
OverWithOpacityFn SelectOverWithOpacityDoubled(const std::uint8_t* features);
MaskedDifferenceFn SelectMaskedDifference(const std::uint8_t* features);

// One copy of the group per user (Tag); each pointer binds on its first call.
template <class Tag>
struct ResolveBlendBgra8 {
  using DrawCoverageMask = LazyKernel<ResolveBlendBgra8, DrawCoverageMaskFn, &SelectDrawCoverageMask>;
  using PremultiplyAlpha = LazyKernel<ResolveBlendBgra8, PremultiplyAlphaFn, &SelectPremultiplyAlpha>;
  using OverPremultiplied = LazyKernel<ResolveBlendBgra8, OverPremultipliedFn, &SelectOverPremultiplied>;
  using OverPremultipliedDoubled = LazyKernel<ResolveBlendBgra8, OverPremultipliedFn, &SelectOverPremultipliedDoubled>;
  using OverConstantColor = LazyKernel<ResolveBlendBgra8, OverConstantColorFn, &SelectOverConstantColor>;
  using OverWithOpacity = LazyKernel<ResolveBlendBgra8, OverWithOpacityFn, &SelectOverWithOpacity>;
  using OverWithOpacityDoubled = LazyKernel<ResolveBlendBgra8, OverWithOpacityFn, &SelectOverWithOpacityDoubled>;
  using MaskedDifference = LazyKernel<ResolveBlendBgra8, MaskedDifferenceFn, &SelectMaskedDifference>;
};

// The callers' rows: any count and alignment, bulk through this library's
// own group, the tail by the same formulas.
void DrawCoverageMaskRows(std::uint8_t* dst, const std::uint8_t* mask, std::uint32_t width,
                          const SCoverageDrawParams& params);
void PremultiplyAlphaRow(std::uint8_t* dst, std::uint32_t count);
void OverPremultipliedRow(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count);
void OverPremultipliedDoubledRow(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count);
// A = 255 fills, A = 0 leaves the row.
void OverConstantColorRow(std::uint8_t* dst, std::uint32_t color, std::uint32_t count);
void OverWithOpacityRow(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count, std::uint16_t opacity);
void OverWithOpacityDoubledRow(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count,
                               std::uint16_t opacity);

}  // namespace Tinctor
