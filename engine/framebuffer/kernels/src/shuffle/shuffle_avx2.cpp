// The byte shuffles in two 32-byte halves a pass, the mask in both lanes.
#include <immintrin.h>

#include "../common/simd128.inc"
#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
namespace {
inline __m256i Ld32(const u8* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void St32(u8* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
inline __m256i Both(__m128i v) { return _mm256_broadcastsi128_si256(v); }
}  // namespace

void ShuffleBytes_AVX2(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  const __m256i mask = Both(Slot(params, 0));
  const u8* s = Bytes(src);
  u8* d = Bytes(dst);
  for (u32 i = 0; i < count; i += 4, s += 64, d += 64) {
    const __m256i a = Ld32(s), b = Ld32(s + 32);
    St32(d, _mm256_shuffle_epi8(a, mask));
    St32(d + 32, _mm256_shuffle_epi8(b, mask));
  }
}

void ShuffleBytesOr_AVX2(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  const __m256i bits = Both(Slot(params, 0)), mask = Both(Slot(params, 1));
  const u8* s = Bytes(src);
  u8* d = Bytes(dst);
  for (u32 i = 0; i < count; i += 4, s += 64, d += 64) {
    const __m256i a = Ld32(s), b = Ld32(s + 32);
    St32(d, _mm256_or_si256(_mm256_shuffle_epi8(a, mask), bits));
    St32(d + 32, _mm256_or_si256(_mm256_shuffle_epi8(b, mask), bits));
  }
}

}  // namespace fastfb
