// The recipe kernels by family and variant. Callers go through the builders;
// tests and benchmarks name variants here. A family's portable variant is
// the model its instruction-set variants must equal.
#pragma once

#include "tinctor/framebuffer/OpRecipe.h"

namespace fastfb {

#define FASTFB_KERNEL(name) void name(void* dst, const void* src, u32 count, const SOpParameterBlock* params)

// Copies (slot 0 first u32: tail bytes for the unaligned forms).
FASTFB_KERNEL(CopyRow_Portable);
FASTFB_KERNEL(CopyRowUnalignedSource_Portable);
FASTFB_KERNEL(CopyRowUnalignedDestination_Portable);
FASTFB_KERNEL(DuplicateRow_Portable);

// Fills, masked set and inversion.
FASTFB_KERNEL(FillRow_Portable);
FASTFB_KERNEL(MaskedSetRow_Portable);
FASTFB_KERNEL(InvertIntRow_Portable);
FASTFB_KERNEL(InvertFloatRow_Portable);

// Depth conversion.
FASTFB_KERNEL(ConvertU8ToFloat_Portable);
FASTFB_KERNEL(ConvertU16ToFloat_Portable);
FASTFB_KERNEL(ConvertFloatToU8_Portable);
FASTFB_KERNEL(ConvertFloatToU16_Portable);
FASTFB_KERNEL(ConvertU16ToU8_Portable);
FASTFB_KERNEL(ConvertU8ToU16_Portable);
FASTFB_KERNEL(NarrowU16_Portable);
FASTFB_KERNEL(WidenU16_Portable);
FASTFB_KERNEL(ConvertFloatToHalf_Portable);
FASTFB_KERNEL(LookupU8ToU16);
FASTFB_KERNEL(LookupU16ToU8);
FASTFB_KERNEL(LookupU16ToU16);
FASTFB_KERNEL(LookupU16ToF32);

#undef FASTFB_KERNEL

}  // namespace fastfb
