// The recipe kernels by family and variant. Callers go through the builders;
// tests and benchmarks name variants here and walk the registry. A variant's
// suffix names the instruction sets it needs (_SSE2, _SSSE3, _AVX2, _F16CAVX2,
// _XOP, ...); the table lookups need none.
#pragma once

#include <span>

#include "tinctor/framebuffer/OpRecipe.h"

namespace fastfb {

// Declares the instruction-set variants of the recipe kernels from one X-macro list and describes
// the registry that ties each kernel to the CPU features it needs. A builder tests the features at
// run time, stores one variant in a recipe and fills the parameter slots which that variant reads;
// the kernel later receives those slots through its last argument. Variants of one operation may
// expect different slot contents, so a kernel cannot be swapped for a sibling without setting the
// slots again. The signature helper is undefined at the end of the header, while the variant list
// stays available for further expansion.
#define FASTFB_KERNEL(name) void name(void* dst, const void* src, u32 count, const SOpParameterBlock* params)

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
  X(ConvertU16ToHalf_F16C) X(ConvertU16ToHalf_F16CAVX2)                                              \
  /* copies, fills, masked sets and inversions */                                                     \
  X(CopyRow_SSE2) X(CopyRow_AVX2) X(CopyRowUnalignedSource_SSE2) X(CopyRowUnalignedSource_SSE3)       \
  X(CopyRowUnalignedSource_AVX2) X(CopyRowUnalignedDestination_SSE2) X(DuplicateRow_SSE2)             \
  X(DuplicateRow_AVX) X(FillRow_SSE2) X(FillRow_AVX2) X(MaskedSetRow_SSE2) X(MaskedSetRow_AVX)        \
  X(InvertIntRow_SSE2) X(InvertIntRow_AVX) X(InvertFloatRow_SSE2) X(InvertFloatRow_AVX)              \
  /* interleave, deinterleave, extraction */                                                          \
  X(InterleavePlanes8_SSE2) X(InterleavePlanes16_SSE2) X(InterleavePlanes32_SSE2)                     \
  X(Deinterleave4_XOP) X(Deinterleave3_XOP) X(Deinterleave4_AVX2) X(Deinterleave3_AVX2)               \
  X(Deinterleave4_SSSE3) X(Deinterleave3_SSSE3) X(Deinterleave4U8_SSE2) X(Deinterleave3U8_SSE2)       \
  X(Deinterleave4U16_SSE2) X(Deinterleave3U16_SSE2) X(Deinterleave4F32_AVX) X(Deinterleave3F32_AVX)   \
  X(Deinterleave4F32_SSE2) X(Deinterleave3F32_SSE2) X(ExtractChannel_XOP) X(ExtractChannel_AVX2)      \
  X(ExtractChannel_SSSE3) X(ExtractChannelU8_SSE2) X(ExtractChannelU16_SSE2)                          \
  X(ExtractChannelF32_AVX2) X(ExtractChannel0F32_SSE2) X(ExtractChannel1F32_SSE2)                     \
  X(ExtractChannel2F32_SSE2) X(ExtractChannel3F32_SSE2)                                              \
  /* two-row blends */                                                                                 \
  X(AverageU8_SSE2) X(AverageU8_AVX2) X(BlendU8ThreeQuarter_SSE2) X(BlendU8ThreeQuarter_AVX2)         \
  X(BlendU8_SSE2) X(BlendU8_AVX) X(BlendU8_XOP) X(BlendU8_AVX2) X(AverageU16_SSE2) X(AverageU16_AVX2) \
  X(BlendU16ThreeQuarter_SSE2) X(BlendU16ThreeQuarter_AVX2) X(BlendU16_SSE2) X(BlendU16_SSE41)        \
  X(BlendU16_AVX) X(BlendU16_XOP) X(BlendU16_AVX2) X(AverageF32_SSE2) X(AverageF32_AVX)               \
  X(BlendF32ThreeQuarter_SSE2) X(BlendF32ThreeQuarter_AVX) X(BlendF32_SSE2) X(BlendF32_AVX)           \
  X(BlendF32_FMA3) X(BlendF32_FMA4)                                                                   \
  /* import unpacking */                                                                               \
  X(SubtractU16Saturated_SSE2) X(SubtractU16Saturated_AVX2) X(Unpack12In9Slots_SSE2)                  \
  X(Unpack12Le_SSE2) X(Unpack12Le_SSSE3) X(Unpack12Be_SSE2) X(Unpack12Be_SSSE3) X(Unpack12Be_AVX)     \
  X(Unpack12Be_AVX2) X(Unpack14Be_SSE2) X(Unpack14Be_SSSE3) X(Unpack14Be_SSE41) X(Unpack14Be_AVX)     \
  X(Unpack10Le_SSE2) X(Unpack10Le_AVX) X(Unpack10Be_SSE2) X(Unpack10Be_SSSE3) X(Unpack10Be_AVX)       \
  X(UnpackTriple10Msb_SSE2) X(UnpackTriple10Msb_AVX) X(UnpackTriple10LsbPadded_SSE2)                  \
  X(UnpackTriple10LsbPadded_AVX) X(UnpackTriple10Lsb_SSE2) X(UnpackTriple10Lsb_AVX)                   \
  X(UnpackRgb10Word_SSE2) X(UnpackRgb10Word_AVX) X(DecompandU12_SSE2) X(DecompandU12_SSSE3)           \
  X(DecompandU12_AVX) X(DecompandU12_AVX2)                                                           \
  /* import arrangement */                                                                             \
  X(ExpandRgbToRgbaF32_SSE2) X(ExpandRgbToRgbaF32_SSSE3) X(ExpandRgbToRgbaF32_SSE41)                  \
  X(ExpandRgbToRgbaF32_AVX) X(ExpandRgbToRgba_XOP) X(ExpandRgbToRgba_AVX2) X(ExpandRgbToRgba_AVX)     \
  X(ExpandRgbToRgba_SSSE3) X(ExpandRgb8ToRgba_SSE2) X(ExpandRgb16ToRgba_SSE2)                         \
  X(ZeroExtendU8ToU16_SSE2) X(KeepLowQwords_SSE2) X(KeepHighQwords_SSE2) X(ReorderWordQuads_SSE2)     \
  X(ExpandPairToQuad_SSSE3) X(ExpandPairToQuad8_SSE2) X(ExpandPairToQuad16_SSE2)                      \
  X(ReorderPackedPair_SSE2)                                                                            \
  /* export packing */                                                                                 \
  X(DropFourth_SSE41) X(DropFourth_SSSE3) X(DropFourthU8_SSE2) X(DropFourthU16_SSE2)                  \
  X(DropFourthF32_SSE41) X(DropFourthF32_SSE2) X(PackRgb10Word_SSE2) X(PackRgb10Word_AVX)             \
  X(PackTriple10Msb_SSE2) X(PackTriple10Msb_SSSE3) X(PackTriple10Msb_AVX)

// The signature helper leaves the semicolon off, and this wrapper adds it, since the list has no
// separators between its entries. Both helpers are undefined before the header ends, so their
// short names do not leak into the files that include it.
#define FASTFB_DECLARE(name) FASTFB_KERNEL(name);
// Declares all variants whatever instruction set the including file is built for. That is harmless
// because a prototype emits no instructions; only the definitions need a matching build, which is
// why the variants of one family sit in one source per instruction set. The builders choose
// between variants with conditional expressions such as f.Avx() ? A : B, and these compile only
// because both sides have the same function type. A new variant needs an entry in the list, a
// definition in the source for its instruction set, and a branch in a builder that tests the
// feature.
FASTFB_VARIANTS(FASTFB_DECLARE)
#undef FASTFB_DECLARE

// The 23 float swizzles, codes 2..24 in order.
extern const OpKernel kSwizzleFloat_SSE2[23];

#undef FASTFB_KERNEL

// Connects a kernel pointer with a readable name and its feature needs, so that code holding only
// the pointer stored in a recipe can find out which variant was chosen. The pointer is the key for
// that search. A name is a weaker key: the note on the list gives the float swizzles one common
// name, although their array holds 23 kernels.
struct SRecipeKernelInfo {
  // Meant for display and for picking a variant in a test; the entry does not own the text, which
  // must live as long as the table.
  const char* name;
  // May be called only when all features in requiredFeatures are present, otherwise the processor
  // can stop on an unknown instruction.
  OpKernel kernel;
  // A kernel that needs features 3 and 5 has (1 << 3) | (1 << 5) = 40 here, and it can run when
  // (present & 40) == 40. Testing for a nonzero result instead would accept a processor with just
  // one of the two. Zero means no requirement, as for the plain table lookups. With 32 bits,
  // feature numbers must stay below 32.
  u32 requiredFeatures;  // bit i: CpuFeature i must be present
};

// Every variant above (the float swizzles as "SwizzleFloat_SSE2"), with the
// features its suffix names.
std::span<const SRecipeKernelInfo> RecipeKernelList();
// The entry of a kernel, or null for one not in the list.
const SRecipeKernelInfo* FindRecipeKernel(OpKernel kernel);

}  // namespace fastfb
