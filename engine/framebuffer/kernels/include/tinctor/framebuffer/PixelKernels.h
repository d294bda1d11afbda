// The recipe kernels of the pixel families (resampling, halving and
// doubling, colour matrices, hue model, clamps, mirrors, powers, merges,
// chroma interpolation, minimum and maximum, the half-size Bayer split) by
// variant, for tests and benchmarks; callers go through the builders. The
// suffix names the instruction sets a variant needs.
#pragma once

#include <span>

#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {

// The list is a macro that applies X to each kernel name, so one edit here reaches every place
// that expands it. Entries are separated by spaces only, because X supplies its own punctuation.
// Keep the backslash on each line but the last, and put no line comment inside: the lines are
// joined before comments are removed, so it would swallow the remaining names. The sets of
// suffixes differ between operations: ClampHalf exists only for F16C and MirrorUnits only for
// SSSE3, so a variant for one operation does not imply the same variant for another.
#define FASTFB_PIXEL_VARIANTS(X) \
  X(ResampleLinear16Packed_AVX) X(ResampleLinear16Packed_AVX2) X(ResampleLinear16Packed_SSE2) \
  X(ResampleLinear16Packed_SSE41) X(ResampleLinear16Packed_SSSE3) X(ResampleLinear16Planar_AVX) \
  X(ResampleLinear16Planar_AVX2) X(ResampleLinear16Planar_SSE2) X(ResampleLinear16Planar_SSE41) \
  X(ResampleLinear8Packed_AVX) X(ResampleLinear8Packed_AVX2) X(ResampleLinear8Packed_SSE2) \
  X(ResampleLinear8Packed_SSE41) X(ResampleLinear8Packed_SSSE3) X(ResampleLinear8Planar_AVX) \
  X(ResampleLinear8Planar_AVX2) X(ResampleLinear8Planar_SSE2) X(ResampleLinear8Planar_SSE41) \
  X(ResampleLinearFloat_AVX) X(ResampleLinearFloat_AVX2) X(ResampleLinearFloat_FMA4) \
  X(ResampleLinearFloat_SSE2) X(ResampleLinearFloat_SSE41) X(ResampleNearest16Packed_AVX) \
  X(ResampleNearest16Packed_AVX2) X(ResampleNearest16Packed_SSE2) X(ResampleNearest16Packed_SSE41) \
  X(ResampleNearest16Planar_AVX) X(ResampleNearest16Planar_AVX2) X(ResampleNearest16Planar_SSE2) \
  X(ResampleNearest16Planar_SSE41) X(ResampleNearest8Packed_AVX) X(ResampleNearest8Packed_AVX2) \
  X(ResampleNearest8Packed_SSE2) X(ResampleNearest8Packed_SSE41) X(ResampleNearest8Planar_AVX) \
  X(ResampleNearest8Planar_AVX2) X(ResampleNearest8Planar_SSE2) X(ResampleNearest8Planar_SSE41) \
  X(ResampleNearestFloat_AVX) X(ResampleNearestFloat_AVX2) X(ResampleNearestFloat_SSE2) \
  X(ResampleNearestFloat_SSE41) \
  X(HalveWidth16Packed_AVX) X(HalveWidth16Packed_AVX2) X(HalveWidth16Packed_SSE2) X(HalveWidth16Packed_XOP) \
  X(HalveWidth16Planar_AVX) X(HalveWidth16Planar_AVX2) X(HalveWidth16Planar_SSE2) X(HalveWidth16Planar_XOP) \
  X(HalveWidth8Packed_AVX) X(HalveWidth8Packed_AVX2) X(HalveWidth8Packed_SSE2) X(HalveWidth8Packed_XOP) \
  X(HalveWidth8Planar_AVX) X(HalveWidth8Planar_AVX2) X(HalveWidth8Planar_SSE2) X(HalveWidth8Planar_XOP) \
  X(HalveWidthFloatPacked_AVX) X(HalveWidthFloatPacked_SSE2) X(HalveWidthFloatPlanar_AVX) \
  X(HalveWidthFloatPlanar_SSE2) X(HalveWidthFloatPlanar_SSE3) \
  X(DoubleWidth16Packed_AVX) X(DoubleWidth16Packed_AVX2) X(DoubleWidth16Packed_SSE2) X(DoubleWidth16Planar_AVX) \
  X(DoubleWidth16Planar_AVX2) X(DoubleWidth16Planar_SSE2) X(DoubleWidth16Planar_SSSE3) \
  X(DoubleWidth16Planar_XOP) X(DoubleWidth8Packed_AVX) X(DoubleWidth8Packed_AVX2) X(DoubleWidth8Packed_SSE2) \
  X(DoubleWidth8Packed_SSE41) X(DoubleWidth8Planar_AVX) X(DoubleWidth8Planar_AVX2) X(DoubleWidth8Planar_SSE2) \
  X(DoubleWidth8Planar_SSSE3) X(DoubleWidth8Planar_XOP) X(DoubleWidthFloatPacked_AVX) \
  X(DoubleWidthFloatPacked_SSE2) X(DoubleWidthFloatPlanar_AVX) X(DoubleWidthFloatPlanar_FMA3) \
  X(DoubleWidthFloatPlanar_FMA4) X(DoubleWidthFloatPlanar_SSE2) X(DoubleWidthFloatPlanar_SSE41) \
  X(ApplyMatrixPacked_AVX) X(ApplyMatrixPacked_SSE2) X(ApplyMatrixPacked_SSE3) X(ApplyMatrixPacked_SSE41) \
  X(ApplyMatrixPlanar2_AVX) X(ApplyMatrixPlanar2_FMA3) X(ApplyMatrixPlanar2_FMA4) X(ApplyMatrixPlanar2_SSE2) \
  X(ApplyMatrixPlanar3_AVX) X(ApplyMatrixPlanar3_FMA3) X(ApplyMatrixPlanar3_FMA4) X(ApplyMatrixPlanar3_SSE2) \
  X(RgbToHueLightSat_AVX) X(RgbToHueLightSat_FMA3) X(RgbToHueLightSat_FMA4) X(RgbToHueLightSat_SSE2) \
  X(RgbToHueLightSat_SSE41) X(RgbToHueSat_AVX) X(RgbToHueSat_FMA3) X(RgbToHueSat_FMA4) X(RgbToHueSat_SSE2) \
  X(RgbToHueSat_SSE41) \
  X(ConvertYccScaled8ToFloat_AVX) X(ConvertYccScaled8ToFloat_SSE2) X(ConvertYccScaled8ToFloat_SSE41) \
  X(ClampF32_AVX) X(ClampF32_SSE2) X(ClampHalf_F16C) X(ClampU16_AVX2) X(ClampU16_SSE2) X(ClampU16_SSE41) \
  X(ClampU8_AVX2) X(ClampU8_SSE2) \
  X(MirrorBytes_SSE2) X(MirrorDwords_SSE2) X(MirrorQwords_SSE2) X(MirrorUnits16_SSE2) X(MirrorUnits_SSSE3) \
  X(MirrorWords_SSE2) \
  X(SwapRows_AVX) X(SwapRows_SSE2) \
  X(PowerF32_AVX) X(PowerF32_AVX2) X(PowerF32_FMA4) X(PowerF32_SSE2) \
  X(MergeAlternateF32_AVX) X(MergeAlternateF32_SSE41) X(MergeAlternateU16_SSE41) X(MergeAlternateU8_SSE41) \
  X(MergeMasked_AVX) X(MergeMasked_SSE2) \
  X(InterpolateChroma420F32_AVX) X(InterpolateChroma420F32_FMA3) X(InterpolateChroma420F32_FMA4) \
  X(InterpolateChroma420F32_SSE2) X(InterpolateChroma422F32_SSE2) X(InterpolateChroma422U16_SSE2) \
  X(MinMaxF32_AVX) X(MinMaxF32_SSE2) X(MinMaxHalf_F16C) \
  X(BayerHalfSplitU16_AVX) X(BayerHalfSplitU16_AVX2) X(BayerHalfSplitU16_SSE2) X(BayerHalfSplitU8_AVX) \
  X(BayerHalfSplitU8_AVX2) X(BayerHalfSplitU8_SSE2)

// One signature serves all sample types, so the row pointers are untyped and the depth and packing
// a kernel expects show only in its name. The compiler cannot catch a kernel paired with the wrong
// kind of row. src need not be a pixel row either: the mirror recipe passes the row length in
// bytes through it. The semicolon belongs to the macro because the list has none.
#define FASTFB_PIXEL_DECLARE(name) void name(void* dst, const void* src, u32 count, const SOpParameterBlock* params);
// X(ClampU8_SSE2) turns into a declaration of ClampU8_SSE2 with the four parameters above. The
// helper macro is undefined right after this, while the list macro stays available to files that
// include the header and can be expanded again with a different X.
FASTFB_PIXEL_VARIANTS(FASTFB_PIXEL_DECLARE)
#undef FASTFB_PIXEL_DECLARE

// Every variant above with the features its suffix names.
std::span<const SRecipeKernelInfo> PixelKernelList();
// The key is the kernel itself, not its name. The record has the same type as the elements of
// PixelKernelList, so the features a variant needs can be looked up before it is run directly in a
// test or benchmark.
const SRecipeKernelInfo* FindPixelKernel(OpKernel kernel);

}  // namespace fastfb
