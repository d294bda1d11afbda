// The debayer kernels compiled for the 128-bit op set (SSE2 to SSE4.1).
#include <cstdint>

#include "compiled_level.h"
#include "debayer_compiled.h"

namespace Tinctor {
namespace {

using L = compiled::Sse41;
// 8 pixels in two 128-bit registers.
using V = compiled::Lanes8<L>;

struct Layout {
  // The four components of 8 consecutive RGBA pixels.
  static void Texels(const float* r, V& x, V& y, V& z, V& w) {
#pragma GCC unroll 2
    for (int k = 0; k < 2; ++k) {
      __m128 a = L::LdU(r + 16 * k), b = L::LdU(r + 16 * k + 4), c = L::LdU(r + 16 * k + 8),
             d = L::LdU(r + 16 * k + 12);
      compiled::Transpose4<L>(a, b, c, d);
      x.part[k] = a, y.part[k] = b, z.part[k] = c, w.part[k] = d;
    }
  }
  // The 8 pixels (r, g, b, a) of a register.
  static void StoreRGBA(float* d, V r, V g, V b, V a) {
#pragma GCC unroll 2
    for (int k = 0; k < 2; ++k) {
      __m128 p0 = r.part[k], p1 = g.part[k], p2 = b.part[k], p3 = a.part[k];
      compiled::Transpose4<L>(p0, p1, p2, p3);
      L::St(d + 16 * k, p0), L::St(d + 16 * k + 4, p1), L::St(d + 16 * k + 8, p2), L::St(d + 16 * k + 12, p3);
    }
  }
};

}  // namespace
}  // namespace Tinctor

#include "debayer_compiled_kernels.h"

namespace Tinctor {

ShaderPassFn CompiledLQDeBayer_Sse41(std::uint32_t pattern) { return SelectLQ(pattern); }
ShaderPassFn CompiledSQDeBayer_Sse41(std::uint32_t pattern) { return SelectSQ(pattern); }
ShaderPassFn CompiledHQDeBayer_Sse41(std::uint32_t pass) { return SelectHQ(pass); }

}  // namespace Tinctor
