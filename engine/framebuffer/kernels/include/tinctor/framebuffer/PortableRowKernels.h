// The portable row kernels: plain arithmetic for the same kinds of step as
// the recipe kernels (blends, wide-sample packing, channel moves, planes,
// chroma, 2:1 and 1:2 resampling, position resampling, depths, per-channel
// operations, colour conversions, byte moves). A library: no builder selects
// them. Where a kernel takes pairs, planes or three rows, src or dst points
// to an array of row pointers.
#pragma once

#include <span>

#include "tinctor/framebuffer/OpRecipe.h"

namespace fastfb {

// Names the portable kernels in one X-macro list and builds their declarations from it, so a name
// is added or removed in a single place. Each entry expands to the same signature: a destination,
// a source, a count and a parameter block, with untyped pointers. That shared shape lets one table
// type pair a name with a kernel, and lets a test or tool walk the table instead of naming
// functions by hand. The list macro stays defined after the header, so a source that includes it
// can expand the same names again for its own purpose.
#define FASTFB_PORTABLE_ROW_KERNELS(X) \
  X(PortableBlendRows13_U16) X(PortableBlendRows13_U8) X(PortableAverageRows_F32) X(PortableAverageRows_U16) \
  X(PortableAverageRows_U8) X(PortableWeightRows_F32) X(PortableWeightRows_U16) X(PortableWeightRows_U8) \
  X(PortablePack10_Rgba16) X(PortablePack10_Rgb16) X(PortableUnpack10Word_Rgba16) \
  X(PortableUnpack10Triplets_Low) X(PortableUnpack10Triplets_High) X(PortableUnpack10Triplets_Bit0) \
  X(PortableUnpack10Bit5BytesBE) X(PortableUnpack10Bit5BytesLE) X(PortableUnpack14Bit7BytesBE) \
  X(PortableUnpack12BitBE) X(PortableUnpack12BitLE) X(PortableUnpack12BitFields) X(PortableDecodeCompanded16) \
  X(PortableDropFourth_U8) X(PortableDropFourth_U16) X(PortableDropFourth_U32) X(PortableAddAlpha_U8) \
  X(PortableAddAlpha_U16) X(PortableAddAlpha_U32) X(PortableExpandPairs_U8) X(PortableExpandPairs_U16) \
  X(PortableShuffle8x16) X(PortableSwizzleAlpha16) X(PortableReorderChannels_U32) \
  X(PortableReorderChannels_U16) X(PortableGatherEvery4th_U32) X(PortableGatherEvery4th_U16) \
  X(PortableGatherStrided_U64) X(PortableRemapBitFields_U32) X(PortableSplitBytes3) X(PortableSplitBytes4) \
  X(PortableSplitChannels3_U32) X(PortableSplitChannels4_U32) X(PortableSplitChannels3_U16) \
  X(PortableSplitChannels4_U16) X(PortableMergePlanes4_U8) X(PortableMergePlanes4_U32) \
  X(PortableMergePlanes4_U16) X(PortableSplitPairs_U16) X(PortableSplitPairs_U8) X(PortableInterleave2_U8) \
  X(PortableInterleave2_U16) X(PortableInterleave2_U32) X(PortableInterpolateOddChroma_F32) \
  X(PortableInterpolateOddChroma_U16) X(PortableAverageChromaRows_F32) X(PortableUpsample2x_Rgba_F32) \
  X(PortableUpsample2x_Rgba_U16) X(PortableUpsample2x_Rgba_U8) X(PortableUpsample2x_F32) \
  X(PortableUpsample2x_U16) X(PortableUpsample2x_U8) X(PortableDownsample2x_Rgba_F32) \
  X(PortableDownsample2x_Rgba_U16) X(PortableDownsample2x_Rgba_U8) X(PortableDownsample2x_F32) \
  X(PortableDownsample2x_U16) X(PortableDownsample2x_U8) X(PortableResampleLinear_Rgba_F32) \
  X(PortableResampleLinear_F32) X(PortableResampleLinear_Rgba_U16) X(PortableResampleLinear_Rgba_U8) \
  X(PortableResampleLinear_U16) X(PortableResampleLinear_U8) X(PortableResampleNearest_U8) \
  X(PortableResampleNearest_U16) X(PortableResampleNearest_U32) X(PortableResampleNearest_U64) \
  X(PortableResampleNearest_128) X(PortableFloatToHalf) X(PortableFloatToU16) X(PortableFloatToU8) \
  X(PortableU16ToFloat) X(PortableU8ToFloat) X(PortableShiftRight_U16) X(PortableShiftRightToU8_U16) \
  X(PortableShiftToU8_U32) X(PortableExpandBits_U16) X(PortableExpandBits_U8ToU16) X(PortableWiden_U8ToU16) \
  X(PortableLookup_U8ToU16) X(PortableLookup_U16ToU8) X(PortableLookup_U16ToU32) X(PortableLookup_U16ToU16) \
  X(PortableClamp_F32) X(PortableClamp_U16) X(PortableClamp_U8) X(PortableSignedPower_F32) \
  X(PortableInvertSelected_F32) X(PortableSubtractFloor_U16) X(PortableXor64) X(PortableAndOr128) \
  X(PortableMinMaxStats_F32) X(PortableColorMatrix3To2_F32) X(PortableColorMatrix3To3_F32) \
  X(PortableColorMatrixPacked_F32) X(PortableRgbToHsl_F32) X(PortableRgbToHs_F32) \
  X(PortableInvertedYcckToRgba_F32) X(PortableCopy) X(PortableCopyWithTail) X(PortableCopyTwice) \
  X(PortableSwapRows) X(PortableFill16) X(PortableSwapBytes16) X(PortableSwapBytes32) X(PortableSwapBytes64) \
  X(PortableMirror_U8) X(PortableMirror_U16) X(PortableMirror_U32) X(PortableMirror_U64) X(PortableMirror_128)

// The semicolon belongs to this macro because the list entries follow one another with only spaces
// between them. Changing the parameters here changes every declaration at once, so the definitions
// and the OpKernel type have to change with it.
#define FASTFB_PORTABLE_DECLARE(name) void name(void* dst, const void* src, u32 count, const SOpParameterBlock* params);
// X(PortableCopy), for example, becomes a full prototype of PortableCopy. A listed name without a
// definition still compiles here and fails only at link time, once something calls it or takes its
// address.
FASTFB_PORTABLE_ROW_KERNELS(FASTFB_PORTABLE_DECLARE)
#undef FASTFB_PORTABLE_DECLARE

struct SPortableRowKernel {
  // A bare pointer that the entry does not own, so the text must outlive the table, as a string
  // literal does.
  const char* name;
  // The type says nothing of sample size or of whether src and dst are rows or arrays of row
  // pointers; a caller must know that for the kernel it picked before calling through this field.
  OpKernel kernel;
};
// Every kernel above, by name.
std::span<const SPortableRowKernel> PortableRowKernelList();

}  // namespace fastfb
