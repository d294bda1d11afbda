// Recipe builders of the pixel families. Each returns a new recipe that the
// caller owns, with the variant chosen from the current kernel feature set,
// or null when it refuses (or memory runs out).
#pragma once

#include "tinctor/foundation/MvTypes.h"
#include "tinctor/framebuffer/OpRecipe.h"

namespace fastfb {

// Positions in 12-bit fixed point (4096 = one element). Filters 4 and 5
// interpolate, every other code takes the nearest sample. Null for planar
// float, and for half with interpolation.
CMvOpRecipe* BuildHorizontalResampleRecipe(u32 depth, bool planar, u32 filter, u32 start, u32 step, u32 limit,
                                           bool notLastRow);
// width: source elements (doubling only). Null for half.
CMvOpRecipe* BuildHalveDoubleRecipe(u32 depth, bool planar, bool doubling, u32 width);
// Rows of three output channels by (c0, c1, c2, 1). Orders matter only when
// packed, twoOutputs only when planar (rows 1 and 2 only).
CMvOpRecipe* BuildColorMatrixRecipe(const double matrix[3][4], u32 fromOrder, u32 toOrder, bool planar, bool twoOutputs);
// 7: R, G, B planes to hue, lightness, saturation; 11: to hue, saturation;
// 1: inverted four-byte luma-chroma pixels to float RGBA. Null otherwise.
CMvOpRecipe* BuildHueModelRecipe(u32 code);
// Bounds of canonical channels 0..3. Null for half without "F16C".
CMvOpRecipe* BuildClampRecipe(u32 depth, u32 order, float low0, float high0, float low1, float high1, float low2, float high2,
                              float low3, float high3);
// Mirror: in place, the kernel takes the row length in bytes as its source.
CMvOpRecipe* BuildMirrorRecipe(u32 depth, bool planar, bool swapRows);
// sign(x) |x|^p, p of canonical channel 3 given as the bits of an float.
CMvOpRecipe* BuildPowerRecipe(u32 order, float p0, float p1, float p2, u32 p3Bits);
// src: two rows; even samples from the first, odd from the second.
CMvOpRecipe* BuildMergeAlternateRecipe(u32 depth);
// Null for half, 8-bit, and 16-bit vertical.
CMvOpRecipe* BuildChromaInterpolationRecipe(u32 depth, bool horizontal);
// Folds rows into the 80-float statistics row; null but for float and
// (with "F16C") half.
CMvOpRecipe* BuildMinMaxRecipe(u32 depth);
// 40 x FLT_MAX, then 40 x -FLT_MAX.
void InitMinMaxRow(float statistics[80]);
// dst: three plane rows, src: two mosaic rows. Depth 1 or 5..11.
CMvOpRecipe* BuildBayerHalfSplitRecipe(u32 depth);

}  // namespace fastfb
