// The same work as the shader operations, written as plain scalar loops,
// for the benchmark's comparison: built -O3 -mavx2 (namespace shader_bench)
// and -O3 -msse4.1 (shader_bench_sse41, the 128-bit set's processor).
#pragma once

// 8 pixels of RGBA: out = m (4x4, row major) * in
// 8 pixels: trilinear lookup at normalised (x, y, z) with the texel-centre mapping
// 8 values each: log2, pow
#define SCALAR_LOOPS_DECLARATIONS                                                \
  void ScalarMatrix(float* out, const float* in, const float* m);               \
  void ScalarTrilinear(float* out, const float* in, const float* cube, int n);  \
  void ScalarLog2(float* out, const float* in);                                 \
  void ScalarPow(float* out, const float* a, const float* b);

namespace shader_bench {
SCALAR_LOOPS_DECLARATIONS
}  // namespace shader_bench
namespace shader_bench_sse41 {
SCALAR_LOOPS_DECLARATIONS
}  // namespace shader_bench_sse41
