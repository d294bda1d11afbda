// The same work as the shader operations, written as plain scalar loops
// (built -O3 -mavx2), for the benchmark's comparison.
#pragma once

namespace shader_bench {
// 8 pixels of RGBA: out = m (4x4, row major) * in
void ScalarMatrix(float* out, const float* in, const float* m);
// 8 pixels: trilinear lookup at normalised (x, y, z) with the texel-centre mapping
void ScalarTrilinear(float* out, const float* in, const float* cube, int n);
// 8 values each
void ScalarLog2(float* out, const float* in);
void ScalarPow(float* out, const float* a, const float* b);
}  // namespace shader_bench
