#include "minmax.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
// Two half pixels a unit, widened 64 pixels at a time.
void MinMaxHalf_F16C(void* d, const void* s, u32 count, const SOpParameterBlock*) {
  float* stats = static_cast<float*>(d);
  const u16* h = static_cast<const u16*>(s);
  const size_t pixels = size_t(count) * 2;
  const size_t body = pixels > 8 ? pixels - 8 : 0;
  float px[4];
  for (size_t j = 0; j < pixels; ++j) {
    _mm_storeu_ps(px, _mm_cvtph_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(h + 4 * j))));
    Fold(stats, j < body ? u32(j & 1) : 2 + u32(j - body), px);
  }
}
}  // namespace fastfb
