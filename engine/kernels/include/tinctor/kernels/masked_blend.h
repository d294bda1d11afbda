// Masked blend rows of the shader executor: dst.rgb = other.rgb +
// (dst.rgb - other.rgb) * t, alpha of dst kept, t = opacity times the
// destination's alpha factor times the mask factor (in that order).
#pragma once

#include <cstdint>

#include "tinctor/kernels/lazy_kernel.h"

namespace Tinctor {

using MaskedBlendRowFn = void (*)(float* dst, const float* other, std::uint32_t count, const void* params);
using MaskedBlendRowMaskFn = void (*)(float* dst, const float* other, const float* mask, std::uint32_t count,
                                      const void* params);

// Rows of float RGBA pixels; the mask row one float a pixel; params points to
// the opacity. 128-bit variants: 4 pixels a step, rows 16-byte aligned;
// 256-bit variants (_AVX, _AVX_FMA4, _AVX2_FMA3): 8 pixels, 32-byte aligned.
// Every variant runs at least one step. References take any count; the
// fused references round the blend once, like the FMA variants.

// Plain
void MaskedBlendRow_Plain_Reference(float* dst, const float* other, std::uint32_t count, const void* params);
void MaskedBlendRow_Plain_ReferenceFused(float* dst, const float* other, std::uint32_t count, const void* params);
void MaskedBlendRow_Plain_SSE2(float* dst, const float* other, std::uint32_t count, const void* params);
void MaskedBlendRow_Plain_SSE41(float* dst, const float* other, std::uint32_t count, const void* params);
void MaskedBlendRow_Plain_AVX(float* dst, const float* other, std::uint32_t count, const void* params);
void MaskedBlendRow_Plain_AVX_FMA4(float* dst, const float* other, std::uint32_t count, const void* params);
void MaskedBlendRow_Plain_AVX2_FMA3(float* dst, const float* other, std::uint32_t count, const void* params);
// PlainMask
void MaskedBlendRow_PlainMask_Reference(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_PlainMask_ReferenceFused(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_PlainMask_SSE2(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_PlainMask_SSE41(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_PlainMask_AVX(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_PlainMask_AVX_FMA4(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_PlainMask_AVX2_FMA3(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
// PlainInvertedMask
void MaskedBlendRow_PlainInvertedMask_Reference(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_PlainInvertedMask_ReferenceFused(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_PlainInvertedMask_SSE2(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_PlainInvertedMask_SSE41(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_PlainInvertedMask_AVX(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_PlainInvertedMask_AVX_FMA4(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_PlainInvertedMask_AVX2_FMA3(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
// Alpha
void MaskedBlendRow_Alpha_Reference(float* dst, const float* other, std::uint32_t count, const void* params);
void MaskedBlendRow_Alpha_ReferenceFused(float* dst, const float* other, std::uint32_t count, const void* params);
void MaskedBlendRow_Alpha_SSE2(float* dst, const float* other, std::uint32_t count, const void* params);
void MaskedBlendRow_Alpha_SSE41(float* dst, const float* other, std::uint32_t count, const void* params);
void MaskedBlendRow_Alpha_AVX(float* dst, const float* other, std::uint32_t count, const void* params);
void MaskedBlendRow_Alpha_AVX_FMA4(float* dst, const float* other, std::uint32_t count, const void* params);
void MaskedBlendRow_Alpha_AVX2_FMA3(float* dst, const float* other, std::uint32_t count, const void* params);
// AlphaMask
void MaskedBlendRow_AlphaMask_Reference(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_AlphaMask_ReferenceFused(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_AlphaMask_SSE2(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_AlphaMask_SSE41(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_AlphaMask_FMA3(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_AlphaMask_FMA4(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
// AlphaInvertedMask
void MaskedBlendRow_AlphaInvertedMask_Reference(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_AlphaInvertedMask_ReferenceFused(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_AlphaInvertedMask_SSE2(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_AlphaInvertedMask_SSE41(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_AlphaInvertedMask_FMA3(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_AlphaInvertedMask_FMA4(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
// InverseAlpha
void MaskedBlendRow_InverseAlpha_Reference(float* dst, const float* other, std::uint32_t count, const void* params);
void MaskedBlendRow_InverseAlpha_ReferenceFused(float* dst, const float* other, std::uint32_t count, const void* params);
void MaskedBlendRow_InverseAlpha_SSE2(float* dst, const float* other, std::uint32_t count, const void* params);
void MaskedBlendRow_InverseAlpha_SSE41(float* dst, const float* other, std::uint32_t count, const void* params);
void MaskedBlendRow_InverseAlpha_AVX(float* dst, const float* other, std::uint32_t count, const void* params);
void MaskedBlendRow_InverseAlpha_AVX_FMA4(float* dst, const float* other, std::uint32_t count, const void* params);
void MaskedBlendRow_InverseAlpha_AVX2_FMA3(float* dst, const float* other, std::uint32_t count, const void* params);
// InverseAlphaMask
void MaskedBlendRow_InverseAlphaMask_Reference(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_InverseAlphaMask_ReferenceFused(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_InverseAlphaMask_SSE2(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_InverseAlphaMask_SSE41(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_InverseAlphaMask_FMA3(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_InverseAlphaMask_FMA4(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
// InverseAlphaInvertedMask
void MaskedBlendRow_InverseAlphaInvertedMask_Reference(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_InverseAlphaInvertedMask_ReferenceFused(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_InverseAlphaInvertedMask_SSE2(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_InverseAlphaInvertedMask_SSE41(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_InverseAlphaInvertedMask_FMA3(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);
void MaskedBlendRow_InverseAlphaInvertedMask_FMA4(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params);

// Preference: five families "AVX2" (with "FMA") > "FMA4" > "AVX" > "SSE4.1" >
// SSE2; the four alpha-and-mask families "FMA4" > "FMA" > "SSE4.1" > SSE2.
MaskedBlendRowFn SelectMaskedBlendRow_Plain(const std::uint8_t* features);
MaskedBlendRowMaskFn SelectMaskedBlendRow_PlainMask(const std::uint8_t* features);
MaskedBlendRowMaskFn SelectMaskedBlendRow_PlainInvertedMask(const std::uint8_t* features);
MaskedBlendRowFn SelectMaskedBlendRow_Alpha(const std::uint8_t* features);
MaskedBlendRowMaskFn SelectMaskedBlendRow_AlphaMask(const std::uint8_t* features);
MaskedBlendRowMaskFn SelectMaskedBlendRow_AlphaInvertedMask(const std::uint8_t* features);
MaskedBlendRowFn SelectMaskedBlendRow_InverseAlpha(const std::uint8_t* features);
MaskedBlendRowMaskFn SelectMaskedBlendRow_InverseAlphaMask(const std::uint8_t* features);
MaskedBlendRowMaskFn SelectMaskedBlendRow_InverseAlphaInvertedMask(const std::uint8_t* features);

template <class Tag>
struct ResolveMaskedBlendRow {
  using Plain = LazyKernel<ResolveMaskedBlendRow, MaskedBlendRowFn, &SelectMaskedBlendRow_Plain>;
  using PlainMask = LazyKernel<ResolveMaskedBlendRow, MaskedBlendRowMaskFn, &SelectMaskedBlendRow_PlainMask>;
  using PlainInvertedMask = LazyKernel<ResolveMaskedBlendRow, MaskedBlendRowMaskFn, &SelectMaskedBlendRow_PlainInvertedMask>;
  using Alpha = LazyKernel<ResolveMaskedBlendRow, MaskedBlendRowFn, &SelectMaskedBlendRow_Alpha>;
  using AlphaMask = LazyKernel<ResolveMaskedBlendRow, MaskedBlendRowMaskFn, &SelectMaskedBlendRow_AlphaMask>;
  using AlphaInvertedMask = LazyKernel<ResolveMaskedBlendRow, MaskedBlendRowMaskFn, &SelectMaskedBlendRow_AlphaInvertedMask>;
  using InverseAlpha = LazyKernel<ResolveMaskedBlendRow, MaskedBlendRowFn, &SelectMaskedBlendRow_InverseAlpha>;
  using InverseAlphaMask = LazyKernel<ResolveMaskedBlendRow, MaskedBlendRowMaskFn, &SelectMaskedBlendRow_InverseAlphaMask>;
  using InverseAlphaInvertedMask = LazyKernel<ResolveMaskedBlendRow, MaskedBlendRowMaskFn, &SelectMaskedBlendRow_InverseAlphaInvertedMask>;
};

// Bytes of alignment (and 4 x pixels a step) the variant needs: 32 for the
// 256-bit variants, 16 otherwise.
std::uint32_t MaskedBlendRowAlignment(MaskedBlendRowFn fn);
std::uint32_t MaskedBlendRowAlignment(MaskedBlendRowMaskFn fn);

// The executor's row blend: mode code 0 plain, 1 alpha, other inverse alpha;
// mask code 0 none (mask unused), 1 mask, other inverted mask. Any count and
// alignment: whole steps through this library's own pointers when the rows
// meet the bound variant's alignment, the rest by the matching reference.
void BlendPassRow(std::uint32_t modeCode, std::uint32_t maskCode, float* dst, const float* other,
                  const float* mask, std::uint32_t count, float opacity);

// The executor saves and restores the vector registers the platform
// preserves across calls around these kernels; on this platform there are
// none, so the forms only clear upper halves where the AVX form says so.
void SaveXmmRegisters_SSE2(void* area);
void SaveXmmRegisters_AVX(void* area);
void RestoreXmmRegisters_SSE2(const void* area);
void RestoreXmmRegisters_AVX(const void* area);
using SaveXmmRegistersFn = void (*)(void* area);
using RestoreXmmRegistersFn = void (*)(const void* area);
SaveXmmRegistersFn SelectSaveXmmRegisters(const std::uint8_t* features);
RestoreXmmRegistersFn SelectRestoreXmmRegisters(const std::uint8_t* features);
void SaveXmmRegisters(void* area);           // through a lazy pointer ("AVX")
void RestoreXmmRegisters(const void* area);  // through a lazy pointer ("AVX")
// Needs "AVX".
void ClearUpperYmm();

// Sets alpha to 1.0, eight pixels a step; a count below 8 still runs one step.
using SetAlphaOne8Fn = void (*)(float* rgba, std::uint32_t count);
void SetAlphaOne8(float* rgba, std::uint32_t count);
void SetAlphaOne8_Reference(float* rgba, std::uint32_t count);

}  // namespace Tinctor
