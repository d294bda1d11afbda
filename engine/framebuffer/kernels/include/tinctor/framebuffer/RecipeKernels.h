// The recipe kernels by family and variant. Callers go through the builders;
// tests and benchmarks name variants here and walk the registry. A variant's
// suffix names the instruction sets it needs (_SSE2, _SSSE3, _AVX2, _F16CAVX2,
// _XOP, ...); the portable kernels are the models of their families.
#pragma once

#include <span>

#include "tinctor/framebuffer/OpRecipe.h"

namespace fastfb {

#define FASTFB_KERNEL(name) void name(void* dst, const void* src, u32 count, const SOpParameterBlock* params)

// Portable models (no instruction-set suffix) and the table kernels.
FASTFB_KERNEL(CopyRow_Portable);
FASTFB_KERNEL(CopyRowUnalignedSource_Portable);
FASTFB_KERNEL(CopyRowUnalignedDestination_Portable);
FASTFB_KERNEL(DuplicateRow_Portable);
FASTFB_KERNEL(FillRow_Portable);
FASTFB_KERNEL(MaskedSetRow_Portable);
FASTFB_KERNEL(InvertIntRow_Portable);
FASTFB_KERNEL(InvertFloatRow_Portable);
FASTFB_KERNEL(ConvertU8ToFloat_Portable);
FASTFB_KERNEL(ConvertU16ToFloat_Portable);
FASTFB_KERNEL(ConvertFloatToU8_Portable);
FASTFB_KERNEL(ConvertFloatToU16_Portable);
FASTFB_KERNEL(ConvertU16ToU8_Portable);
FASTFB_KERNEL(ConvertU8ToU16_Portable);
FASTFB_KERNEL(NarrowU16_Portable);
FASTFB_KERNEL(WidenU16_Portable);
FASTFB_KERNEL(ConvertFloatToHalf_Portable);

// Every instruction-set variant, one X(name) each.
#define FASTFB_VARIANTS(X)                                                                             \
  /* table lookups (no instruction set) */                                                            \
  X(LookupU8ToU16) X(LookupU16ToU8) X(LookupU16ToU16) X(LookupU16ToF32)                               \
  /* byte shuffles */                                                                                  \
  X(ShuffleBytes_SSSE3) X(ShuffleBytes_AVX2) X(ShuffleBytes_XOP) X(ShuffleBytesOr_SSSE3)              \
  X(ShuffleBytesOr_AVX2)                                                                               \
  /* swizzles and byte swaps without byte shuffles */                                                  \
  X(SwizzleBytesByShifts_SSE2) X(SwizzleWords_SSE2)                                                    \
  X(SwapBytes16Units_SSE2) X(SwapBytes32Units_SSE2) X(SwapBytes64Units_SSE2)                        \
  /* depth conversion */                                                                               \
  X(ConvertU8ToFloat_SSE2) X(ConvertU8ToFloat_SSE41) X(ConvertU8ToFloat_AVX) X(ConvertU8ToFloat_AVX2) \
  X(ConvertU16ToFloat_SSE2) X(ConvertU16ToFloat_AVX) X(ConvertU16ToFloat_AVX2)                        \
  X(ConvertFloatToU8_SSE2) X(ConvertFloatToU8_AVX) X(ConvertFloatToU8_AVX2)                           \
  X(ConvertFloatToU16_SSE2) X(ConvertFloatToU16_SSSE3) X(ConvertFloatToU16_SSE41)                     \
  X(ConvertFloatToU16_AVX) X(ConvertFloatToU16_AVX2)                                                  \
  X(ConvertU16ToU8_SSE2) X(ConvertU16ToU8_AVX2)                                                       \
  X(ConvertU8ToU16_SSE2) X(ConvertU8ToU16_AVX) X(ConvertU8ToU16_AVX2)                                 \
  X(WidenU16_SSE2) X(WidenU16_AVX) X(WidenU16_AVX2) X(NarrowU16_SSE2) X(NarrowU16_AVX2)               \
  X(ConvertFloatToHalf_SSE2) X(ConvertFloatToHalf_SSE41) X(ConvertFloatToHalf_AVX)                    \
  X(ConvertFloatToHalf_F16C) X(ConvertHalfToFloat_F16C)                                               \
  X(ConvertHalfToU8_F16C) X(ConvertHalfToU8_F16CAVX2) X(ConvertHalfToU16_F16C)                        \
  X(ConvertHalfToU16_F16CAVX2) X(ConvertU8ToHalf_F16C) X(ConvertU8ToHalf_F16CAVX2)                    \
  X(ConvertU16ToHalf_F16C) X(ConvertU16ToHalf_F16CAVX2)

#define FASTFB_DECLARE(name) FASTFB_KERNEL(name);
FASTFB_VARIANTS(FASTFB_DECLARE)
#undef FASTFB_DECLARE

// The 23 float swizzles, codes 2..24 in order.
extern const OpKernel kSwizzleFloat_SSE2[23];

#undef FASTFB_KERNEL

struct SRecipeKernelInfo {
  const char* name;
  OpKernel kernel;
  u32 requiredFeatures;  // bit i: CpuFeature i must be present
};

// Every variant above (the float swizzles as "SwizzleFloat_SSE2"), with the
// features its suffix names.
std::span<const SRecipeKernelInfo> RecipeKernelList();
// The entry of a kernel, or null for one not in the list (the portables).
const SRecipeKernelInfo* FindRecipeKernel(OpKernel kernel);

}  // namespace fastfb
