// AVX variants of the memory kernels; compiled with -mavx and run only when
// the probe allows (CopyBlock_AVX is chosen by "AVX2", CopyDoubling32_AVX by "AVX").
#include <immintrin.h>

#include <cstdint>

#include "tinctor/kernels/memory.h"

namespace Tinctor {
namespace {
inline bool Aligned32(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 31u) == 0; }
}  // namespace

void CopyBlock_AVX(void* dst, const void* src, std::uint64_t bytes) {
  auto* d = static_cast<std::uint8_t*>(dst);
  auto* s = static_cast<const std::uint8_t*>(src);
  _mm_prefetch(reinterpret_cast<const char*>(s) + 128, _MM_HINT_NTA);
  while (bytes && !Aligned32(d)) {
    *d++ = *s++;
    --bytes;
  }
  if (bytes >= 128) {
    auto* dv = reinterpret_cast<__m256i*>(d);
    auto* sv = reinterpret_cast<const __m256i*>(s);
    std::uint64_t blocks = bytes / 128;
    if (Aligned32(s)) {
      for (; blocks; --blocks, dv += 4, sv += 4) {
        _mm_prefetch(reinterpret_cast<const char*>(sv) + 512, _MM_HINT_NTA);
        __m256i a = _mm256_load_si256(sv), b = _mm256_load_si256(sv + 1);
        __m256i c = _mm256_load_si256(sv + 2), e = _mm256_load_si256(sv + 3);
        _mm256_store_si256(dv, a);
        _mm256_store_si256(dv + 1, b);
        _mm256_store_si256(dv + 2, c);
        _mm256_store_si256(dv + 3, e);
      }
    } else {
      for (; blocks; --blocks, dv += 4, sv += 4) {
        _mm_prefetch(reinterpret_cast<const char*>(sv) + 512, _MM_HINT_NTA);
        __m256i a = _mm256_loadu_si256(sv), b = _mm256_loadu_si256(sv + 1);
        __m256i c = _mm256_loadu_si256(sv + 2), e = _mm256_loadu_si256(sv + 3);
        _mm256_store_si256(dv, a);
        _mm256_store_si256(dv + 1, b);
        _mm256_store_si256(dv + 2, c);
        _mm256_store_si256(dv + 3, e);
      }
    }
    d = reinterpret_cast<std::uint8_t*>(dv);
    s = reinterpret_cast<const std::uint8_t*>(sv);
    bytes &= 127;
  }
  while (bytes--) *d++ = *s++;
  _mm256_zeroupper();
}

void CopyDoubling32_AVX(std::uint32_t* dst, const std::uint32_t* src, std::uint64_t srcBytes) {
  // Without AVX2 integer permutes: in-lane float unpacks, then lane exchange.
  for (std::uint64_t blocks = srcBytes / 64; blocks; --blocks, src += 16, dst += 32) {
    for (int k = 0; k < 2; ++k) {
      __m256 v = _mm256_loadu_ps(reinterpret_cast<const float*>(src + 8 * k));
      __m256 lo = _mm256_unpacklo_ps(v, v);  // a a b b | e e f f
      __m256 hi = _mm256_unpackhi_ps(v, v);  // c c d d | g g h h
      _mm256_storeu_ps(reinterpret_cast<float*>(dst + 16 * k), _mm256_permute2f128_ps(lo, hi, 0x20));
      _mm256_storeu_ps(reinterpret_cast<float*>(dst + 16 * k + 8), _mm256_permute2f128_ps(lo, hi, 0x31));
    }
  }
  for (std::uint64_t rest = (srcBytes % 64) / 4; rest; --rest, ++src, dst += 2) dst[0] = dst[1] = *src;
  _mm256_zeroupper();
}

}  // namespace Tinctor
