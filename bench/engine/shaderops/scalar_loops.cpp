/*
 * Computes a matrix product, a trilinear lookup, a base-2 logarithm and a power for one block of
 * eight RGBA pixels with ordinary loops. The namespace is a macro with a default, so
 * scalar_loops_sse41.cpp can define another name, include this source and get a second build
 * without a clash of symbols.
 */
#include "scalar_loops.h"

#ifndef SCALAR_LOOPS_NS
#define SCALAR_LOOPS_NS shader_bench
#endif

#include <algorithm>
#include <cmath>

namespace SCALAR_LOOPS_NS {

void ScalarMatrix(float* out, const float* in, const float* m) {
  for (int k = 0; k < 8; ++k) {
    const float* p = in + 4 * k;
    float r[4];
    for (int i = 0; i < 4; ++i) r[i] = m[4 * i] * p[0] + m[4 * i + 1] * p[1] + m[4 * i + 2] * p[2] + m[4 * i + 3] * p[3];
    // Written only after all four sums are done, so out may be the same memory as in.
    for (int i = 0; i < 4; ++i) out[4 * k + i] = r[i];
  }
}

void ScalarTrilinear(float* out, const float* in, const float* cube, int n) {
  for (int k = 0; k < 8; ++k) {
    int i[3];
    float f[3];
    for (int c = 0; c < 3; ++c) {
      // The upper limit keeps the next texel inside the cube. For n = 33 an input of 1 gives 32.5,
      // is cut to 31.99 and becomes index 31 with fraction 0.99, so the highest texel read is 32.
      const float u = std::min(std::max(in[4 * k + c] * n - 0.5f, 0.0f), n - 1.01f);
      i[c] = static_cast<int>(u);
      f[c] = u - static_cast<float>(i[c]);
    }
    const float* t = cube + 4 * ((i[2] * n + i[1]) * n + i[0]);
    const int row = 4 * n, slice = 4 * n * n;
    for (int ch = 0; ch < 4; ++ch) {
      auto l = [&](const float* p, int off) { return p[ch] + (p[off + ch] - p[ch]) * f[0]; };
      const float x00 = l(t, 4), x10 = l(t + row, 4), x01 = l(t + slice, 4), x11 = l(t + row + slice, 4);
      const float y0 = x00 + (x10 - x00) * f[1], y1 = x01 + (x11 - x01) * f[1];
      out[4 * k + ch] = y0 + (y1 - y0) * f[2];
    }
  }
}

void ScalarLog2(float* out, const float* in) {
  // Touches the first component of each pixel only. Zero and negative inputs are raised to the
  // smallest normal float and give -126 instead of minus infinity or NaN.
  for (int k = 0; k < 8; ++k) out[4 * k] = std::log2(std::max(in[4 * k], 1.17549435e-38f));
}

void ScalarPow(float* out, const float* a, const float* b) {
  // A base of zero or below gives 0 whatever the exponent, which avoids NaN for negative bases.
  for (int k = 0; k < 8; ++k) out[4 * k] = a[4 * k] > 0.0f ? std::pow(a[4 * k], b[4 * k]) : 0.0f;
}

}  // namespace SCALAR_LOOPS_NS
