// SSSE3 byte shuffle by a 16-byte mask; compiled with -mssse3.
#include <tmmintrin.h>

#include "tinctor/kernels/byteorder.h"

namespace Tinctor {
namespace {

template <bool kAligned>
inline __m128i Load(const __m128i* p) {
  return kAligned ? _mm_load_si128(p) : _mm_loadu_si128(p);
}

template <bool kAligned>
inline void Store(__m128i* p, __m128i v) {
  if (kAligned) _mm_store_si128(p, v);
  else _mm_storeu_si128(p, v);
}

// The four units of a step are written out: as loops over an array they were
// re-rolled through the stack, at a fraction of the copy's speed.
template <bool kAligned>
void Run(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count, const std::uint8_t* mask) {
  const __m128i m = _mm_load_si128(reinterpret_cast<const __m128i*>(mask));
  auto* d = reinterpret_cast<__m128i*>(dst);
  auto* s = reinterpret_cast<const __m128i*>(src);
  for (std::uint32_t steps = count / 16; steps; --steps, d += 4, s += 4) {
    const __m128i a = Load<kAligned>(s), b = Load<kAligned>(s + 1);
    const __m128i c = Load<kAligned>(s + 2), e = Load<kAligned>(s + 3);
    Store<kAligned>(d, _mm_shuffle_epi8(a, m));
    Store<kAligned>(d + 1, _mm_shuffle_epi8(b, m));
    Store<kAligned>(d + 2, _mm_shuffle_epi8(c, m));
    Store<kAligned>(d + 3, _mm_shuffle_epi8(e, m));
  }
}

}  // namespace

void SwapBytesShuffle_SSSE3(std::uint8_t* d, const std::uint8_t* s, std::uint32_t n, const std::uint8_t* m) { Run<true>(d, s, n, m); }
void SwapBytesShuffle_SSSE3_Unaligned(std::uint8_t* d, const std::uint8_t* s, std::uint32_t n, const std::uint8_t* m) { Run<false>(d, s, n, m); }

}  // namespace Tinctor
