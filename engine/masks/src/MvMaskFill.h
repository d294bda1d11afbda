// The rasteriser's row fill by instruction set, inside the library: the
// rows use the best one the processor has; the others stay callable so that
// each one's output can be held against the rest.
#pragma once

#include "tinctor/masks/MvShadingMask.h"

namespace Tinctor::MaskFill {

enum class EIsa : u8 { kPlain, kAvx2, kAvx512 };

// The best this processor runs, probed once.
EIsa BestIsa();

// One row fill of n spans sorted by right x, into out (width pixels at xs,
// which grow by dx), with `isa` or the best below it that the processor
// runs. suffixMinLeft holds n floats, order and active n indices each.
void FillRow(EIsa isa, const CMvShadingMask::CContour::SSpan* s, u32 n, bool positive, const float* xs, float dx,
             u32 width, float* out, float* suffixMinLeft, u32* order, u32* active);

}  // namespace Tinctor::MaskFill
