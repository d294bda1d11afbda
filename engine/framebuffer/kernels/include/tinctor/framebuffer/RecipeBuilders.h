// Recipe builders of the copy, fill and depth-conversion families. Each
// returns a new recipe that the caller owns, with the kernel variant chosen
// from the current kernel feature set, or null when memory runs out.
#pragma once

#include "tinctor/foundation/MvTypes.h"
#include "tinctor/framebuffer/OpRecipe.h"

namespace fastfb {

// Aligned means 16-byte aligned. Slot 0's first u32 holds the tail bytes.
CMvOpRecipe* BuildCopyRecipe(bool sourceAligned, bool destinationAligned, u32 tailBytes);
// dst is an array of two row pointers; both receive the source row.
CMvOpRecipe* BuildDuplicateRecipe();

// values null: the plain fill of the 16-byte pattern. Otherwise the masked
// set: dst = (src AND pattern) OR values, the pattern being the keep mask.
CMvOpRecipe* BuildFillRecipe(const u8 pattern[16], const u8 values[16]);
// mask: all bits set in every sample to invert, over one 16-byte unit.
CMvOpRecipe* BuildInvertRecipe(u32 depth, const u8 mask[16]);

// fromDepth and toDepth valid and different. laneFactors only for 8-bit and
// 16-bit to float. Null also when a table it needs cannot be built.
CMvOpRecipe* BuildConvertDepthRecipe(u32 fromDepth, u32 toDepth, const float laneFactors[4]);
// u16 to u16 through the caller's table (which covers every sample present).
CMvOpRecipe* BuildLookupRecipe(const u16* table);

// Permutes the lanes of every packed pixel: destination lane j takes source
// lane t_j of the order code (2..24; any other code is refused). The sample
// size of the depth picks the form.
CMvOpRecipe* BuildSwizzleRecipe(u32 order, u32 depth);
// Reverses the bytes of every 2-byte (kind 2), 4-byte (4) or 8-byte (5)
// unit; null for any other kind.
CMvOpRecipe* BuildByteSwapRecipe(u32 swapKind);

// Planes to packed pixels; src of its kernel is an array of four rows
// (planes 0..3), count the units of each. fixedFourth repeats the fourth
// source's first unit into every step.
CMvOpRecipe* BuildInterleaveRecipe(u32 depth, bool fixedFourth);
// Packed pixels to planes; dst of its kernel is an array of four plane rows
// (the fourth left untouched with dropFourth).
CMvOpRecipe* BuildDeinterleaveRecipe(u32 depth, bool dropFourth);
// Lane channel (0..3) of every pixel into one row. A float channel above 3
// extracts lane 0; an integer one is refused.
CMvOpRecipe* BuildExtractChannelRecipe(u32 depth, u32 channel);

// dst = first x (1 - w) + second x w, w = weight / 65535; src of its kernel
// is {first row, second row}. Null for half floats.
CMvOpRecipe* BuildTwoRowBlendRecipe(u32 depth, u16 weight);

// The first import step for foreign kinds 8..38: one 16-bit word per sample
// in source order; null for other kinds (nothing to unpack).
CMvOpRecipe* BuildImportUnpackRecipe(u32 kind);

// The second import step for kinds 2, 6, 7, 15-25 and 37 (kind 2 with 1-,
// 2- or 4-byte samples); null otherwise (no step).
CMvOpRecipe* BuildImportArrangeRecipe(u32 kind, u32 bytesPerSample);
// The third step of 4:2:2 kinds: 4 (8-bit or a 16-bit depth code), 23-28
// (10-bit samples) and 29; null otherwise.
CMvOpRecipe* BuildImportChromaRecipe(u32 kind, u32 depth);

// The export packing step: kind 1 drops the fourth sample, kind 3 packs
// one 10-bit RGB word per pixel, kind 4 three 10-bit samples per word; null
// for every other kind.
CMvOpRecipe* BuildExportPackRecipe(u32 kind, u32 depth);

// v210 rows straight to packed 4:2:2 pixels of 16-bit samples: each unit of
// 16 source bytes (six pixels) gives 48 bytes, Y Cb Cr 1023 for an even pixel
// and Y 0 0 1023 for an odd one, as the import's unpack, neighbour swap and
// chroma steps give them. Streaming stores bypass the cache (dst then 32-byte
// aligned) for destinations larger than it. Null without SSSE3.
using V210PixelsFn = void (*)(u8* dst, const u8* src, u32 units);
V210PixelsFn ChooseV210PixelKernel(bool streaming);

}  // namespace fastfb
