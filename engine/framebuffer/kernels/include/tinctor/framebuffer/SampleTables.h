// Process-wide lookup tables of the depth kernels. Each is built on first use
// under its own mutex and kept until the process ends; null only when its
// memory could not be allocated (a later call tries again).
#pragma once

#include "tinctor/foundation/MvTypes.h"

namespace fastfb {

// 65536 bytes: truncation of clamp(half, 0, 1) x 255; NaN gives 0.
const u8* HalfTo8Table();
// 65536 floats: the exact value of every half.
const float* HalfToFloatTable();
// 65536 u16 for a 16-bit depth code (4..11): truncation of clamp(half, 0, 1)
// x max; NaN gives 0. Null for other codes.
const u16* HalfToIntTable(u32 depth);
// 65536 halves for a 16-bit depth code, indexed by the sample: entry i =
// FloatToHalfFlushed(i x f), f = 1 / max in double rounded to float. Entries
// past max continue the formula (values above 1), so no sample reads past the
// table. Null for other codes.
const u16* IntToHalfTable(u32 depth);
// 256 halves: half of (i x 0.003921569), not flushed.
const u16* Byte8ToHalfTable();

}  // namespace fastfb
