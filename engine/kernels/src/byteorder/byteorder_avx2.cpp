// AVX2 byte shuffle: the one 16-byte mask applied to both halves of each
// 32-byte unit; compiled with -mavx2.
#include <immintrin.h>

#include "tinctor/kernels/byteorder.h"

namespace Tinctor {
namespace {

// Reorders bytes by a caller-supplied mask, 64 bytes a step, with the aligned and unaligned
// exports sharing one loop. Units past the last multiple of 16 are left untouched, so callers must
// handle them.
template <bool kAligned>
void Run(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count, const std::uint8_t* mask) {
  // The mask itself must be 16-byte aligned, even for the unaligned form. The shuffle works within
  // each 128-bit half, so both need a copy.
  const __m256i m = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(mask)));
  auto* d = reinterpret_cast<__m256i*>(dst);
  auto* s = reinterpret_cast<const __m256i*>(src);
  // Counts are 4-byte units: 40 gives two steps, or 128 bytes.
  for (std::uint32_t steps = count / 16; steps; --steps, d += 2, s += 2) {
    __m256i a = kAligned ? _mm256_load_si256(s) : _mm256_loadu_si256(s);
    __m256i b = kAligned ? _mm256_load_si256(s + 1) : _mm256_loadu_si256(s + 1);
    a = _mm256_shuffle_epi8(a, m);
    b = _mm256_shuffle_epi8(b, m);
    if (kAligned) {
      _mm256_store_si256(d, a);
      _mm256_store_si256(d + 1, b);
    } else {
      _mm256_storeu_si256(d, a);
      _mm256_storeu_si256(d + 1, b);
    }
  }
  // Clears the upper register halves, avoiding a penalty in SSE code that follows.
  _mm256_zeroupper();
}

}  // namespace

void SwapBytesShuffle_AVX2(std::uint8_t* d, const std::uint8_t* s, std::uint32_t n, const std::uint8_t* m) { Run<true>(d, s, n, m); }
void SwapBytesShuffle_AVX2_Unaligned(std::uint8_t* d, const std::uint8_t* s, std::uint32_t n, const std::uint8_t* m) { Run<false>(d, s, n, m); }

}  // namespace Tinctor
