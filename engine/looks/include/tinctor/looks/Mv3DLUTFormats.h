// Helpers of the LUT file readers.
#pragma once

#include "tinctor/foundation/MvTypes.h"

namespace Tinctor {

// count RGBA quads from count RGB triples, from the last backwards, so that
// dst may be the block that src starts.
void ExpandRGBToRGBA(float* dst, const float* src, u32 count, float alpha);
// Reverses the byte order of each word in place.
void SwapWords32(u32* words, u32 count);

}  // namespace Tinctor
