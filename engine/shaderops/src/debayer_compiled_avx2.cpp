// The debayer kernels compiled for the 256-bit op set (AVX2 and FMA3).
#include <cstdint>

#include "compiled_level.h"
#include "debayer_compiled.h"

namespace Tinctor {
namespace {

using L = compiled::Avx2;
// 8 pixels in one 256-bit register.
using V = compiled::Lanes8<L>;

struct Layout {
  // The four components of 8 consecutive RGBA pixels.
  static void Texels(const float* r, V& x, V& y, V& z, V& w) {
    const __m256 a0 = L::LdU(r), a1 = L::LdU(r + 8), a2 = L::LdU(r + 16), a3 = L::LdU(r + 24);  // 0 1, 2 3, ...
    // Pixels 0 4, 1 5, 2 6, 3 7: the planes then come out in pixel order.
    __m256 b0 = _mm256_permute2f128_ps(a0, a2, 0x20), b1 = _mm256_permute2f128_ps(a0, a2, 0x31);
    __m256 b2 = _mm256_permute2f128_ps(a1, a3, 0x20), b3 = _mm256_permute2f128_ps(a1, a3, 0x31);
    compiled::Transpose4<L>(b0, b1, b2, b3);
    x.part[0] = b0, y.part[0] = b1, z.part[0] = b2, w.part[0] = b3;
  }
  // The 8 pixels (r, g, b, a) of a register.
  static void StoreRGBA(float* d, V r, V g, V b, V a) {
    __m256 p04 = r.part[0], p15 = g.part[0], p26 = b.part[0], p37 = a.part[0];
    compiled::Transpose4<L>(p04, p15, p26, p37);
    L::St(d, _mm256_permute2f128_ps(p04, p15, 0x20));
    L::St(d + 8, _mm256_permute2f128_ps(p26, p37, 0x20));
    L::St(d + 16, _mm256_permute2f128_ps(p04, p15, 0x31));
    L::St(d + 24, _mm256_permute2f128_ps(p26, p37, 0x31));
  }
};

}  // namespace
}  // namespace Tinctor

#include "debayer_compiled_kernels.h"

namespace Tinctor {

ShaderPassFn CompiledLQDeBayer_Avx2(std::uint32_t pattern) { return SelectLQ(pattern); }
ShaderPassFn CompiledSQDeBayer_Avx2(std::uint32_t pattern) { return SelectSQ(pattern); }
ShaderPassFn CompiledHQDeBayer_Avx2(std::uint32_t pass) { return SelectHQ(pass); }

}  // namespace Tinctor

