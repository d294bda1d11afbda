// Moves, sign masks, saturation, swizzles and masked writes.
#pragma once

#include "impl_common.h"

namespace Tinctor {
namespace {

// Copies registers of eight four-float pixels while changing signs, range, component order or the
// set of components written. Unary operations pass a lambda to MapMove or straight to Map, which
// walks the register in vectors. Broadcast, general swizzle and masked write loop themselves,
// since they need single floats or table rows; the tables are indexed by the selectors or the
// mask. The macros at the end turn the two templates with integer arguments into members for one
// backend.
template <class B, class F>
inline void MapMove(float* d, const float* a, F f) {
  using R = RegView<B>;
  // Each nullptr stands in the same position as a NoView; change the two together.
  Map<B, R::N, R, NoView<B>, R, NoView<B>, NoView<B>>(
      d, nullptr, a, nullptr, nullptr, [f](auto x, auto, auto) { return f(x); });
}

SHADER_OPF(OpMove) { MapMove<B>(d, a, [](auto x) { return x; }); }
SHADER_OPF(OpAbs) { MapMove<B>(d, a, [](auto x) { return Rules<B>::Abs(x); }); }
SHADER_OPF(OpNegate) { MapMove<B>(d, a, [](auto x) { return Rules<B>::Neg(x); }); }
SHADER_OPF(OpSaturate) { MapMove<B>(d, a, [](auto x) { return Rules<B>::Sat(x); }); }

SHADER_OPF(OpSaturateComponent) {
  using C = CompView<B>;
  // Component views in place of register views: one value per pixel is saturated, not all four.
  Map<B, C::N, C, NoView<B>, C, NoView<B>, NoView<B>>(
      d, nullptr, a, nullptr, nullptr, [](auto x, auto, auto) { return Rules<B>::Sat(x); });
}

template <class B>
inline typename B::V XyXy(typename B::V v) {
  // 0x44 picks elements 0, 1, 0, 1 within each 128-bit lane, so two pixels never mix.
  if constexpr (B::W == 8) return _mm256_shuffle_ps(v, v, 0x44);
  else return _mm_movelh_ps(v, v);
}
template <class B>
inline typename B::V ZwZw(typename B::V v) {
  // 0xEE picks elements 2, 3, 2, 3 of each lane.
  if constexpr (B::W == 8) return _mm256_shuffle_ps(v, v, 0xEE);
  else return _mm_movehl_ps(v, v);
}

// The plain swizzle's result is also the vector accumulator's value.
SHADER_OPF(OpSwizzleXYXY) {
  using R = RegView<B>;
  auto f = [](auto x, auto, auto) { return XyXy<B>(x); };
  Map<B, R::N, R, NoView<B>, R, NoView<B>, NoView<B>>(d, nullptr, a, nullptr, nullptr, f);
  AccAt(d);
}
// Unlike the XYXY form, this one does not call AccAt.
SHADER_OPF(OpSwizzleZWZW) { MapMove<B>(d, a, [](auto x) { return ZwZw<B>(x); }); }

SHADER_OPF(OpBroadcastComponent) {
  if constexpr (B::W == 8) {
    // Each step reads only the two pixels it then overwrites, so a may point into dst.
    for (int j = 0; j < 4; ++j) B::St(d + 8 * j, B::PairBroadcast(a[8 * j], a[8 * j + 4]));
  } else {
    for (int k = 0; k < 8; ++k) B::St(d + 4 * k, B::Set1(a[4 * k]));
  }
}

template <class B>
inline void OpSwizzle(float* d, const float* a, std::uint32_t sx, std::uint32_t sy, std::uint32_t sz,
                      std::uint32_t sw) {
  // Selectors are byte offsets of components (0, 4, 8, 12), and the row is their indices as base-4
  // digits, x highest. For y, z, x, w: 64 * 1 + 16 * 2 + 4 * 0 + 3 = 99.
  const std::uint32_t row = 64 * (sx >> 2) + 16 * (sy >> 2) + 4 * (sz >> 2) + (sw >> 2);
  if constexpr (B::W == 8) {
    const __m128i r = _mm_load_si128(reinterpret_cast<const __m128i*>(ShaderSwizzleIndexTable[row]));
    // The permute works within 128-bit lanes, so both halves need the same four indices.
    const __m256i idx = _mm256_insertf128_si256(_mm256_castsi128_si256(r), r, 1);
    for (int j = 0; j < 4; ++j) B::St(d + 8 * j, _mm256_permutevar_ps(B::Ld(a + 8 * j), idx));
  } else if constexpr (B::kLevel >= kLevelSSSE3) {
    // The byte shuffle needs a mask of 16 byte positions, hence a second table with the same row
    // numbering.
    const __m128i m = _mm_load_si128(reinterpret_cast<const __m128i*>(ShaderSwizzleMaskTable[row]));
    for (int k = 0; k < 8; ++k)
      B::St(d + 4 * k, _mm_castsi128_ps(_mm_shuffle_epi8(_mm_castps_si128(B::Ld(a + 4 * k)), m)));
  } else {
    const unsigned ix = sx >> 2, iy = sy >> 2, iz = sz >> 2, iw = sw >> 2;
    for (int k = 0; k < 8; ++k) {
      const float* p = a + 4 * k;
      // All four components are read before the store, so dst may be the same register as a.
      const float x = p[ix], y = p[iy], z = p[iz], w = p[iw];
      B::St(d + 4 * k, _mm_setr_ps(x, y, z, w));
    }
  }
}

template <class B>
inline void OpWriteMasked(float* d, const float* a, std::uint32_t mask) {
  // Bits 4 to 7 of the mask choose the row: 0x30 gives row 3. Words of ones take a, words of zeros
  // keep what dst holds, so dst must hold valid contents beforehand.
  const float* row = reinterpret_cast<const float*>(ShaderWriteMaskTable[(mask >> 4) & 15]);
  // The rows are all ones or all zeros per word: bitwise selection equals
  // a blend, and the compiler cannot turn it into per-word branches (which
  // it does with a blend whose mask it reads from the table).
  if constexpr (B::W == 8) {
    const __m128 m4 = _mm_load_ps(row);
    const __m256 m = _mm256_insertf128_ps(_mm256_castps128_ps256(m4), m4, 1);
    for (int j = 0; j < 4; ++j)
      B::St(d + 8 * j, _mm256_or_ps(_mm256_andnot_ps(m, B::Ld(d + 8 * j)), _mm256_and_ps(B::Ld(a + 8 * j), m)));
  } else {
    const __m128 m = _mm_load_ps(row);
    for (int k = 0; k < 8; ++k)
      B::St(d + 4 * k, _mm_or_ps(_mm_andnot_ps(m, B::Ld(d + 4 * k)), _mm_and_ps(B::Ld(a + 4 * k), m)));
  }
}

}  // namespace
}  // namespace Tinctor

// For implementations that take four selectors where the others take b and c.
#define SHADER_DEF_S(entry, impl, B)                                                         \
  void SHADER_MEMBER(entry)(float* d, const float* a, std::uint32_t sx, std::uint32_t sy,  \
                            std::uint32_t sz, std::uint32_t sw) {                          \
    impl<B>(d, a, sx, sy, sz, sw);                                                         \
  }
#define SHADER_DEF_M(entry, impl, B) \
  void SHADER_MEMBER(entry)(float* d, const float* a, std::uint32_t m) { impl<B>(d, a, m); }
