// SSSE3 byte shuffle by a 16-byte mask; compiled with -mssse3.
#include <tmmintrin.h>

#include "tinctor/kernels/byteorder.h"

namespace Tinctor {
namespace {

template <bool kAligned>
void Run(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count, const std::uint8_t* mask) {
  const __m128i m = _mm_load_si128(reinterpret_cast<const __m128i*>(mask));
  auto* d = reinterpret_cast<__m128i*>(dst);
  auto* s = reinterpret_cast<const __m128i*>(src);
  for (std::uint32_t steps = count / 16; steps; --steps, d += 4, s += 4) {
    __m128i v[4];
    for (int k = 0; k < 4; ++k) v[k] = kAligned ? _mm_load_si128(s + k) : _mm_loadu_si128(s + k);
    for (int k = 0; k < 4; ++k) {
      if (kAligned) _mm_store_si128(d + k, _mm_shuffle_epi8(v[k], m));
      else _mm_storeu_si128(d + k, _mm_shuffle_epi8(v[k], m));
    }
  }
}

}  // namespace

void SwapBytesShuffle_SSSE3(std::uint8_t* d, const std::uint8_t* s, std::uint32_t n, const std::uint8_t* m) { Run<true>(d, s, n, m); }
void SwapBytesShuffle_SSSE3_Unaligned(std::uint8_t* d, const std::uint8_t* s, std::uint32_t n, const std::uint8_t* m) { Run<false>(d, s, n, m); }

}  // namespace Tinctor
