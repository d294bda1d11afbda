// SSE2 byte-order kernels: fixed 16-bit and 32-bit swaps, 64 bytes a step.
#include <emmintrin.h>

#include "tinctor/kernels/byteorder.h"

namespace Tinctor {
namespace {

inline __m128i Swap16(__m128i v) { return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)); }

inline __m128i Swap32(__m128i v) {
  v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
  return Swap16(v);
}

template <bool kAligned>
inline __m128i Load(const __m128i* p) {
  return kAligned ? _mm_load_si128(p) : _mm_loadu_si128(p);
}

template <bool kAligned>
inline void Store(__m128i* p, __m128i v) {
  if (kAligned) _mm_store_si128(p, v);
  else _mm_storeu_si128(p, v);
}

// Written out, as in the SSSE3 form: loops over an array of the four units
// were re-rolled through the stack.
template <bool kAligned, __m128i (*Op)(__m128i)>
void Run(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t count) {
  auto* d = reinterpret_cast<__m128i*>(dst);
  auto* s = reinterpret_cast<const __m128i*>(src);
  for (std::uint32_t steps = count / 16; steps; --steps, d += 4, s += 4) {
    const __m128i a = Load<kAligned>(s), b = Load<kAligned>(s + 1);
    const __m128i c = Load<kAligned>(s + 2), e = Load<kAligned>(s + 3);
    Store<kAligned>(d, Op(a));
    Store<kAligned>(d + 1, Op(b));
    Store<kAligned>(d + 2, Op(c));
    Store<kAligned>(d + 3, Op(e));
  }
}

}  // namespace

void SwapBytes16_SSE2(std::uint8_t* d, const std::uint8_t* s, std::uint32_t n, const std::uint8_t*) { Run<true, Swap16>(d, s, n); }
void SwapBytes16_SSE2_Unaligned(std::uint8_t* d, const std::uint8_t* s, std::uint32_t n, const std::uint8_t*) { Run<false, Swap16>(d, s, n); }
void SwapBytes32_SSE2(std::uint8_t* d, const std::uint8_t* s, std::uint32_t n, const std::uint8_t*) { Run<true, Swap32>(d, s, n); }

}  // namespace Tinctor
