// AVX2 variants of the memory kernels; compiled with -mavx2, run only when
// "AVX2" is in the kernel feature set.
#include <immintrin.h>

#include <cstdint>

#include "tinctor/kernels/cpu_features.h"
#include "tinctor/kernels/memory.h"

namespace Tinctor {
namespace {
inline bool Aligned32(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 31u) == 0; }
}  // namespace

// Writes each 32-bit source value twice, so dst needs room for twice srcBytes. Loads and stores
// are unaligned, so neither pointer needs 32-byte alignment.
void CopyDoubling32_AVX2(std::uint32_t* dst, const std::uint32_t* src, std::uint64_t srcBytes) {
  // The permute crosses the 128-bit lanes, so one load of a to h becomes a a b b c c d d here and
  // e e f f g g h h with the other index.
  const __m256i lowIdx = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
  const __m256i highIdx = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
  for (std::uint64_t blocks = srcBytes / 64; blocks; --blocks, src += 16, dst += 32) {
    for (int k = 0; k < 2; ++k) {
      __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 8 * k));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 16 * k), _mm256_permutevar8x32_epi32(v, lowIdx));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 16 * k + 8), _mm256_permutevar8x32_epi32(v, highIdx));
    }
  }
  // What is left below 64 bytes goes one value at a time: 76 source bytes are one block and 12 / 4
  // = 3 values. Odd bytes past the last whole value are dropped.
  for (std::uint64_t rest = (srcBytes % 64) / 4; rest; --rest, ++src, dst += 2) dst[0] = dst[1] = *src;
  _mm256_zeroupper();
}

void FillBlock_AVX2(std::uint32_t* dst, std::uint32_t value, std::uint64_t count) {
  // Below 128 bytes a plain loop is used; from there on the two 32-byte end stores further down
  // always fit.
  if (count < 32) {
    while (count--) *dst++ = value;
    return;
  }
  const __m256i v = _mm256_set1_epi32(static_cast<int>(value));
  auto* d = reinterpret_cast<std::uint8_t*>(dst);
  std::uint8_t* const end = d + count * 4;
  // The first and last 32 bytes as unaligned vectors around an aligned
  // middle; a destination off 4-byte alignment stays unaligned throughout.
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), v);
  // Covers the final bytes that the 32-byte loops leave over, so no scalar tail is needed.
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(end - 32), v);
  // Stepping to a 32-byte boundary from here would take a byte count that is not a multiple of 4,
  // and the value would be written rotated.
  if (reinterpret_cast<std::uintptr_t>(d) & 3u) {
    for (; d + 128 <= end; d += 128) {
      auto* p = reinterpret_cast<__m256i*>(d);
      _mm256_storeu_si256(p, v); _mm256_storeu_si256(p + 1, v); _mm256_storeu_si256(p + 2, v); _mm256_storeu_si256(p + 3, v);
    }
    for (; d + 32 <= end; d += 32) _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), v);
    _mm256_zeroupper();
    return;
  }
  // Skips to the next boundary, over bytes the first store has filled. An address 20 past a
  // boundary moves on by 12, three whole values; the outer mask turns 32 into 0 when already
  // aligned.
  d += (32 - (reinterpret_cast<std::uintptr_t>(d) & 31u)) & 31u;
  auto* p = reinterpret_cast<__m256i*>(d);
  std::uint64_t blocks = static_cast<std::uint64_t>(end - d) / 128;
  // Past the last-level cache, stores bypass it.
  if (count * 4 >= (1u << 20) && count * 4 >= LastLevelCacheBytes()) {
    for (; blocks; --blocks, p += 4) {
      _mm256_stream_si256(p, v); _mm256_stream_si256(p + 1, v); _mm256_stream_si256(p + 2, v); _mm256_stream_si256(p + 3, v);
    }
    // Streaming stores are weakly ordered; the fence puts them ahead of any store that follows the
    // fill.
    _mm_sfence();
  } else {
    for (; blocks; --blocks, p += 4) {
      _mm256_store_si256(p, v); _mm256_store_si256(p + 1, v); _mm256_store_si256(p + 2, v); _mm256_store_si256(p + 3, v);
    }
  }
  for (; reinterpret_cast<std::uint8_t*>(p + 1) <= end; ++p) _mm256_store_si256(p, v);
  _mm256_zeroupper();
}

}  // namespace Tinctor
