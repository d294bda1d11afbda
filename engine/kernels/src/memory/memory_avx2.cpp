// AVX2 variants of the memory kernels; compiled with -mavx2, run only when
// "AVX2" is in the kernel feature set.
#include <immintrin.h>

#include <cstdint>

#include "tinctor/kernels/memory.h"

namespace Tinctor {
namespace {
inline bool Aligned32(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 31u) == 0; }
}  // namespace

void CopyDoubling32_AVX2(std::uint32_t* dst, const std::uint32_t* src, std::uint64_t srcBytes) {
  const __m256i lowIdx = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
  const __m256i highIdx = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
  for (std::uint64_t blocks = srcBytes / 64; blocks; --blocks, src += 16, dst += 32) {
    for (int k = 0; k < 2; ++k) {
      __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 8 * k));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 16 * k), _mm256_permutevar8x32_epi32(v, lowIdx));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 16 * k + 8), _mm256_permutevar8x32_epi32(v, highIdx));
    }
  }
  for (std::uint64_t rest = (srcBytes % 64) / 4; rest; --rest, ++src, dst += 2) dst[0] = dst[1] = *src;
  _mm256_zeroupper();
}

void FillBlock_AVX2(std::uint32_t* dst, std::uint32_t value, std::uint64_t count) {
  for (std::uint64_t head = count % 32; head; --head) *dst++ = value;
  std::uint64_t blocks = count / 32;
  if (Aligned32(dst)) {
    const __m256i v = _mm256_set1_epi32(static_cast<int>(value));
    auto* p = reinterpret_cast<__m256i*>(dst);
    for (; blocks; --blocks, p += 4) {
      _mm256_store_si256(p, v); _mm256_store_si256(p + 1, v); _mm256_store_si256(p + 2, v); _mm256_store_si256(p + 3, v);
    }
  } else {
    // Written out, as in the SSE2 form: a loop over them would be re-rolled.
    const __m128i v = _mm_set1_epi32(static_cast<int>(value));
    auto* p = reinterpret_cast<__m128i*>(dst);
    for (; blocks; --blocks, p += 8) {
      _mm_storeu_si128(p, v); _mm_storeu_si128(p + 1, v); _mm_storeu_si128(p + 2, v); _mm_storeu_si128(p + 3, v);
      _mm_storeu_si128(p + 4, v); _mm_storeu_si128(p + 5, v); _mm_storeu_si128(p + 6, v); _mm_storeu_si128(p + 7, v);
    }
  }
  _mm256_zeroupper();
}

}  // namespace Tinctor
