// The portable operation set: plain per-lane code for the 55 base entries
// (0 .. 54), the reference of the semantics the vector sets are measured
// against. FillShaderOpTable never installs it.
#pragma once

#include "tinctor/kernels/shader/shader_ops.h"

namespace Tinctor {

// Where it differs from the vector sets: the linear fetches (TEX1D, TEX2D,
// TEX3D) interpolate x, y and z and set w to 1; XPD leaves d.w; LG2.s is
// -126 for a <= 0, else log(a) * 1.442695; POW.s is the library's power
// (0 for a <= 0); floors are exact whatever the rounding mode; multiply-adds
// round twice and dot products add x, y, z (then w) in order.
//
// The entry's function, or null past entry 54.
ShaderOpAny ShaderPortableOp(std::uint32_t position);

// All 119 entries: the 55 base functions, and the accumulator forms composed
// of them over the thread's accumulator slot (the vector view its 32
// floats, the component view its first 8). The plain entries that feed the
// accumulator in the vector sets (TEXROW, TEXNEAR, SUB, MUL, XYXY) feed it
// here too. Needs no processor feature beyond the baseline.
void FillPortableShaderOpTable(ShaderOpAny* table);

}  // namespace Tinctor
