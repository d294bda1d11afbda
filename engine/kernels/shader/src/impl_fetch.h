// Unfiltered texel fetches: the row fetch (8 consecutive texels from pixel
// 0's position) and the clamped nearest fetch, for 4-channel texels into a
// register (and the vector accumulator) and 1-channel texels into a component.
// Offsets are formed in 64 bits and every coordinate is limited to the
// texture first, so no input reaches memory outside it.
#pragma once

#include "impl_common.h"

namespace Tinctor {
namespace {

inline const char* TexelAt(const SShaderTextureUnit* u, std::int64_t ix, std::int64_t iy, int texelBytes) {
  return reinterpret_cast<const char*>(u->data) + ix * texelBytes + iy * std::int64_t{u->rowStride[0]};
}

// Pixel 0's coordinates truncated; the start is limited so that the 8 texels
// lie in one row of the texture (NaN and infinities included). A texture
// narrower than 8 texels repeats its last texel.
inline const char* RowStart(const float* a, const SShaderTextureUnit* u, int texelBytes) {
  __m128 v = _mm_load_ps(a);
  __m128 lim = _mm_set_ps(0.0f, 0.0f, u->maxNearestY[0], u->width[0] - 8.0f);
  v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_max_ps(lim, _mm_setzero_ps()));
  const __m128i i = _mm_cvttps_epi32(v);
  const std::int32_t ix = _mm_cvtsi128_si32(i);
  const std::int32_t iy = _mm_cvtsi128_si32(_mm_shuffle_epi32(i, 1));
  return TexelAt(u, ix, iy, texelBytes);
}

template <class B, bool Store, bool Feed>
inline void FetchRow4(float* d, const float* a, const SShaderTextureUnit* u) {
  const float* p = reinterpret_cast<const float*>(RowStart(a, u, 16));
  // One copy: the destination, which then holds the accumulator's value too,
  // or for the accumulator form the slot.
  float* s = Store ? d : Acc();
  if (!s) return;
  if (Feed) AccAt(s);
  if (u->width[0] < 8.0f) {  // the start is column 0: repeat the row's last texel
    const std::int64_t last = static_cast<std::int64_t>(u->width[0]) - 1;
    for (int k = 0; k < 8; ++k) _mm_store_ps(s + 4 * k, _mm_loadu_ps(p + 4 * (k < last ? k : last)));
    return;
  }
  for (int i = 0; i < 32 / B::W; ++i) B::St(s + i * B::W, B::LdU(p + i * B::W));  // texels are 16-byte aligned
}

template <class B>
inline void FetchRow1(float* d, const float* a, const SShaderTextureUnit* u) {
  const float* p = reinterpret_cast<const float*>(RowStart(a, u, 4));
  if (u->width[0] < 8.0f) {
    const std::int64_t last = static_cast<std::int64_t>(u->width[0]) - 1;
    for (int k = 0; k < 8; ++k) d[4 * k] = p[k < last ? k : last];
    return;
  }
  for (int i = 0; i < 8 / B::W; ++i) B::ScatterC(d + 4 * i * B::W, B::LdU(p + i * B::W));
}

// The 8 clamped texel addresses: x and y of each pixel limited to
// [0, size - 0.501] (max first, so NaN gives 0), then truncated.
template <class B>
inline void NearestAddresses(const float* a, const SShaderTextureUnit* u, int texelBytes, const char* out[8]) {
  alignas(32) std::int32_t xy[16];
  if constexpr (B::W == 8) {
    const __m256 lim = _mm256_setr_ps(u->maxNearestX[0], u->maxNearestY[0], 0, 0, u->maxNearestX[0],
                                      u->maxNearestY[0], 0, 0);
    for (int j = 0; j < 4; ++j) {
      const __m256 v = B::Min(B::Max(B::Ld(a + 8 * j), B::Zero()), lim);
      const __m256i i = B::Cvtt(v);
      xy[4 * j] = _mm256_extract_epi32(i, 0);
      xy[4 * j + 1] = _mm256_extract_epi32(i, 1);
      xy[4 * j + 2] = _mm256_extract_epi32(i, 4);
      xy[4 * j + 3] = _mm256_extract_epi32(i, 5);
    }
  } else {
    const __m128 lim = _mm_setr_ps(u->maxNearestX[0], u->maxNearestY[0], 0, 0);
    for (int k = 0; k < 8; ++k) {
      const __m128 v = B::Min(B::Max(B::Ld(a + 4 * k), B::Zero()), lim);
      B::Xy(B::Cvtt(v), xy[2 * k], xy[2 * k + 1]);
    }
  }
  for (int k = 0; k < 8; ++k) out[k] = TexelAt(u, xy[2 * k], xy[2 * k + 1], texelBytes);
}

template <class B, bool Store, bool Feed>
inline void FetchClamped4(float* d, const float* a, const SShaderTextureUnit* u) {
  const char* p[8];
  NearestAddresses<B>(a, u, 16, p);
  float* s = Store ? d : Acc();
  if (!s) return;
  if (Feed) AccAt(s);
  if constexpr (B::W == 8) {
    for (int j = 0; j < 4; ++j)
      B::St(s + 8 * j, B::Pair(reinterpret_cast<const float*>(p[2 * j]), reinterpret_cast<const float*>(p[2 * j + 1])));
  } else {
    for (int k = 0; k < 8; ++k) B::St(s + 4 * k, B::LdU(reinterpret_cast<const float*>(p[k])));
  }
}

template <class B>
inline void FetchClamped1(float* d, const float* a, const SShaderTextureUnit* u) {
  const char* p[8];
  NearestAddresses<B>(a, u, 4, p);
  for (int k = 0; k < 8; ++k) d[4 * k] = *reinterpret_cast<const float*>(p[k]);
}

SHADER_OPT(OpFetchTexelRow4) { FetchRow4<B, true, true>(d, a, u); }
SHADER_OPT(OpFetchTexelRow1) { FetchRow1<B>(d, a, u); }
SHADER_OPT(OpFetchTexelClamped4) { FetchClamped4<B, true, true>(d, a, u); }
SHADER_OPT(OpFetchTexelClamped1) { FetchClamped1<B>(d, a, u); }
template <class B>
inline void OpAccFetchTexelRow4(float*, const float* a, const SShaderTextureUnit* u) {
  FetchRow4<B, false, true>(nullptr, a, u);
}
template <class B>
inline void OpAccFetchTexelClamped4(float*, const float* a, const SShaderTextureUnit* u) {
  FetchClamped4<B, false, true>(nullptr, a, u);
}

}  // namespace
}  // namespace Tinctor
