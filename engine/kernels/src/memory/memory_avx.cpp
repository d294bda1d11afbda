// AVX variants of the memory kernels; compiled with -mavx and run only when
// the probe allows (CopyBlock_AVX is chosen by "AVX2", CopyDoubling32_AVX by "AVX").
#include <immintrin.h>

#include <cstdint>

#include "tinctor/kernels/cpu_features.h"
#include "tinctor/kernels/memory.h"

namespace Tinctor {
namespace {
inline bool Aligned32(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 31u) == 0; }
}  // namespace

void CopyBlock_AVX(void* dst, const void* src, std::uint64_t bytes) {
  auto* d = static_cast<std::uint8_t*>(dst);
  auto* s = static_cast<const std::uint8_t*>(src);
  if (bytes < 64) {
    while (bytes--) *d++ = *s++;
    return;
  }
  _mm_prefetch(reinterpret_cast<const char*>(s) + 128, _MM_HINT_NTA);
  // Head and tail as whole unaligned vectors that overlap the aligned middle
  // (the ranges never overlap each other, so rewriting a byte is harmless).
  std::uint8_t* const end = d + bytes;
  const __m256i last = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + bytes - 32));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)));
  const std::uint64_t head = (32 - (reinterpret_cast<std::uintptr_t>(d) & 31u)) & 31u;
  d += head;
  s += head;
  bytes -= head;
  auto* dv = reinterpret_cast<__m256i*>(d);
  auto* sv = reinterpret_cast<const __m256i*>(s);
  std::uint64_t blocks = bytes / 128;
  // Past the last-level cache (source and destination together), stores
  // bypass it: they would only evict the data they are about to overwrite.
  const bool stream = bytes >= (1u << 20) && 2 * bytes >= LastLevelCacheBytes();
  const bool alignedSource = Aligned32(s);
  if (stream) {
    for (; blocks; --blocks, dv += 4, sv += 4) {
      _mm_prefetch(reinterpret_cast<const char*>(sv) + 512, _MM_HINT_NTA);
      __m256i a = _mm256_loadu_si256(sv), b = _mm256_loadu_si256(sv + 1);
      __m256i c = _mm256_loadu_si256(sv + 2), e = _mm256_loadu_si256(sv + 3);
      _mm256_stream_si256(dv, a);
      _mm256_stream_si256(dv + 1, b);
      _mm256_stream_si256(dv + 2, c);
      _mm256_stream_si256(dv + 3, e);
    }
    _mm_sfence();
  } else if (alignedSource) {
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
  for (; reinterpret_cast<std::uint8_t*>(dv + 1) <= end; ++dv, ++sv) _mm256_store_si256(dv, _mm256_loadu_si256(sv));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(end - 32), last);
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
