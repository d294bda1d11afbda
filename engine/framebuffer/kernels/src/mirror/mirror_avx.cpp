/*
 * Exchanges two rows in place, 64 bytes a pass in two 32-byte steps. Both vectors are loaded
 * before either is stored, and b is written despite its const type.
 */
#include "mirror.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
void SwapRows_AVX(void* a, const void* b, u32 count, const SOpParameterBlock*) {
  u8* x = static_cast<u8*>(a);
  u8* y = static_cast<u8*>(const_cast<void*>(b));
  const u32 passes = Passes(count, 4);
  for (u32 i = 0; i < passes * 2; ++i, x += 32, y += 32) {
    const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x));
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(x), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y), u);
  }
}
}  // namespace fastfb
