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

}  // namespace fastfb
